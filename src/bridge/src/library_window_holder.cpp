/*
 * Runs the life of a library window inside a native parent, from create through pausing to
 * destroy. A successful create attaches the window and starts a refresh timer and, if the holder
 * has a second callback, a second timer. The refresh timer sleeps while the window has no work,
 * and the window's wakeup callback starts it again. Pausing drops both timers but leaves the
 * window attached, so attached_, paused_ and refreshAsleep_ change independently and are tested
 * separately.
 */
#include <bridge/library_window_holder.h>

#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <core/logger/scope_logger.h>
#include <timer/jox_timer.h>

#include <exception>

namespace JOX {

namespace detail {

struct HolderScope::Impl {
    explicit Impl(const char* text) : logger(__FILE__, __LINE__, text, LogLevel::Info) {}
    ScopeLogger logger;
};

HolderScope::HolderScope(const char* text) : impl_(std::make_unique<Impl>(text)) {}
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
HolderScope::~HolderScope() = default;

} // namespace detail

namespace {

constexpr std::uint32_t refreshIntervalMs = 10;

} // namespace

LibraryWindowHolder::LibraryWindowHolder(const HolderTexts& texts, float defaultWidth, float defaultHeight)
    : texts_(texts), defaultWidth_(defaultWidth), defaultHeight_(defaultHeight)
{
}

LibraryWindowHolder::~LibraryWindowHolder()
{
    // The typed holder has destroyed already; the timers must never outlive
    // the callback they point at.
    refreshTimer_.reset();
    secondTimer_.reset();
}

void LibraryWindowHolder::setSize(float width, float height)
{
    width_ = width;
    height_ = height;
}

void LibraryWindowHolder::create(NativeWindow parent, float width, float height, float scale)
{
    JOX_TRACE_SCOPE(texts_.createScope, LogLevel::Info);
    if (libraryWindow() == nullptr) {
        JOX_LOG(LogLevel::Error, texts_.noWindow);
        return;
    }
    if (attached_) {
        JOX_LOG(LogLevel::Info, texts_.already);
        return;
    }
    // Reached again by the next create after a failed one, since attached_ is then still false.
    registerReceivers();
    // Sizes and scale that are zero or negative fall back one by one: with defaults of 1200 by
    // 800, a request for 0 by 300 at scale 0 gives 1200 by 300 at scale 1.
    width_ = width > 0.0f ? width : defaultWidth_;
    height_ = height > 0.0f ? height : defaultHeight_;
    scale_ = scale > 0.0f ? scale : 1.0f;
    try {
        initialise(parent);
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception: " << error.what());
    }
}

void LibraryWindowHolder::initialise(NativeWindow parent)
{
    JOX_LOG(LogLevel::Info, texts_.initializing << parent << ", x: " << width_ << ", y: " << height_
                                                << ", scale: " << scale_);
    IJOXLibraryWindow& window = *libraryWindow();
    // The callback holds this, so destroy has to clear it. A wakeup that comes before the refresh
    // timer exists does nothing.
    window.setRefreshWakeup([this] { wakeRefresh(); });
    if (!window.initializeWindow(parent, width_, height_, scale_)) {
        JOX_LOG(LogLevel::Error, texts_.initFailed);
        return;
    }
    window.setGeometry(0, 0, static_cast<int>(width_), static_cast<int>(height_));
    // A holder paused before its create gets no timers here; setPaused(false) starts them later.
    if (!paused_)
        startTimers();
    attached_ = true;
    afterAttach();
    window.refreshGUI(true);
    JOX_LOG(LogLevel::Info, texts_.attached);
}

void LibraryWindowHolder::startTimers()
{
    // A timer that cannot be made is logged and left out: the window stays attached, and the
    // failure of the first does not keep the second from being tried.
    refreshAsleep_ = false;
    try {
        refreshTimer_ = std::make_unique<JOXTimer>(this, refreshIntervalMs, false);
    } catch (const std::exception&) {
        JOX_LOG(LogLevel::Error, texts_.mainTimer);
    }
    IJOXTimerCallback* second = secondTimerCallback();
    if (second == nullptr)
        return;
    // The window chooses the rate of its second timer, and 0 means that it wants none.
    const unsigned interval = libraryWindow()->getRefreshGUITimerFreq();
    if (interval == 0)
        return;
    try {
        secondTimer_ = std::make_unique<JOXTimer>(second, interval, false);
    } catch (const std::exception&) {
        JOX_LOG(LogLevel::Error, texts_.meterTimer);
    }
}

void LibraryWindowHolder::stopTimers()
{
    for (std::unique_ptr<JOXTimer>* timer : {&refreshTimer_, &secondTimer_}) {
        if (*timer) {
            (*timer)->stop();
            timer->reset();
        }
    }
    refreshAsleep_ = false;
}

void LibraryWindowHolder::wakeRefresh()
{
    // Without a timer, as when paused, or with one that is still ticking, there is nothing to
    // start.
    if (!refreshTimer_ || !refreshAsleep_)
        return;
    refreshAsleep_ = false;
    refreshTimer_->start();
}

void LibraryWindowHolder::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    // Stored even when no window is attached, because initialise reads it to decide about the
    // timers.
    paused_ = paused;
    if (paused) {
        stopTimers();
        return;
    }
    IJOXLibraryWindow* window = libraryWindow();
    if (window == nullptr || !attached_)
        return;
    startTimers();
    // Shows at once what changed during the pause, without waiting for the first tick.
    window->refreshGUI(false);
}

void LibraryWindowHolder::destroy()
{
    // The timers go first, so that no later tick calls into a window that is being taken down.
    stopTimers();
    IJOXLibraryWindow* window = libraryWindow();
    if (window != nullptr && attached_) {
        JOX_TRACE_SCOPE(texts_.destroyScope, LogLevel::Info);
        window->destroyWindow();
    }
    // Cleared for a window that never attached too, since initialise sets the callback before the
    // window can refuse.
    if (window != nullptr)
        window->setRefreshWakeup({});
    attached_ = false;
}

void LibraryWindowHolder::onTimer()
{
    IJOXLibraryWindow* window = libraryWindow();
    if (window == nullptr)
        return;
    // Refreshing comes before the question about work, so the timer goes to sleep only when
    // nothing is left after this tick.
    window->refreshGUI(false);
    // Unregistered, not deleted: this may be the refresh timer's own tick.
    if (refreshTimer_ && !refreshAsleep_ && !window->hasRefreshWork()) {
        refreshAsleep_ = true;
        refreshTimer_->unregister();
    }
}

void LibraryWindowHolder::whenAttached(const std::function<void(IJOXLibraryWindow&)>& call) const
{
    if (IJOXLibraryWindow* window = libraryWindow(); window != nullptr && attached_)
        call(*window);
}

} // namespace JOX
