/*
 * Keeps an X11 child window inside a parent given by the caller and ties it to a property store
 * and a drawing panel. Setters write values into the store under dotted keys, and a repaint
 * follows once its revision differs from the last painted one or the panel has work pending. Input
 * travels the other way, through store callbacks to the registered listeners. The event loop calls
 * processEvents for two descriptors, the X connection and an eventfd fed by postMessage. The
 * recursive lock_ guards a view and postLock the shared maps; code that needs both takes lock_
 * first.
 */
#include <frame_view/app_view.h>

#include "app_view_native.h"

#include <frame_view/igui_meter_updater.h>
#include <frame_view/ijox_event_loop.h>
#include <frame_view/ijox_gui_listeners.h>
#include <frame_view/ijox_gui_window_supervisor.h>
#include <frame_view/ijox_window_log.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <map>
#include <mutex>


namespace {

// Open windows by native handle, with the descriptor their posted messages
// go to. A window leaves it before it closes the descriptor, so a poster
// never writes to a closed (or reused) one.
std::mutex postLock;
std::map<unsigned long, int>& postTargets()
{
    // Allocated once and not freed, so a view destroyed during process exit can still erase its
    // entry.
    static auto* targets = new std::map<unsigned long, int>;
    return *targets;
}

// Open windows by native handle, for `findOpen` (under postLock).
std::map<unsigned long, std::weak_ptr<AppView>>& openViews()
{
    static auto* views = new std::map<unsigned long, std::weak_ptr<AppView>>;
    return *views;
}

// Xlib reports a bad parent through the process's error handler, whose
// default ends the process. Checks of the host's window swap in a handler
// that only records the error for the duration of one check.
std::mutex errorTrapLock;
// Xlib passes no user pointer to an error handler, so the result has to travel through a global.
// It is read and written under errorTrapLock.
int trappedError = 0;
int recordError(Display*, XErrorEvent* event)
{
    trappedError = event->error_code;
    return 0;
}

// True if the server can describe the window. The first XSync lets errors of earlier requests
// reach the previous handler, so they are not blamed on this check; the second brings in errors of
// the query itself before that handler is put back.
bool parentExists(Display* display, Window parent)
{
    std::lock_guard<std::mutex> guard(errorTrapLock);
    XSync(display, False);
    trappedError = 0;
    const auto previous = XSetErrorHandler(recordError);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, parent, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return status != 0 && trappedError == 0;
}

// A missing argument or one of another type gives 0. Floats are accepted and cut toward zero, so
// 2.9 becomes 2 and -2.9 becomes -2.
int intArg(std::span<const slint::Value> args, std::size_t i)
{
    if (i < args.size()) {
        if (const int* v = std::get_if<int>(&args[i]))
            return *v;
        if (const float* f = std::get_if<float>(&args[i]))
            return static_cast<int>(*f);
    }
    return 0;
}

// Accepts whole numbers as well, since a caller may pass 1 where 1.0 is meant; anything else gives
// 0.
float floatArg(std::span<const slint::Value> args, std::size_t i)
{
    if (i < args.size()) {
        if (const float* v = std::get_if<float>(&args[i]))
            return *v;
        if (const int* n = std::get_if<int>(&args[i]))
            return static_cast<float>(*n);
    }
    return 0.0f;
}

// Stricter than the numeric readers: numbers are not converted, so an int 1 reads as false.
bool boolArg(std::span<const slint::Value> args, std::size_t i)
{
    if (i < args.size())
        if (const bool* v = std::get_if<bool>(&args[i]))
            return *v;
    return false;
}

// Negative ids wrap instead of being rejected: -1 becomes 4294967295.
std::uint32_t u32(int v)
{
    return static_cast<std::uint32_t>(v);
}

// Joins the parts with dots: prefix "control" with {0, 5} gives "control.0.5". The panel layout
// parses and rebuilds the same form, so a change here has to be made there too.
std::string key(const char* prefix, std::initializer_list<std::uint32_t> parts)
{
    std::string k = prefix;
    for (const std::uint32_t p : parts) {
        k += '.';
        k += std::to_string(p);
    }
    return k;
}


} // namespace

// A view must be owned by a shared_ptr: initializeAppWindow registers weak_from_this(), and the
// interface getters call shared_from_this(), which throws without such an owner.
std::shared_ptr<AppView> AppView::create()
{
    return std::make_shared<AppView>();
}

