#pragma once
// Parameter ids and unit addresses the controller's operations share
// (private to the library).

#include <cstdint>

namespace JOX::ControllerIds {

inline constexpr std::uint32_t IgnoredParam = 104;
inline constexpr std::uint32_t VirtualChannelParam = 119;
inline constexpr std::uint32_t UnitModeParam = 121;
inline constexpr std::uint32_t MainUnitModeParam = 122;
inline constexpr std::uint32_t ConfigBankId = 131;
inline constexpr std::uint32_t ConfigParam = 132;
inline constexpr std::uint32_t UndoParam = 1000;
inline constexpr std::uint32_t RedoParam = 1001;
inline constexpr std::uint32_t BankPreviousParam = 1024;
inline constexpr std::uint32_t BankNextParam = 1025;

/// Unit message channel bytes: the unit itself, every channel of a
/// multichannel unit (address by channel), the channel itself in events.
inline constexpr std::uint8_t UnitAddress = 250;
inline constexpr std::uint8_t AddressByChannel = 249;
inline constexpr std::uint8_t ChannelItself = 255;

/// Unit event: the channel is not linked.
inline constexpr std::uint16_t EventChannelUnlinked = 7;

} // namespace JOX::ControllerIds
