#pragma once
// Helpers shared by the firmware manager entry's sources.

#include "runs/upgrade_result_registry_p.h"

#include <cstdint>

namespace JOX::detail {

/// Whether a failure was booked after booking number `booking`.
inline bool failureBookedAfter(std::uint64_t booking)
{
    for (const auto& [id, success] : UpgradeResultRegistry::getInstance().bookedAfter(booking))
        if (!success)
            return true;
    return false;
}

/// Whether unit `elementId` was booked after booking number `booking`.
inline bool unitBookedAfter(std::uint32_t elementId, std::uint64_t booking)
{
    return UpgradeResultRegistry::getInstance().bookedAfter(booking).count(elementId) > 0;
}

} // namespace JOX::detail
