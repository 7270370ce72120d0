#include <bridge/library_window_host.h>

#include "native_handle_p.h"

#include <core/file/boot_log.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>

#include <wx/event.h>

#include <algorithm>

namespace JOX {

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
    return dpi.y > 0 ? static_cast<float>(dpi.y) / 96.0f : 1.0f;
}

void LibraryWindowHost::boot(const char* line) const
{
    if (line != nullptr)
        appendBootLog(line);
}

void LibraryWindowHost::attachSlint()
{
    if (attached_)
        return;
    if (!hasFactory()) {
        // Idle events ask again and again; a program whose UI library is
        // missing says so once per host.
        if (!noFactoryLogged_)
            JOX_LOG(LogLevel::Error, texts_.noFactory);
        noFactoryLogged_ = true;
        return;
    }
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
    const float width = static_cast<float>(std::max(client.x, 1));
    const float height = static_cast<float>(std::max(client.y, 1));
    boot(texts_.bootCreate);
    holderBase().create(handle, width, height, dpiScale());
    // Set whatever create did: a window that refused is not asked again.
    attached_ = true;
    boot(texts_.bootOk);
}

void LibraryWindowHost::detachWindow()
{
    if (!attached_)
        return;
    holderBase().destroy();
    attached_ = false;
}

void LibraryWindowHost::followClientSize()
{
    const wxSize client = GetClientSize();
    if (client.x < 1 || client.y < 1)
        return;
    LibraryWindowHolder& holder = holderBase();
    holder.setSize(static_cast<float>(client.x), static_cast<float>(client.y));
    if (IJOXLibraryWindow* window = holder.libraryWindow(); window != nullptr && holder.isAttached())
        window->resizeWindow(client.x, client.y);
}

void LibraryWindowHost::onPaint(wxPaintEvent& event)
{
    event.Skip();
    if (painted_)
        return;
    painted_ = true;
    // After the paint: the window's create may wait for its renderer, and
    // the panel's first picture should not wait with it.
    if (!attached_)
        CallAfter([this] {
            if (!attached_)
                attachSlint();
        });
}

void LibraryWindowHost::onSize(wxSizeEvent& event)
{
    event.Skip();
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
    if (!attached_ && painted_ && IsShownOnScreen())
        attachSlint();
}

void LibraryWindowHost::onClose(wxCloseEvent& event)
{
    event.Skip();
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
    followClientSize();
}

} // namespace JOX
