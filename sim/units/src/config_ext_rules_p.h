#pragma once
// What a simulated unit accepts as the new value of one of its extended
// configuration blocks, and the address it leases from DHCP.

#include <array>
#include <cstdint>
#include <span>

namespace JOX::sim::detail {

/// True when a unit takes `data` as the new value of block `index`: the
/// block's width, and a value the unit can live with (no reserved element
/// ID, no unusable address or mask, a known DHCP state and communication
/// mode). MAC, DHCP address, uptime and fuses are the unit's own.
bool acceptsConfigExt(std::uint8_t index, std::span<const std::uint8_t> data);

/// The address the DHCP server of the simulated network leases to a unit.
std::array<std::uint8_t, 4> dhcpLease(std::uint32_t elementId);

} // namespace JOX::sim::detail
