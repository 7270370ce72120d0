#pragma once

#include <core/connection/connection_entry.h>
#include <sim_units/scenario.h>
#include <sim_units/sim_unit.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace JOX::sim {

/// Hosts the units of a scenario: routes frames to them, delivers their
/// replies (delayed ones from its own timer thread), takes restarting and
/// disconnected units away for a while and tells when the set changed.
///
/// Shared by the runtime's direct mode and the simulated service. Any thread
/// may call any operation. The sinks are called without the host's lock, on
/// the caller's thread for immediate replies and on the timer thread for
/// delayed ones and for changes; they must not call `stop`.
class SimUnitHost {
public:
    using FrameSink = std::function<void(std::uint32_t elementId, std::vector<std::uint8_t> frame)>;
    using ChangeSink = std::function<void()>;

    explicit SimUnitHost(const Scenario& scenario);
    ~SimUnitHost();

    SimUnitHost(const SimUnitHost&) = delete;
    SimUnitHost& operator=(const SimUnitHost&) = delete;

    /// Set before `start`.
    void setFrameSink(FrameSink sink);
    void setChangeSink(ChangeSink sink);

    /// Starts the timer thread. Idempotent.
    void start();
    /// Stops it; pending delayed replies and returns are dropped. Idempotent.
    void stop();

    /// Hands a frame to the unit `elementId`. False when no such unit is
    /// present (gone, restarting, unknown).
    bool submit(std::uint32_t elementId, std::span<const std::uint8_t> frame);

    /// The unit `elementId` reports something of its own (a knob turned on
    /// its panel): a report frame of `type` with `payload`, delivered to the
    /// frame sink from the timer thread like a delayed reply. False when no
    /// such unit is present.
    bool announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload);

    /// Entries of the present units, each chassis followed by its modules.
    std::vector<ConnectionEntry> entries() const;
    /// The same list, shared and never changed afterwards. Kept between
    /// calls: while no unit changed and none came or went it is handed out
    /// again at once; else only the entries of the units that changed are
    /// read again.
    std::shared_ptr<const std::vector<ConnectionEntry>> snapshot() const;

    /// The unit under `elementId`, present or not; empty when unknown.
    std::shared_ptr<SimUnit> unit(std::uint32_t elementId) const;

    /// True when the unit is present.
    bool isPresent(std::uint32_t elementId) const;

private:
    struct Slot {
        std::shared_ptr<SimUnit> unit;
        bool present = true;
    };
    struct Timed {
        std::chrono::steady_clock::time_point due;
        std::uint32_t elementId = 0;
        std::vector<std::uint8_t> frame; ///< empty: the unit comes back
        bool restart = false;
    };

    /// The entries last read, per slot, with the unit's revision then.
    struct Kept {
        std::uint64_t revision = 0;
        bool valid = false;
        ConnectionEntry entry;
    };

    void run();
    void notifyChange();
    /// Under mutex_: the slots answering to `elementId`, in scenario order.
    const std::vector<std::size_t>* slotsOfLocked(std::uint32_t elementId) const;
    /// Under mutex_: the last present slot of `elementId`, as a frame to
    /// that ID reaches it; nullptr when none is present.
    const Slot* presentSlotLocked(std::uint32_t elementId) const;
    /// Under mutex_: a unit that comes back (under its new ID after a restart).
    void returnLocked(const Timed& item);
    void setPresentLocked(Slot& slot, bool present);
    /// Under mutex_: the delayed replies of `response` and the unit's
    /// absence; true when the unit went away.
    bool scheduleLocked(std::uint32_t elementId, const std::shared_ptr<SimUnit>& target, SimResponse& response);
    /// Under snapshotMutex_: refreshes kept_ from the units; true when an
    /// entry or the set of present units changed since the last snapshot.
    bool refreshKept(const std::vector<bool>& present) const;

    std::uint32_t restartDelayMs_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Slot> slots_;
    /// Element ID to slots; rewritten when a restart changes a unit's ID.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byId_;
    /// Grows whenever a slot comes or goes.
    std::uint64_t presence_ = 0;
    std::vector<Timed> timed_;

    // The kept list; snapshotMutex_ is taken before mutex_, never inside it.
    mutable std::mutex snapshotMutex_;
    mutable std::vector<Kept> kept_;
    mutable std::uint64_t keptPresence_ = ~std::uint64_t{0};
    /// Changes of any unit's entry (see `SimUnit::countChangesIn`).
    std::shared_ptr<std::atomic<std::uint64_t>> unitChanges_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    mutable std::uint64_t keptChanges_ = 0;
    mutable std::shared_ptr<const std::vector<ConnectionEntry>> snapshot_;
    FrameSink frameSink_;
    ChangeSink changeSink_;
    std::thread timer_;
    bool running_ = false;
};

} // namespace JOX::sim
