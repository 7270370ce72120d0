#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX::sim {

/// What a simulated unit keeps of the plug-ins linked to it: pairings, the
/// parameter states and values they wrote, channel names, the audio level
/// log, parameter events and mode settings. A copy for tests.
struct SimLinkState {
    struct Setups {
        std::uint8_t activeSetup = 0;
        std::map<std::uint8_t, std::map<std::uint8_t, std::uint8_t>> bytes;
        std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> words;
    };
    struct Event {
        std::uint8_t address = 0;
        std::uint16_t code = 0;
        std::uint8_t vid = 0;
    };

    /// Parameter states per vid (from type 34, or 41 wrapping 34).
    std::map<std::uint8_t, Setups> states;
    /// Last value per vid and address of the parameter writes (1, 70, 71).
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> values;
    /// What the unit holds now per vid and address: the last parameter write
    /// or the value the last parameter state gave the setup it made active,
    /// whichever came later (a state written on pairing replaces earlier
    /// writes, a write after it changes one value).
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> current;
    /// Channel names (from 66 and 79).
    std::map<std::uint8_t, std::string> channelNames;
    /// Audio level values in arrival order (from 12), the newest kept.
    std::vector<std::uint16_t> levels;
    std::uint32_t levelMessages = 0;
    /// Slot byte of the last level message.
    std::uint8_t levelSlot = 255;
    /// Vids of the pair-end messages received, in order.
    std::vector<std::uint8_t> pairEnds;
    /// The primary client per vid, and those paired alongside (mirror).
    std::map<std::uint8_t, std::uint32_t> primaryClients;
    std::map<std::uint8_t, std::vector<std::uint32_t>> mirrorClients;
    /// Active setup per vid (from 75).
    std::map<std::uint8_t, std::uint8_t> selectedSetups;
    std::vector<Event> events;
    /// Mode and submode per vid (from 77).
    std::map<std::uint8_t, std::array<std::uint8_t, 2>> modes;
    /// The last mode status: count flag bytes, then count mode bytes (78).
    std::vector<std::uint8_t> modeStatus;

    /// Level values kept.
    static constexpr std::size_t levelLimit = 65536;
};

} // namespace JOX::sim
