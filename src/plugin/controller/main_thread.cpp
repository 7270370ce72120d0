#include <plugin_controller/main_thread.h>

namespace JOX {

std::thread::id getMainThreadId()
{
    // A function-local static is initialised exactly once, by its first
    // caller, even when several threads ask at the same time.
    static const std::thread::id mainThread = std::this_thread::get_id();
    return mainThread;
}

bool isMainThread()
{
    return std::this_thread::get_id() == getMainThreadId();
}

} // namespace JOX
