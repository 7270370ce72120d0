#pragma once

#include <firmware/dfu_timings.h>
#include <firmware/idfu_clock.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace JOX {

/// Every fixed wait and count of a firmware upgrade run: the firmware manager
/// entry, the network agent, the DFU agent with its flash procedure and the
/// network minor upgrade. The defaults are the protocol's values; tests
/// shorten the reply waits and give a clock that does not really sleep.
///
/// One value is handed from the entry to every agent it creates; the pauses
/// are taken on `clock`, which the DFU configurators of the run use too,
/// with `dfu` as their timings. A plain value; copies share the clock.
struct UpgradeTimings {
    /// Source of every pause of the run; never null.
    std::shared_ptr<IDFUClock> clock = systemDFUClock();
    /// The waits of the DFU library inside each configurator.
    DFUTimings dfu;

    // Network agent.
    /// Attempts to reach a unit's proxy, and the pause after each failed one
    /// (none after the last).
    std::uint32_t connectAttempts = 30;
    std::chrono::milliseconds connectRetryPause{500};
    /// Requests to start a unit's upgrade interface, and the pause after the
    /// last one was refused with a cause other than "version unsupported".
    std::uint32_t startRequests = 3;
    std::chrono::milliseconds refusedStartPause{1000};

    // DFU agent.
    /// Pause before each search pass.
    std::chrono::milliseconds searchPassPause{500};
    /// Search passes of a product found on USB and in the pool, and of a
    /// product found only in the pool (its units take longer to appear).
    std::uint32_t usbSearchPasses = 15;
    std::uint32_t poolSearchPasses = 60;
    /// Pause after each unit's flash procedure, before the next unit.
    std::chrono::milliseconds afterUnitPause{1500};
    /// Attempts of one unit's flash procedure and the pause before a new one.
    std::uint32_t flashAttempts = 3;
    std::chrono::milliseconds flashRetryPause{1000};
    /// Pause after the application was started.
    std::chrono::milliseconds applicationStartPause{100};

    // Upgrade of all units.
    /// Polls for the written units to come back, and the pause before each.
    std::uint32_t reconnectPolls = 20;
    std::chrono::milliseconds reconnectPollPause{1000};

    // Network minor upgrade.
    /// Reply wait of one send, and the sends of one message (the first and
    /// the retries), also of the activation.
    std::uint32_t minorReplyWaitMs = 1000;
    std::uint32_t minorSends = 5;
    /// Validation passes per attempt and attempts per call.
    std::uint32_t minorValidationPasses = 3;
    std::uint32_t minorAttempts = 4;
};

} // namespace JOX
