#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vexo::test {

/// Polls `condition` every few milliseconds until it holds or `deadline`
/// passes. Returns the last result. Deadlines are generous upper bounds for
/// slow CI machines, never timing assertions.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace vexo::test