// Returns null for an unknown handle, and also for a view whose last owner has just gone but whose
// destructor has not yet erased the entry. A non-null result shares ownership, so the view stays
// alive while the caller uses it.
std::shared_ptr<AppView> AppView::findOpen(unsigned long window)
{
    std::lock_guard<std::mutex> guard(postLock);
    const auto it = openViews().find(window);
    return it == openViews().end() ? nullptr : it->second.lock();
}

// Starts closed. From here on native_ is never null; a window id of 0 inside it is what marks the
// view as closed.
AppView::AppView() : native_(std::make_unique<Native>()), panel_(std::make_unique<Panel>())
{
    store_.set("open", false);
    installInputCallbacks();
}

// With a window still open, this calls the registered event loop and log, so both have to outlive
// the view or be unregistered first.
AppView::~AppView()
{
    destroyWindow();
}

// Arguments arrive as untyped values and are read by position; the leading ids go through u32.
// Listeners are looked up on each call, so they can be registered or replaced later without
// installing again. lock_ is held while a listener runs, and since it is recursive the listener
// may call setters of this view on the same thread.
void AppView::installInputCallbacks()
{
    // Each callback checks the window is open: a closed window has no input.
    store_.setCallback("control-moved", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && mouseListener_ != nullptr)
            mouseListener_->onMouseEvent(u32(intArg(a, 0)), u32(intArg(a, 1)), floatArg(a, 2), boolArg(a, 3));
        return {};
    });
    store_.setCallback("control-changed", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && controlListener_ != nullptr)
            controlListener_->setHostParam(u32(intArg(a, 0)), u32(intArg(a, 1)), floatArg(a, 2));
        return {};
    });
    // Passes the listener's answer back to the caller; a closed window or a missing listener
    // counts as a refusal.
    store_.setCallback("control-edit", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && controlListener_ != nullptr)
            return controlListener_->notifyHostParamEdit(u32(intArg(a, 0)), u32(intArg(a, 1)), boolArg(a, 2));
        return false;
    });
    // Bands take three ids where controls take two, so the value moves to position 3 and the flag
    // to position 4.
    store_.setCallback("band-moved", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && eqMouseListener_ != nullptr)
            eqMouseListener_->onEQMouseEvent(u32(intArg(a, 0)), u32(intArg(a, 1)), u32(intArg(a, 2)), floatArg(a, 3),
                                             boolArg(a, 4));
        return {};
    });
    store_.setCallback("band-changed", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && eqListener_ != nullptr)
            return eqListener_->setBandParam(u32(intArg(a, 0)), u32(intArg(a, 1)), u32(intArg(a, 2)), floatArg(a, 3));
        return false;
    });
    store_.setCallback("band-edit", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && eqListener_ != nullptr)
            return eqListener_->onEQEdit(u32(intArg(a, 0)), u32(intArg(a, 1)), u32(intArg(a, 2)), boolArg(a, 3));
        return false;
    });
    // Only forwards the wish. The window is not resized here; that takes a call to setGeometry or
    // resizeWindow.
    store_.setCallback("size-requested", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && supervisor_ != nullptr)
            supervisor_->requestGeometryChange(intArg(a, 0), intArg(a, 1));
        return {};
    });
    store_.setCallback("scale-requested", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && supervisor_ != nullptr)
            supervisor_->requestScaleChange(floatArg(a, 0));
        return {};
    });
    store_.setCallback("text-edit", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && supervisor_ != nullptr)
            supervisor_->textEditNotification(boolArg(a, 0));
        return {};
    });
    store_.setCallback("numeric-edit", [this](std::span<const slint::Value> a) -> slint::Value {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isOpen() && supervisor_ != nullptr)
            supervisor_->numericEditNotification(boolArg(a, 0));
        return {};
    });
}

