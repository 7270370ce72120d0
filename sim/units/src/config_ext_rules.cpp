/*
 * Judges a configuration value by its index, exact width and content, and derives a DHCP address
 * from an element ID; nothing here keeps state.
 */
#include "config_ext_rules_p.h"

#include <sim_units/unit_protocol.h>

namespace JOX::sim::detail {
namespace {

std::uint32_t u32(std::span<const std::uint8_t> d)
{
    // Little-endian; the cast keeps a top byte of 128 or more out of an int's sign bit.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

bool usableAddress(std::span<const std::uint8_t> d)
{
    // Not "this network", not loopback, not multicast or reserved.
    return d[0] != 0 && d[0] != 127 && d[0] < 224;
}

bool usableMask(std::span<const std::uint8_t> d)
{
    const std::uint32_t mask = (static_cast<std::uint32_t>(d[0]) << 24) | (d[1] << 16) | (d[2] << 8) | d[3];
    if (mask == 0)
        return false;
    // Contiguous ones from the top: the inverted mask plus one is a power of two.
    const std::uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

} // namespace

bool acceptsConfigExt(std::uint8_t index, std::span<const std::uint8_t> data)
{
    switch (index) {
    case ConfigExtIndex::ElementId: {
        // u32 reads four bytes unchecked, so the width test comes first.
        if (data.size() != 4)
            return false;
        const std::uint32_t id = u32(data);
        return id != 0 && id != 0xFFFFFFFF && (id < 65530 || id > 65535);
    }
    case ConfigExtIndex::Ip: return data.size() == 4 && usableAddress(data);
    case ConfigExtIndex::UdpPort: return data.size() == 2 && (data[0] != 0 || data[1] != 0);
    case ConfigExtIndex::DhcpState: return data.size() == 1 && data[0] <= 1;
    case ConfigExtIndex::CommunicationMode: return data.size() == 1 && data[0] <= 3;
    case ConfigExtIndex::IpMask: return data.size() == 4 && usableMask(data);
    case ConfigExtIndex::ServiceId: return data.size() == 4;
    // Mac, IpDhcp, Uptime and Fuses end here, refused whatever their data.
    default: return false;
    }
}

std::array<std::uint8_t, 4> dhcpLease(std::uint32_t elementId)
{
    // The last byte stays within 20 to 219: ID 1234 gives 20 + 34 = 54.
    return {10, 0, 0, static_cast<std::uint8_t>(20 + elementId % 200)};
}

} // namespace JOX::sim::detail
