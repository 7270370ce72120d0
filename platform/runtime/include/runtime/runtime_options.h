#pragma once

#include <cstdint>
#include <string>

namespace JOX {

/// How the runtime finds its units; set before the first `start`
/// (`VexoContextExt::configure`). Without a call, the environment decides:
/// VEXO_RUNTIME_MODE ("auto", "direct", "service", "none") and
/// VEXO_SIM_SCENARIO (a scenario file for direct mode).
struct RuntimeOptions {
    enum class Mode { Auto, Direct, Service, None };

    /// Auto: the local service when it answers on the configured port
    /// ("network/service-port"), else units simulated in this process.
    Mode mode = Mode::Auto;
    /// Direct mode: the scenario file; the built-in default scenario when
    /// both this and `scenarioText` are empty.
    std::string scenarioPath;
    /// Direct mode: scenario text, used instead of a file when not empty.
    std::string scenarioText;
    /// Upper bound of one reply wait inside the runtime (element reads,
    /// bootloader entry); the callers' own time-outs are theirs.
    std::uint32_t replyTimeoutMs = 1000;
    /// Bound of the connect to the local service.
    std::uint32_t connectTimeoutMs = 3000;
    /// A program on the service port counts as the local service only when
    /// it sends its unit list within this time after the connect; otherwise
    /// the runtime goes on as when no service answers (and logs why).
    std::uint32_t serviceAnswerTimeoutMs = 2000;
    /// Pause between attempts to reach the local service again after the
    /// connection was lost.
    std::uint32_t reconnectDelayMs = 500;
};

} // namespace JOX