// Wakes the event loop for a timer tick and can be called from any thread. It takes postLock but
// not lock_, so the poster does not wait for a paint in progress. False means another message, a
// null or unknown window, or a failed write.
bool AppView::postMessage(void* window, unsigned message)
{
    if (message != TimerMessage || window == nullptr)
        return false;
    // Held through the write: destroyWindow needs the same lock to erase the entry, and closes the
    // descriptor only after that.
    std::lock_guard<std::mutex> guard(postLock);
    const auto it = postTargets().find(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
    if (it == postTargets().end())
        return false;
    // An eventfd takes an eight-byte integer and adds it to its counter, hence the fixed 64-bit
    // type.
    const std::uint64_t one = 1;
    // Non-blocking: a full counter (never in practice) only merges ticks.
    const ssize_t written = ::write(it->second, &one, sizeof one);
    // EAGAIN counts as delivered, because the counter is then already above zero and the loop will
    // wake anyway.
    return written == sizeof one || (written < 0 && errno == EAGAIN);
}

// Stores a raw pointer without taking ownership. Callbacks hold lock_ for their whole run, so once
// a call with null returns, no other thread is still inside the old listener by way of those
// callbacks, and its owner may go on to destroy it.
template <class T>
void AppView::keep(T*& slot, T* value)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    slot = value;
}

// Takes no lock itself; the callers here already hold lock_. The line has to come from the caller,
// as __LINE__ in this body would name the same line each time.
void AppView::log(const std::string& text, int line)
{
    if (log_ != nullptr)
        log_->logInfo(text, line, __FILE__);
}

// Records the interval for getRefreshGUITimerFreq to report; no timer is started or changed by
// this call.
void AppView::setRefreshGUITimerFreq(unsigned ms)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    meterFreq_ = ms;
}

bool AppView::isOpen() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return native_->window != 0;
}

unsigned long AppView::windowId() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return native_->window;
}

// Counts refreshGUI calls made while the window was open, including those that found nothing to
// paint.
unsigned AppView::refreshCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return refreshCount_;
}

// Counts handled ticks, not posted ones: several posts merged into one read add one.
unsigned AppView::meterRefreshCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return meterRefreshCount_;
}

unsigned AppView::paintCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return paintCount_;
}

void AppView::registerLogManager(JOX::IJOXWindowLog* log)
{
    keep(log_, log);
}

// May be called before or after the window opens. With an open window the watches move from the
// old loop to the new one, so the old loop must still be alive. Without one the loop is only
// remembered, and initializeAppWindow adds the watches. Passing null stops the automatic calls,
// and processEvents then has to be called by other means.
void AppView::setEventLoop(JOX::IJOXEventLoop* loop)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (loop == loop_)
        return;
    Native& n = *native_;
    if (n.window != 0 && loop_ != nullptr) {
        loop_->unwatchFd(ConnectionNumber(n.display));
        if (n.tickFd >= 0)
            loop_->unwatchFd(n.tickFd);
    }
    loop_ = loop;
    if (n.window != 0 && loop_ != nullptr) {
        // The handlers capture a bare this, so they must be unwatched before the view goes, which
        // destroyWindow does. Both descriptors share one handler because processEvents drains both
        // sources, whichever of them woke it.
        loop_->watchFd(ConnectionNumber(n.display), [this] { processEvents(); });
        if (n.tickFd >= 0)
            loop_->watchFd(n.tickFd, [this] { processEvents(); });
    }
}

