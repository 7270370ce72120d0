#pragma once

#include <timer/itimer_backend.h>

#include <cstdint>
#include <map>
#include <vector>

namespace JOX {

/// A backend whose ticks its owner fires (`fire`): for tests, and for a
/// program that ticks the service from a loop of its own. Records what was
/// asked of it. One thread at a time.
class ManualTimerBackend : public ITimerBackend {
public:
    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override
    {
        started.push_back(intervalMs);
        if (failStarts)
            return 0;
        const std::uintptr_t id = nextId_++;
        sinks_[id] = {intervalMs, std::move(sink)};
        return id;
    }

    void killTimer(std::uintptr_t id) override
    {
        killed.push_back(id);
        sinks_.erase(id);
    }

    /// Ticks the running timer of `intervalMs` once; false when none runs.
    bool fire(std::uint32_t intervalMs)
    {
        for (auto& [id, timer] : sinks_)
            if (timer.first == intervalMs) {
                const auto sink = timer.second; // the tick may kill the timer
                sink(id);
                return true;
            }
        return false;
    }

    std::size_t running() const { return sinks_.size(); }

    /// When set, every start fails (returns 0).
    bool failStarts = false;
    /// Intervals of every start, in order.
    std::vector<std::uint32_t> started;
    /// Ids of every kill, in order.
    std::vector<std::uintptr_t> killed;

private:
    std::map<std::uintptr_t, std::pair<std::uint32_t, TickSink>> sinks_;
    std::uintptr_t nextId_ = 100;
};

} // namespace JOX
