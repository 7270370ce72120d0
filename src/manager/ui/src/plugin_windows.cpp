// Detached plug-in windows and the overlay an editor is embedded in.
#include <manager_ui/plugin_windows.h>

#include "native_window_p.h"

#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdint>

namespace JOX {

namespace {

// There is no wxRESIZE_BORDER or maximise box, so the user gets no resizing border and the size is
// set through setClientSize.
constexpr long detachedStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN;
// The colour shown before the editor paints (and around it while it resizes).
const wxColour detachedBackground(5, 15, 28);

} // namespace

wxString windowTitleFromUtf8(const char* text)
{
    if (text == nullptr || *text == '\0')
        return "Lorvenix";
    // FromUTF8 yields an empty string for invalid UTF-8, so broken text gets the same default
    // title as null or empty text.
    const wxString title = wxString::FromUTF8(text);
    return title.empty() ? wxString("Lorvenix") : title;
}

DetachedPluginWindow::~DetachedPluginWindow()
{
    destroy();
}

bool DetachedPluginWindow::create(int clientWidth, int clientHeight, const char* utf8Title)
{
    // Allows a second create on the same object. It also clears both callbacks, so setOnClose and
    // setOnResize have to be called after create, not before.
    destroy();
    auto* frame = new wxFrame(nullptr, wxID_ANY, windowTitleFromUtf8(utf8Title), wxDefaultPosition, wxDefaultSize,
                              detachedStyle);
    frame->SetBackgroundColour(detachedBackground);
    frame->SetClientSize(clientWidth, clientHeight);
    // The title bar variant must be set once the X11 window exists; the
    // toolkit resets it when it realizes the window.
    X11Windows::realize(frame);
    X11Windows::setThemeVariant(frame, "dark");
    frame_ = frame;
    bindEvents();
    return true;
}

void DetachedPluginWindow::bindEvents()
{
    // The handlers share this small cell instead of holding a bare this. wxFrame::Destroy may
    // delete the frame later, so events can still arrive when this object is gone; destroy() nulls
    // the cell and the handlers then do nothing with it.
    link_ = std::make_shared<DetachedPluginWindow*>(this);
    const std::shared_ptr<DetachedPluginWindow*> link = link_;
    wxFrame* frame = frame_;
    frame->Bind(wxEVT_CLOSE_WINDOW, [link](wxCloseEvent& event) {
        if (*link == nullptr || !event.CanVeto()) {
            event.Skip(); // the toolkit is ending (or the window is going): let it go
            return;
        }
        // The veto keeps wx from destroying the frame by itself; the owner decides in its callback
        // what closing means.
        event.Veto();
        (*link)->onCloseEvent(true);
    });
    frame->Bind(wxEVT_SIZE, [link](wxSizeEvent& event) {
        event.Skip();
        if (*link != nullptr)
            (*link)->onSizeEvent();
    });
    frame->Bind(wxEVT_DESTROY, [link, frame](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child windows propagate up to the frame too, so only the frame's own
        // one may clear the pointer.
        if (event.GetEventObject() == frame && *link != nullptr)
            (*link)->frame_ = nullptr;
    });
}

// With no callback set, the vetoed close has no effect and the window stays open.
void DetachedPluginWindow::onCloseEvent(bool)
{
    if (onClose_)
        onClose_();
}

void DetachedPluginWindow::onSizeEvent()
{
    // An iconised window's size says nothing about the editor's area, so it is not passed on.
    if (frame_ == nullptr || frame_->IsIconized() || !onResize_)
        return;
    const wxSize client = frame_->GetClientSize();
    onResize_(client.x, client.y);
}

void DetachedPluginWindow::destroy()
{
    // The cell is nulled before the frame is destroyed, so events raised during destruction no
    // longer reach this object. Calling this again, or before create, does no harm to the state.
    if (link_ != nullptr) {
        *link_ = nullptr;
        link_.reset();
    }
    if (frame_ != nullptr) {
        wxFrame* frame = frame_;
        frame_ = nullptr;
        frame->Destroy();
    }
    onClose_ = nullptr;
    onResize_ = nullptr;
}

void DetachedPluginWindow::show()
{
    if (frame_ != nullptr)
        frame_->Show();
}

void DetachedPluginWindow::bringToFront()
{
    if (frame_ == nullptr)
        return;
    if (frame_->IsIconized())
        frame_->Iconize(false);
    frame_->Raise();
    X11Windows::restoreAndRaise(X11Windows::x11Window(frame_));
}

void DetachedPluginWindow::setIcon(const char* imagePath)
{
    if (frame_ == nullptr || imagePath == nullptr)
        return;
    wxLogNull quiet; // a missing icon is not worth a message box
    const wxIconBundle icons(wxString::FromUTF8(imagePath), wxBITMAP_TYPE_ANY);
    if (icons.IsOk() && !icons.IsEmpty())
        frame_->SetIcons(icons);
}

void DetachedPluginWindow::setClientSize(int width, int height)
{
    if (frame_ != nullptr)
        frame_->SetClientSize(width, height);
}

void DetachedPluginWindow::setPosition(int x, int y)
{
    if (frame_ != nullptr)
        frame_->Move(x, y);
}

// Pairs the frame's outer position with its client size, the same measures setPosition and
// setClientSize take, so the results can be fed back to them. Without a frame the outputs stay
// untouched.
bool DetachedPluginWindow::getGeometry(int& x, int& y, int& width, int& height) const
{
    if (frame_ == nullptr)
        return false;
    const wxPoint position = frame_->GetPosition();
    const wxSize client = frame_->GetClientSize();
    x = position.x;
    y = position.y;
    width = client.x;
    height = client.y;
    return true;
}

void DetachedPluginWindow::setOnClose(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
}

void DetachedPluginWindow::setOnResize(std::function<void(int, int)> onResize)
{
    onResize_ = std::move(onResize);
}

PluginOverlayWindow::~PluginOverlayWindow()
{
    destroy();
}

bool PluginOverlayWindow::create(wxWindow* parent, int x, int y, int width, int height)
{
    // Any earlier overlay goes first, even when the null parent then makes the call fail.
    destroy();
    if (parent == nullptr)
        return false;
    auto* window = new wxWindow(parent, wxID_ANY, wxPoint(x, y), wxSize(width, height),
                                wxBORDER_NONE | wxCLIP_CHILDREN);
    window->Hide();
    // The editor paints the whole area: the overlay never paints over it.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // The native window must exist now, since nativeParent() hands out its id. On failure the
    // members keep the empty state set by destroy() above.
    if (!X11Windows::realize(window)) {
        window->Destroy();
        return false;
    }
    window_ = window;
    parent_ = parent;
    visible_ = false;
    return true;
}

void PluginOverlayWindow::destroy()
{
    if (window_ != nullptr)
        window_->Destroy();
    window_ = nullptr;
    parent_ = nullptr;
    visible_ = false;
}

void PluginOverlayWindow::setBounds(int x, int y, int width, int height)
{
    if (window_ == nullptr)
        return;
    window_->SetSize(x, y, width, height);
    window_->Raise();
    // Reapplies the remembered visibility, so placing the overlay before show() does not reveal it
    // early, and a visible one stays visible after moving.
    window_->Show(visible_);
}

void PluginOverlayWindow::show()
{
    if (window_ == nullptr)
        return;
    window_->Raise();
    window_->Show();
    visible_ = true;
}

void* PluginOverlayWindow::nativeParent() const
{
    if (window_ == nullptr)
        return nullptr;
    // An X11 window id is a number, carried here in a pointer-sized value; it is not an address
    // and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(X11Windows::x11Window(window_)));
}

} // namespace JOX
