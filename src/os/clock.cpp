/*
 * Supplies real time to the bounded waits through one shared object, built on the first call and
 * handed out by reference.
 */
#include <os/iclock.h>

#include <thread>

namespace vexo::os {

namespace {

class SystemClock final : public IClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

IClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace vexo::os
