/*
 * Supplies one shared clock for real waits, based on steady time so that changes to the system
 * time do not affect it.
 */
#include <firmware/idfu_clock.h>

#include <thread>

namespace JOX {

namespace {

class SystemDFUClock : public IDFUClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

std::shared_ptr<IDFUClock> systemDFUClock()
{
    // Created once, on the first call, even when several threads arrive together.
    static const std::shared_ptr<IDFUClock> clock = std::make_shared<SystemDFUClock>();
    return clock;
}

} // namespace JOX
