/*
 * Installs a wx timer backend for JOXTimer while a UiLoopTimers object lives, and uninstalls it
 * before freeing it.
 */
#include <bridge/ui_loop_timers.h>

#include <timer/jox_timer.h>
#include <timer_wx/wx_timer_backend.h>

namespace JOX {

UiLoopTimers::UiLoopTimers() : backend_(std::make_unique<WxTimerBackend>())
{
    JOXTimer::installMessageLoopBackend(*backend_);
}

UiLoopTimers::~UiLoopTimers()
{
    JOXTimer::uninstallMessageLoopBackend(*backend_);
}

} // namespace JOX
