/*
 * A panel that embeds a library window and puts a message with TRY AGAIN, and BACK if a way back
 * is set, in its place when the window cannot be shown. The first paint opens the way to
 * attaching; after that, size, show and idle events try again until a factory, a native handle and
 * a window are all there. Problems the window reports later are queued to showProblem, which has
 * problemMessage word them and showMessage lay them out. The host's attached_ means that create
 * was called, while the holder's own flag means that the window really opened, so code that talks
 * to the window asks the holder.
 */
#include <bridge/library_window_host.h>

#include "native_handle_p.h"

#include <core/file/boot_log.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace JOX {

namespace {

/// The window layer's words without its own prefix.
std::string plain(const std::string& detail)
{
    constexpr std::string_view prefix = "slint bridge: ";
    return detail.starts_with(prefix) ? detail.substr(prefix.size()) : detail;
}

// The widest a message is drawn, in pixels.
constexpr int messageWidth = 640;

} // namespace

// Turns a problem into the text for the user; an empty result means that there is nothing to show
// and makes showMessage hide the controls.
std::string problemMessage(const WindowProblem& problem, const std::string& page)
{
    const std::string detail = plain(problem.detail);
    switch (problem.kind) {
    case WindowProblem::Kind::None:
        return {};
    case WindowProblem::Kind::WindowsOff:
        return "Windows are off: VEXO_SLINT_BRIDGE=0 runs the " + page +
               " without its window. Start the program without VEXO_SLINT_BRIDGE=0 to see it.";
    case WindowProblem::Kind::InterpreterMissing:
        return "The " + page +
               " cannot be shown: node, the program that draws its window, was not found. Install Node.js "
               "(./scripts/setup.sh does) or name it with VEXO_NODE, then press TRY AGAIN.";
    case WindowProblem::Kind::InterpreterIncomplete:
        return "The " + page + " cannot be shown: the interpreter of its window is not installed completely (" +
               detail + "). Run ./scripts/setup.sh, then press TRY AGAIN.";
    case WindowProblem::Kind::MarkupRefused:
        return "The " + page + " cannot be shown: the markup of its window does not compile (" + detail +
               "). Install the program again, then press TRY AGAIN.";
    case WindowProblem::Kind::NotStarted:
        return "The " + page + " cannot be shown: its window did not start (" + detail +
               "). Press TRY AGAIN; the program's log has the details.";
    // One restart reads "1 time", three read "3 times".
    case WindowProblem::Kind::Stopped:
        return "The window of the " + page + " stopped (" + detail + ") and was started again " +
               std::to_string(problem.restarts) + (problem.restarts == 1 ? " time" : " times") +
               ". Press TRY AGAIN to start it once more.";
    }
    // Reached only by a value that matches no case. With no default in the switch, compilers can
    // warn when a new kind has no text.
    return {};
}

LibraryWindowHost::LibraryWindowHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     const HostTexts& texts)
    : wxPanel(parent, id, pos, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "panel"), texts_(texts)
{
    // Programs may send idle events only to the windows that ask for them;
    // the retried attach needs them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_PAINT, &LibraryWindowHost::onPaint, this);
    Bind(wxEVT_SIZE, &LibraryWindowHost::onSize, this);
    Bind(wxEVT_SHOW, &LibraryWindowHost::onShow, this);
    Bind(wxEVT_IDLE, &LibraryWindowHost::onIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &LibraryWindowHost::onClose, this);
    Bind(wxEVT_DPI_CHANGED, &LibraryWindowHost::onDPIChanged, this);
}

LibraryWindowHost::~LibraryWindowHost() = default;

NativeWindow LibraryWindowHost::nativeHandle() const
{
    return bridge_native::panelHandle(this);
}

bool LibraryWindowHost::realizeNativeWindow()
{
    return bridge_native::realize(this) != nullptr;
}

float LibraryWindowHost::dpiScale() const
{
    const wxSize dpi = GetDPI();
    // 96 dots per inch count as scale 1, so 144 gives 1.5; a display that reports no resolution
    // gets 1.
    return dpi.y > 0 ? static_cast<float>(dpi.y) / 96.0f : 1.0f;
}

// A host whose texts hold null for a step writes no boot line for it.
void LibraryWindowHost::boot(const char* line) const
{
    if (line != nullptr)
        appendBootLog(line);
}