// Opens the window as a child of the parent handle. Returns false if one is already open, the
// parent is null or does not exist, or the display cannot be reached; each failure leaves the view
// closed, so the call can be repeated.
bool AppView::initializeAppWindow(void* parent, int type, bool mono, float width, float height, float scale)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Native& n = *native_;
    if (n.window != 0 || parent == nullptr)
        return false;
    const auto parentId = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    // Each view has its own connection, so its descriptor can be watched and closed without
    // touching other views or the host.
    n.display = XOpenDisplay(nullptr);
    if (n.display == nullptr) {
        log("AppView: cannot open the display", __LINE__);
        return false;
    }
    // Checked before creating the child, because creation reports a bad parent only later, through
    // the process's error handler.
    if (!parentExists(n.display, parentId)) {
        log("AppView: the parent window does not exist", __LINE__);
        XCloseDisplay(n.display);
        n.display = nullptr;
        return false;
    }
    // The X server rejects a zero width or height. A width of 0.5 is cut to 0 and then raised to
    // 1, while 640.9 becomes 640.
    n.width = std::max(1, static_cast<int>(width));
    n.height = std::max(1, static_cast<int>(height));
    n.window = XCreateSimpleWindow(n.display, parentId, 0, 0, static_cast<unsigned>(n.width),
                                   static_cast<unsigned>(n.height), 0, 0, 0x091421);
    // Selected before mapping; otherwise the first Expose could be sent before anyone had asked
    // for it.
    XSelectInput(n.display, n.window,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     LeaveWindowMask | KeyPressMask | KeyReleaseMask);
    n.gc = XCreateGC(n.display, n.window, 0, nullptr);
    XMapWindow(n.display, n.window);
    // Synchronous: whoever looks at the parent next (the host, another
    // connection) sees the child in place.
    XSync(n.display, False);
    // Non-blocking, so handlePending can read it even when no tick is waiting. If creation fails
    // the window still opens, but postMessage returns false for it.
    n.tickFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (n.tickFd >= 0) {
        std::lock_guard<std::mutex> postGuard(postLock);
        postTargets()[n.window] = n.tickFd;
    }
    {
        // Registered even without a tick descriptor, so findOpen still works. The weak pointer
        // keeps the map from holding the view alive.
        std::lock_guard<std::mutex> postGuard(postLock);
        openViews()[n.window] = weak_from_this();
    }
    panel_->restart();
    if (loop_ != nullptr) {
        loop_->watchFd(ConnectionNumber(n.display), [this] { processEvents(); });
        if (n.tickFd >= 0)
            loop_->watchFd(n.tickFd, [this] { processEvents(); });
    }
    store_.set("window-type", type);
    store_.set("mono", mono);
    store_.set("width", n.width);
    store_.set("height", n.height);
    store_.set("scale", scale);
    // Set after size, scale and mode, so code that finds the window open also finds those values.
    store_.set("open", true);
    log("AppView: window opened", __LINE__);
    return true;
}

// Does nothing when already closed. The order matters: leave the shared maps, drop the surfaces,
// stop the watches, close the descriptor, and free the X objects before their connection.
void AppView::destroyWindow()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Native& n = *native_;
    if (n.window == 0)
        return;
    {
        std::lock_guard<std::mutex> postGuard(postLock);
        postTargets().erase(n.window);
        openViews().erase(n.window);
    }
    panel_->dropSurfaces();
    // Unwatching comes before closing, because ConnectionNumber reads the display, and a closed
    // descriptor number can be reused by something else.
    if (loop_ != nullptr) {
        loop_->unwatchFd(ConnectionNumber(n.display));
        if (n.tickFd >= 0)
            loop_->unwatchFd(n.tickFd);
    }
    if (n.tickFd >= 0)
        ::close(n.tickFd);
    n.tickFd = -1;
    XFreeGC(n.display, n.gc);
    XDestroyWindow(n.display, n.window);
    XCloseDisplay(n.display);
    // Reset in place rather than replaced: handlePending holds a reference to this object while
    // handlers run, and sees window 0 if one of them closed the window.
    n = Native{};
    store_.set("open", false);
    log("AppView: window closed", __LINE__);
}

void AppView::registerWindowSupervisor(JOX::IJOXGUIWindowSupervisor* supervisor)
{
    keep(supervisor_, supervisor);
}

void AppView::registerCustomKeyHandler(JOX::IJOXCustomKeyHandler* handler)
{
    keep(keyHandler_, handler);
}

void AppView::registerMeterUpdater(JOX::IGUIMeterUpdater* updater)
{
    keep(meterUpdater_, updater);
}

// The returned pointer points to the interface but shares the view's ownership, so holding it
// keeps the whole AppView alive, along with its window unless that is closed explicitly. The
// getters below work the same way.
std::shared_ptr<JOX::IJOXGUIControl> AppView::getGUIController()
{
    return std::shared_ptr<JOX::IJOXGUIControl>(shared_from_this(), static_cast<JOX::IJOXGUIControl*>(this));
}

std::shared_ptr<JOX::IJOXGUIPEQControl> AppView::getPEQController()
{
    return std::shared_ptr<JOX::IJOXGUIPEQControl>(shared_from_this(), static_cast<JOX::IJOXGUIPEQControl*>(this));
}

std::shared_ptr<JOX::IPluginNotifListener> AppView::getGUINotifListener()
{
    return std::shared_ptr<JOX::IPluginNotifListener>(shared_from_this(),
                                                      static_cast<JOX::IPluginNotifListener*>(this));
}

std::shared_ptr<JOX::IJOXMeterListener> AppView::getMeterListener()
{
    return std::shared_ptr<JOX::IJOXMeterListener>(shared_from_this(), static_cast<JOX::IJOXMeterListener*>(this));
}

