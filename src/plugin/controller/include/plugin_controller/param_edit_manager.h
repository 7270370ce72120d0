#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vexo::os {
class IClock;
}

namespace JOX {

/// The edit state of one parameter: ON while an edit runs, RELEASED for
/// 250 ms after it ended, then OFF. Any thread (the state is atomic).
class ParamEditDebounce {
public:
    enum State : int { ON = 0, RELEASED = 1, OFF = 2 };
    /// Who opened the edit.
    enum Source : int { HOST_OR_EDITOR = 1, UNIT = 2 };

    static constexpr std::int64_t ReleaseNs = 250'000'000;

    void on(int source, std::int64_t nowNs);
    void scheduleOff(std::int64_t nowNs);
    /// OFF, or RELEASED more than 250 ms ago (which turns it OFF).
    bool isOff(std::int64_t nowNs);
    /// RELEASED within the last 250 ms (one released longer ago turns OFF).
    bool isScheduledOff(std::int64_t nowNs);

    int state() const { return state_.load(); }
    int source() const { return source_.load(); }

private:
    std::atomic<int> state_{OFF};
    std::atomic<int> source_{0};
    std::atomic<std::int64_t> releasedAt_{0};
};

/// The edit states of all parameters of a controller: an array for the ids
/// below `count`, a map for the others (created OFF on first use).
///
/// Threads: the main thread and the unit link's threads. The map is searched
/// and filled under a lock, and its entries never move once made, so an
/// entry handed out stays valid while the manager lives.
class ParamEditManager {
public:
    /// `clock` dates the releases; it must outlive the manager.
    ParamEditManager(std::uint32_t count, vexo::os::IClock& clock);
    explicit ParamEditManager(std::uint32_t count);
    ~ParamEditManager();

    ParamEditManager(const ParamEditManager&) = delete;
    ParamEditManager& operator=(const ParamEditManager&) = delete;

    bool isOff(std::uint32_t id);
    bool isScheduledOff(std::uint32_t id);
    void on(std::uint32_t id, int source);
    void scheduleOff(std::uint32_t id);
    /// `scheduleOff` dated `nowNs` (`clockNs`), for many ids released at once.
    void scheduleOff(std::uint32_t id, std::int64_t nowNs);
    /// The clock that dates the releases, in nanoseconds.
    std::int64_t clockNs() const { return now(); }

    std::uint32_t count() const { return count_; }
    /// Entries of ids at or above `count` made so far.
    std::size_t overflowSize() const;
    ParamEditDebounce& getEntry(std::uint32_t id);

private:
    std::int64_t now() const;

    const std::uint32_t count_;
    vexo::os::IClock& clock_;
    std::unique_ptr<ParamEditDebounce[]> entries_;
    mutable std::mutex overflowMutex_;
    std::map<std::uint32_t, ParamEditDebounce> overflow_;
};

} // namespace JOX
