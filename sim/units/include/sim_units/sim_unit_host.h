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

    void run();
    void schedule(Timed item);
    void notifyChange();

    std::uint32_t restartDelayMs_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Slot> slots_;
    std::vector<Timed> timed_;
    FrameSink frameSink_;
    ChangeSink changeSink_;
    std::thread timer_;
    bool running_ = false;
};

} // namespace JOX::sim
