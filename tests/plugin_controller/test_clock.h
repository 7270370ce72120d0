#pragma once
// A steady clock that only moves when a test advances it; any thread reads it.

#include <os/iclock.h>

#include <atomic>
#include <chrono>

namespace vexo::test {

class SteppedClock : public vexo::os::IClock {
public:
    std::chrono::steady_clock::time_point now() override
    {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns_.load()));
    }
    void sleepFor(std::chrono::milliseconds duration) override { advance(duration); }
    void advance(std::chrono::nanoseconds by) { ns_ += by.count(); }

private:
    std::atomic<long long> ns_{5'000'000'000}; // not 0: a real clock is never at its epoch
};

} // namespace vexo::test