std::shared_ptr<JOX::IJOXDisplayManager> AppView::getDisplayManager()
{
    return std::shared_ptr<JOX::IJOXDisplayManager>(shared_from_this(), static_cast<JOX::IJOXDisplayManager*>(this));
}

// Ignored when closed or when a side is not positive; the minimum size is not applied here. The
// new size goes into both native_ and the store, and a full repaint is only marked, to be done by
// a later paint.
void AppView::setGeometry(int x, int y, int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Native& n = *native_;
    if (n.window == 0 || width <= 0 || height <= 0)
        return;
    XMoveResizeWindow(n.display, n.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has handled the move, so another connection that looks at the window
    // next sees the new geometry.
    XSync(n.display, False);
    n.width = width;
    n.height = height;
    store_.set("width", width);
    store_.set("height", height);
    panel_->fullPending = true;
}

// Like setGeometry, but keeps the window's position within its parent.
void AppView::resizeWindow(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Native& n = *native_;
    if (n.window == 0 || width <= 0 || height <= 0)
        return;
    XResizeWindow(n.display, n.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(n.display, False);
    n.width = width;
    n.height = height;
    store_.set("width", width);
    store_.set("height", height);
    panel_->fullPending = true;
}

// The minimum itself is allowed: with 800 by 600 set, 800 by 600 passes and 799 by 600 fails. With
// no minimum, both sides still have to be positive.
bool AppView::validWindowSize(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return width > 0 && height > 0 && width >= minWidth_ && height >= minHeight_;
}

// Zero means no limit, and negative values are treated as zero. A window that is already smaller
// is not resized.
void AppView::setMinSize(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    minWidth_ = std::max(0, width);
    minHeight_ = std::max(0, height);
    store_.set("min-width", minWidth_);
    store_.set("min-height", minHeight_);
}

// With no minimum set, the caller's variables are left untouched, so they can hold defaults
// beforehand. If only one side is limited both are written: a minimum of 400 by 0 returns 400 and
// 0.
void AppView::getMinSize(int& width, int& height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (minWidth_ == 0 && minHeight_ == 0)
        return;
    width = minWidth_;
    height = minHeight_;
}

// Leaves the window's size alone and asks the panel to render again at the next paint.
void AppView::setScaleFactor(float scale)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set("scale", scale);
    panel_->renderPending = true;
}

void AppView::applyDisplayScaleFactor(float scale)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set("display-scale", scale);
}

void AppView::setResizeFromScreenAnchor(bool screenAnchor)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set("resize-from-screen-anchor", screenAnchor);
}

// A full refresh paints regardless; a plain one paints only if the store has changed since the
// last paint. The pending flag is set first so that paint can see it.
void AppView::refreshGUI(bool full)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (native_->window == 0)
        return;
    ++refreshCount_;
    if (full)
        panel_->fullPending = true;
    if (full || store_.revision() != paintedRevision_)
        paint();
}

// The updater runs with lock_ held and can call setMeterValue on the same thread. Comparing
// revisions afterwards gathers all its changes into at most one paint.
void AppView::refreshGUITimer()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (native_->window == 0)
        return;
    ++meterRefreshCount_;
    if (meterUpdater_ != nullptr)
        meterUpdater_->updateMeters();
    if (store_.revision() != paintedRevision_)
        paint();
}

unsigned AppView::getRefreshGUITimerFreq()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return meterFreq_;
}

// The pointer is the X window id in disguise and must not be dereferenced. postMessage accepts the
// same form; a closed view gives null.
void* AppView::getHWND()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(native_->window));
}

// For keys handed in by the caller instead of arriving as X events. The store is updated first, so
// code reached from handleKeyText reads the current key.
void AppView::handleKeyEvent(const std::string& text, bool pressed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (native_->window == 0)
        return;
    store_.set("key.text", text);
    store_.set("key.pressed", pressed);
    handleKeyText(text, pressed);
}

void AppView::processEvents()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handlePending();
}

