#pragma once

#include <timer/itimer_backend.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vexo::test {

/// A timer backend whose ticks the test fires; records what was asked of it.
class ManualBackend : public JOX::ITimerBackend {
public:
    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override
    {
        started.push_back(intervalMs);
        if (failStarts)
            return 0;
        const std::uintptr_t id = next++;
        sinks[id] = {intervalMs, std::move(sink)};
        return id;
    }
    void killTimer(std::uintptr_t id) override
    {
        killed.push_back(id);
        sinks.erase(id);
    }
    /// Fires the running timer of `intervalMs`; false when none runs.
    bool fire(std::uint32_t intervalMs)
    {
        for (auto& [id, timer] : sinks)
            if (timer.first == intervalMs) {
                auto sink = timer.second;
                sink(id);
                return true;
            }
        return false;
    }
    std::size_t running() const { return sinks.size(); }

    bool failStarts = false;
    std::vector<std::uint32_t> started;
    std::vector<std::uintptr_t> killed;
    std::map<std::uintptr_t, std::pair<std::uint32_t, TickSink>> sinks;
    std::uintptr_t next = 100;
};

} // namespace vexo::test