void LibraryWindowHost::attachSlint()
{
    // The early returns below leave attached_ false, so the next event tries again from the start.
    // Only a call that gets as far as create ends the attempts.
    if (attached_)
        return;
    if (!hasFactory()) {
        // Idle events ask again and again; a program whose UI library is
        // missing says so once per host.
        if (!noFactoryLogged_) {
            JOX_LOG(LogLevel::Error, texts_.noFactory);
            showMessage("The " + std::string(texts_.page) + " cannot be shown: its window library is not loaded" +
                            (libraryProblems_.empty() ? std::string() : " (" + libraryProblems_ + ")") +
                            ". Build the program again (./scripts/build.sh), then start it again.",
                        false);
        }
        noFactoryLogged_ = true;
        return;
    }
    // May realize the panel as a side effect, once its top-level window is realized.
    const NativeWindow handle = bridge_native::handleOnceTopLevelExists(this);
    if (handle == nullptr) {
        JOX_LOG(LogLevel::Info, texts_.deferred);
        return;
    }
    boot(texts_.bootFactory);
    if (!takeWindowFromFactory()) {
        JOX_LOG(LogLevel::Error, texts_.nullWindow);
        return;
    }
    boot(texts_.bootFactoryOk);
    const wxSize client = GetClientSize();
    // An empty side becomes 1 pixel because the holder takes 0 as a request for its default size,
    // which would not match the panel.
    const float width = static_cast<float>(std::max(client.x, 1));
    const float height = static_cast<float>(std::max(client.y, 1));
    boot(texts_.bootCreate);
    // Its interpreter may end at any time, and be started again: what it
    // shows is asked anew each time (later, out of the window's own call).
    if (IJOXLibraryWindow* window = holderBase().libraryWindow())
        window->setProblemListener([this] { CallAfter([this] { showProblem(); }); });
    holderBase().create(handle, width, height, dpiScale());
    // Set whatever create did: a window that refused is not asked again.
    attached_ = true;
    showProblem();
    // showProblem has just brought message_ up to date, so an empty message means that the window
    // reported no problem during create.
    if (message_.empty())
        boot(texts_.bootOk);
    else
        appendBootLog((std::string("[SLINT] ") + texts_.page + ": " + message_).c_str());
}

void LibraryWindowHost::setWayBack(const wxString& label, std::function<void()> back)
{
    wayBack_ = std::move(back);
    // The controls are made even when no message is shown, since the label needs a button to go
    // on. The button stays hidden until there is a message, and an empty back function keeps it
    // hidden then too.
    makeMessageControls();
    back_->SetLabel(label);
    back_->Show(!message_.empty() && wayBack_);
    Layout();
}

std::string LibraryWindowHost::shownMessage() const
{
    return message_;
}

void LibraryWindowHost::tryAgain()
{
    IJOXLibraryWindow* window = holderBase().libraryWindow();
    // An attached window is restarted in place first, which keeps the holder and its timers as
    // they are.
    if (window != nullptr && holderBase().isAttached() && window->restartWindow()) {
        showProblem();
        return;
    }
    // Nothing to start again (the window was never made): made anew.
    detachWindow();
    // attachSlint returns at once while attached_ is set, so it depends on detachWindow having
    // cleared it.
    attachSlint();
}

void LibraryWindowHost::showProblem()
{
    IJOXLibraryWindow* window = holderBase().libraryWindow();
    const WindowProblem problem = window != nullptr ? window->problem() : WindowProblem{};
    // No retry is offered when windows are switched off: the setting comes from the environment,
    // and the program has to be started again without it.
    showMessage(problemMessage(problem, texts_.page), problem.kind != WindowProblem::Kind::WindowsOff);
}

void LibraryWindowHost::makeMessageControls()
{
    // Made once, on first need, so a window that never has a problem costs no controls. The panel
    // is their parent and deletes them with itself.
    if (messageText_ != nullptr)
        return;
    messageText_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL);
    messageText_->SetForegroundColour(wxColour(0xd8, 0xde, 0xe9));
    messageText_->SetFont(messageText_->GetFont().Scaled(1.2f));
    retry_ = new wxButton(this, wxID_ANY, "TRY AGAIN");
    retry_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { tryAgain(); });
    back_ = new wxButton(this, wxID_ANY, "BACK");
    back_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Looked up at the click, so a later setWayBack takes effect without binding the button
        // again.
        if (wayBack_)
            wayBack_();
    });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(back_, 0, wxALL, 8);
    buttons->Add(retry_, 0, wxALL, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    column->Add(messageText_, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 16);
    column->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    column->AddStretchSpacer();
    SetSizer(column);
    // setWayBack can make the controls while there is no message, so they start hidden and
    // showMessage decides which appear.
    for (wxWindow* control : {static_cast<wxWindow*>(messageText_), static_cast<wxWindow*>(retry_),
                              static_cast<wxWindow*>(back_)})
        control->Hide();
}

