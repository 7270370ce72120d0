#pragma once

#include <cstdint>
#include <string>

namespace JOX {

/// Where the upgrade agents report what became of each unit, so that they
/// need not know the run that keeps the records (the firmware manager
/// entry's run implements it: `processUpgradeBook()`).
///
/// Called from the upgrade's worker thread; an implementation may be shared
/// with other threads and then locks for itself.
class IUpgradeBook {
public:
    virtual ~IUpgradeBook() = default;

    /// The unit's outcome: success or failure with a short reason; a later
    /// booking of the same unit replaces it.
    virtual void addResult(std::uint32_t elementId, bool success, std::string reason) = 0;
    /// The unit was written (or refused for good) in this run: it is not
    /// written again.
    virtual void addUpgraded(std::uint32_t elementId) = 0;
    /// Whether the unit was written (or refused for good) in this run.
    virtual bool isUpgraded(std::uint32_t elementId) const = 0;
};

} // namespace JOX
