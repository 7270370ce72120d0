#pragma once

#include <chrono>
#include <cstdint>

namespace JOX {

/// The fixed waits of the DFU library. The defaults are the protocol's
/// values; tests shorten them.
struct DFUTimings {
    /// Every USB control transfer (ms).
    std::uint32_t usbTransferTimeoutMs = 22000;
    /// Reply time-out of a tunnelled transfer when the caller gives none (ms):
    /// MCU type 3 answers quickly, the others may be busy writing flash.
    std::uint32_t tunnelReplyFastMs = 200;
    std::uint32_t tunnelReplyMs = 1200;
    /// Reply time-out of a request for a further part of a tunnelled answer (ms).
    std::uint32_t tunnelPartRequestMs = 2000;
    /// Reply time-out of the erase command and of each erase poll (ms).
    std::uint32_t eraseReplyMs = 500;
    /// Pause after a poll that found the erase running.
    std::chrono::milliseconds eraseBusyPause{100};
    /// Longest time an erase may take.
    std::chrono::milliseconds eraseTimeLimit{180000};
    /// Reply time-out of the CRC32 command and its status (ms).
    std::uint32_t crcReplyMs = 5000;
    /// Reply time-out of SW UPGRADE START (ms).
    std::uint32_t upgradeStartReplyMs = 5000;
    /// Pause after the upgrade stop frame.
    std::chrono::milliseconds stopPause{500};
    /// Pause between attempts to refresh a unit's executor.
    std::chrono::milliseconds executorRefreshPause{1000};
};

} // namespace JOX