void LibraryWindowHost::showMessage(const std::string& text, bool canRetry)
{
    // The same text leaves everything as it is, canRetry included, so a change of the button alone
    // needs a change of text.
    if (text == message_)
        return;
    message_ = text;
    // Once per new message: a panel that says the same again logs nothing.
    if (!text.empty())
        JOX_LOG(LogLevel::Error, texts_.page << ": " << text);
    if (text.empty() && messageText_ == nullptr)
        return;
    makeMessageControls();
    messageText_->SetLabel(wxString::FromUTF8(text));
    // Leaves 80 pixels of margin within fixed bounds: a panel 1000 wide wraps at 640, one of 500
    // at 420, and one of 250 at 200.
    messageText_->Wrap(std::min(messageWidth, std::max(GetClientSize().x - 80, 200)));
    messageText_->Show(!text.empty());
    retry_->Show(!text.empty() && canRetry);
    back_->Show(!text.empty() && static_cast<bool>(wayBack_));
    Layout();
    Refresh();
}

void LibraryWindowHost::detachWindow()
{
    // Passes for a refused window too, as attached_ is set after any create; the holder then still
    // clears its wakeup callback. A second call does nothing.
    if (!attached_)
        return;
    holderBase().destroy();
    attached_ = false;
}

void LibraryWindowHost::followClientSize()
{
    const wxSize client = GetClientSize();
    // A panel without area has no size worth passing on, so the window keeps its last one.
    if (client.x < 1 || client.y < 1)
        return;
    LibraryWindowHolder& holder = holderBase();
    // The holder learns the size even if its window did not open; the window itself is resized
    // only when it is attached.
    holder.setSize(static_cast<float>(client.x), static_cast<float>(client.y));
    if (IJOXLibraryWindow* window = holder.libraryWindow(); window != nullptr && holder.isAttached())
        window->resizeWindow(client.x, client.y);
}

void LibraryWindowHost::onPaint(wxPaintEvent& event)
{
    if (!message_.empty()) {
        // What the window's gone picture left on the panel goes: the
        // message stands on the background of the program's window.
        wxPaintDC dc(this);
        const wxWindow* top = wxGetTopLevelParent(this);
        dc.SetBackground(wxBrush((top != nullptr ? top : this)->GetBackgroundColour()));
        dc.Clear();
    } else {
        event.Skip();
    }
    if (painted_)
        return;
    painted_ = true;
    // After the paint: the window's create may wait for its renderer, and
    // the panel's first picture should not wait with it.
    if (!attached_)
        CallAfter([this] {
            // Asked again because a size, show or idle event may have attached the window while
            // this call was queued.
            if (!attached_)
                attachSlint();
        });
}

void LibraryWindowHost::onSize(wxSizeEvent& event)
{
    event.Skip();
    if (messageText_ != nullptr && !message_.empty()) {
        // Wrap puts line breaks into the label itself, so the plain text is set again first;
        // otherwise the breaks for the old width would remain.
        messageText_->SetLabel(wxString::FromUTF8(message_));
        messageText_->Wrap(std::min(messageWidth, std::max(GetClientSize().x - 80, 200)));
        Layout();
    }
    // Attaching comes before the resize below, so a window made by this very event also gets the
    // current client size.
    if (!attached_ && painted_)
        attachSlint();
    if (attached_)
        followClientSize();
}

void LibraryWindowHost::onShow(wxShowEvent& event)
{
    event.Skip();
    if (event.IsShown() && !attached_ && painted_)
        attachSlint();
}

void LibraryWindowHost::onIdle(wxIdleEvent& event)
{
    event.Skip();
    // The retry for a native handle that was not ready. A panel that is hidden, or sits in a
    // hidden parent, waits until it is on screen.
    if (!attached_ && painted_ && IsShownOnScreen())
        attachSlint();
}

void LibraryWindowHost::onClose(wxCloseEvent& event)
{
    event.Skip();
    // Taken down while the panel still exists, since the window was created inside its native
    // handle.
    detachWindow();
}

void LibraryWindowHost::onDPIChanged(wxDPIChangedEvent& event)
{
    event.Skip();
    if (!attached_)
        return;
    const float scale = dpiScale();
    if (scale > 0.0f) {
        LibraryWindowHolder& holder = holderBase();
        holder.setScale(scale);
        // No attached check: a window whose create failed still learns it.
        if (IJOXLibraryWindow* window = holder.libraryWindow())
            window->setScaleFactor(scale);
    }
    // The size goes last, so the window lays itself out with the new scale already set.
    followClientSize();
}

} // namespace JOX
