#pragma once

#include <runtime/vexo_context.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

/// A fault that a simulated unit plays (see the scenario file format).
struct SimulatedFault {
    std::uint32_t elementId = 0;
    /// "no-reply", "late-reply", "refuse", "disconnect", "stuck-in-bootloader"
    /// or "none" (clears the unit's faults).
    std::string kind;
    /// Request type it applies to; 0 for every type.
    std::uint8_t messageType = 0;
    /// Delay of a late reply, in milliseconds.
    std::uint32_t delayMs = 0;
    /// How many requests it affects; -1 for all.
    std::int32_t count = -1;
    /// "refuse": the reason the refusal carries (10: version unsupported);
    /// 0 for the plain refusal.
    std::uint16_t cause = 0;
};

/// Inspection and fault scripting of the simulated units behind the runtime,
/// in direct mode (in this process) and in service mode (in the local
/// service). For tests and demonstrations; blocks up to the reply time-out.
class VEXO_RUNTIME_API SimulationControl {
public:
    /// Every frame the unit received, in order, as sent. Empty when unknown.
    static std::vector<std::vector<std::uint8_t>> receivedFrames(std::uint32_t elementId);
    /// Adds a fault to a unit; false when the unit is unknown.
    [[nodiscard]] static bool injectFault(const SimulatedFault& fault);
};

} // namespace JOX
