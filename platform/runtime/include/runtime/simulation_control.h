#pragma once

#include <runtime/vexo_context.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX {

/// A fault that a simulated unit plays (see the scenario file format).
struct SimulatedFault {
    std::uint32_t elementId = 0;
    /// "no-reply", "late-reply", "refuse", "disconnect", "stuck-in-bootloader",
    /// "notify" (the unit also sends an unsolicited message of type `cause`)
    /// or "none" (clears the unit's faults).
    std::string kind;
    /// Request type it applies to; 0 for every type.
    std::uint8_t messageType = 0;
    /// Delay of a late reply, in milliseconds.
    std::uint32_t delayMs = 0;
    /// How many requests it affects; -1 for all.
    std::int32_t count = -1;
    /// "refuse": the reason the refusal carries (10: version unsupported);
    /// 0 for the plain refusal. "notify": the type of the message sent.
    std::uint16_t cause = 0;
};

/// What a simulated unit decoded of the plug-ins' unit-link frames.
struct SimulatedLinkState {
    struct Setups {
        std::uint8_t activeSetup = 0;
        /// setup -> address -> value, as the parameter state messages carry them.
        std::map<std::uint8_t, std::map<std::uint8_t, std::uint8_t>> bytes;
        std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> words;
    };
    struct Event {
        std::uint8_t address = 0;
        std::uint16_t code = 0;
        std::uint8_t vid = 0;
    };
    std::map<std::uint8_t, Setups> states;                              ///< per vid
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> values; ///< per vid, address: last write
    /// Per vid and address: the last write, or the active setup's value of a
    /// parameter state that came after it.
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> current;
    std::map<std::uint8_t, std::string> channelNames;
    std::vector<std::uint16_t> levels;                                  ///< audio level log, oldest first
    std::uint32_t levelMessages = 0;
    std::uint8_t levelSlot = 255;
    std::vector<std::uint8_t> pairEnds;                                 ///< vids, in order
    std::map<std::uint8_t, std::uint32_t> primaryClients;
    std::map<std::uint8_t, std::vector<std::uint32_t>> mirrorClients;
    std::map<std::uint8_t, std::uint8_t> selectedSetups;
    std::vector<Event> events;
    std::map<std::uint8_t, std::array<std::uint8_t, 2>> modes;         ///< per vid: mode, submode
    std::vector<std::uint8_t> modeStatus;
};

/// Inspection and fault scripting of the simulated units behind the runtime,
/// in direct mode (in this process) and in service mode (in the local
/// service). For tests and demonstrations; blocks up to the reply time-out.
class VEXO_RUNTIME_API SimulationControl {
public:
    /// Every frame the unit received, in order, as sent. Empty when unknown.
    static std::vector<std::vector<std::uint8_t>> receivedFrames(std::uint32_t elementId);
    /// What the unit decoded of the unit-link frames it received: the live
    /// state in direct mode; in service mode its received frames replayed
    /// into a unit of the same type here. False when the unit is unknown.
    static bool linkState(std::uint32_t elementId, SimulatedLinkState& state);
    /// Adds a fault to a unit; false when the unit is unknown.
    [[nodiscard]] static bool injectFault(const SimulatedFault& fault);
    /// The unit reports a change of its own, as a unit does when its panel
    /// is used: a message of `type` with `payload` (sequence 0, not wrapped)
    /// reaches the runtime's listeners from the simulation's thread, in
    /// service mode those of every client of the service. False for an
    /// absent unit.
    [[nodiscard]] static bool announce(std::uint32_t elementId, std::uint8_t type,
                                       const std::vector<std::uint8_t>& payload);
};

} // namespace JOX
