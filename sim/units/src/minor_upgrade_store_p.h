#pragma once
// What a simulated unit keeps of the network minor upgrade.

#include <sim_units/minor_read_fault.h>
#include <sim_units/sim_unit.h>

#include <core/version_info.h>

#include <cstdint>
#include <vector>

namespace JOX::sim {

struct SimUnit::MinorUpgradeStore {
    /// Image bytes from the data chunks since the last init message.
    std::vector<std::uint8_t> image;
    std::uint16_t pages = 0;
    VersionInfo version;
    std::uint32_t activations = 0;
    std::vector<MinorReadFault> readFaults;
};

} // namespace JOX::sim