// Expects lock_ to be held. Takes the tick first, then the X events, and paints once at the end,
// so a burst of events costs one paint.
void AppView::handlePending()
{
    Native& n = *native_;
    if (n.window == 0)
        return;
    if (n.tickFd >= 0) {
        // Reading returns the count and resets it to zero: after three posts ticks is 3, yet the
        // meters are refreshed once. With nothing posted the read fails at once and the block is
        // skipped.
        std::uint64_t ticks = 0;
        if (::read(n.tickFd, &ticks, sizeof ticks) == sizeof ticks && ticks > 0)
            refreshGUITimer();
    }
    if (n.window == 0)
        return; // the meter updater closed the window
    // The window is tested on every pass because an event handler may close it, which also clears
    // the display. XPending includes events that an earlier XSync already moved into Xlib's queue,
    // and checking it keeps XNextEvent from blocking.
    while (n.window != 0 && XPending(n.display) > 0) {
        XEvent event;
        XNextEvent(n.display, &event);
        handleEvent(event);
    }
    const Panel& p = *panel_;
    if (n.window != 0 && (p.fullPending || p.renderPending || p.facesPending || store_.revision() != paintedRevision_))
        paint();
}

void AppView::registerMouseEventListener(JOX::IJOXMouseEventListener* listener)
{
    keep(mouseListener_, listener);
}

void AppView::registerControlListener(JOX::IJOXGUIControlListener* listener)
{
    keep(controlListener_, listener);
}

void AppView::registerParamConverter(JOX::IJOXGUIParamConverter* converter)
{
    keep(paramConverter_, converter);
}

void AppView::registerDisplayDecorator(JOX::IJOXGUIParamDisplayDecorator* decorator)
{
    keep(displayDecorator_, decorator);
}

// Channel 0, control 5 is stored as "control.0.5", with ".text" and ".param" beside it. Text from
// the caller wins; the decorator is asked only when it is empty. If neither supplies any, an empty
// text replaces the previous one.
void AppView::setControlValue(std::uint32_t channel, std::uint32_t control, float normalized,
                              const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string k = key("control", {channel, control});
    std::string shown = text;
    if (shown.empty() && displayDecorator_ != nullptr)
        displayDecorator_->getValueText(channel, control, normalized, shown);
    store_.set(k, normalized);
    store_.set(k + ".text", shown);
    // Written only while a converter is registered; registering one later does not fill in
    // controls set before.
    if (paramConverter_ != nullptr)
        store_.set(k + ".param", static_cast<int>(paramConverter_->toParamId(channel, control)));
}

void AppView::setControlEditState(std::uint32_t channel, std::uint32_t control, bool editing)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set(key("control", {channel, control}) + ".editing", editing);
}

void AppView::registerEQControlListener(JOX::IJOXEQControlListener* listener)
{
    keep(eqListener_, listener);
}

void AppView::registerEQMouseEventListener(JOX::IJOXEQMouseEventListener* listener)
{
    keep(eqMouseListener_, listener);
}

void AppView::registerEQParamConverter(JOX::IJOXEQParamConverter* converter)
{
    keep(eqConverter_, converter);
}

void AppView::registerEQDisplayDecorator(JOX::IJOXEQParamDisplayDecorator* decorator)
{
    keep(eqDecorator_, decorator);
}

// Uses three ids, so channel 0, band 2, kind 1 becomes "band.0.2.1".
void AppView::setBandValue(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float normalized)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string k = key("band", {channel, band, kind});
    store_.set(k, normalized);
    std::string text;
    // Unlike control text, band text is stored only when the decorator reports success; otherwise
    // the previous text stays.
    if (eqDecorator_ != nullptr && eqDecorator_->getBandValueText(channel, band, kind, normalized, text))
        store_.set(k + ".text", text);
    if (eqConverter_ != nullptr)
        store_.set(k + ".param", static_cast<int>(eqConverter_->toParamId(channel, band, kind)));
}

// Keeps just the latest id, each notification replacing the one before; the pointer is not
// retained.
void AppView::onNotification(std::uint32_t id, JOX::INotification* notification)
{
    (void)notification; // what it carries is the plug-in's; the window shows that one came
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set("notification.id", static_cast<int>(id));
}

// The key reverses the parameter order, meter id first: index 2 of meter 7 is stored as
// "meter.7.2".
void AppView::setMeterValue(std::uint32_t index, std::uint32_t meterId, float value)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set(key("meter", {meterId, index}), value);
}

// The store receives only the number of points, while the points themselves go to curves_. The
// size has to be read before the vector is moved from.
void AppView::setCurve(std::uint32_t channel, std::vector<float> points)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.set(key("curve", {channel}), static_cast<int>(points.size()));
    curves_[channel] = std::move(points);
}
