#pragma once

#include <cstdint>

namespace JOX::sim {

/// Node types the simulated units report.
namespace NodeType {
inline constexpr std::uint32_t Unknown = 0;
inline constexpr std::uint32_t Chassis = 1;
inline constexpr std::uint32_t Module = 2;   ///< a module of a 500-series frame
inline constexpr std::uint32_t IoModule = 3; ///< the IO module of a frame
inline constexpr std::uint32_t Standalone = 4;
} // namespace NodeType

/// What a hardware type looks like to the software: node type, virtual
/// channels, factory parameters per channel and their width.
struct UnitModel {
    std::uint16_t hwType = 0;
    std::uint32_t nodeType = NodeType::Unknown;
    /// Virtual channels (0: the unit is not multichannel).
    std::uint8_t virtualChannels = 0;
    /// Factory parameters of each channel.
    std::uint8_t paramsPerChannel = 0;
    /// True: 16-bit values (queries of type 61); false: 8-bit (type 48).
    bool wide = false;
    /// Slots a module occupies in a frame.
    std::uint8_t slotWidth = 1;
    /// Channels of the factory configuration (queries 48/61 per channel),
    /// which need not be the virtual channels; 0: one per virtual channel.
    std::uint8_t factoryChannels = 0;

    /// The channel count of the factory configuration.
    std::uint8_t configChannels() const
    {
        return factoryChannels != 0 ? factoryChannels : (virtualChannels != 0 ? virtualChannels : 1);
    }
};

/// The model of every hardware type 0 to 24; other types give the model of
/// type 0 with `hwType` set.
UnitModel unitModelFor(std::uint16_t hwType);

} // namespace JOX::sim
