#pragma once

#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <memory>

namespace JOX {

class IConnectionManager;
class IUpgradeBook;
class IUnitProxy;

/// The network agent: prepares a unit that runs its firmware for an upgrade.
/// It connects to the unit, decides from its version, software status and
/// the forced flag whether an upgrade is due, and if so asks the unit to
/// start its upgrade interface (its bootloader), where the DFU agent takes
/// it.
///
/// Stateless; runs on the upgrade's worker thread and blocks it while it
/// connects (up to `connectAttempts` lookups with pauses) and while the unit
/// answers. Texts go to the published progress monitor and the program log.
class SWAgent {
public:
    /// What `startUpgrade` found or did.
    enum class Start {
        /// The unit already runs its bootloader.
        InBootloader,
        /// The unit entered its upgrade interface.
        Started,
        /// Refused every request for another reason than an unsupported
        /// version; the bootloader stage may still find the unit.
        RefusedUnclear,
        /// The unit runs the expected version (not forced): booked as a
        /// success, "Firmware up to date".
        UpToDate,
        /// Refused: this software version is not supported for the unit's
        /// hardware type (cause 10). Booked as a failure.
        VersionUnsupported,
        /// The connection manager has no element for the unit. Booked as a
        /// failure.
        NoElement,
    };

    /// The refusal cause meaning that the software version is not supported
    /// for the unit's hardware type.
    static constexpr std::uint16_t causeVersionUnsupported = 10;

    /// The unit's proxy after at most `connectAttempts` lookups; never empty.
    /// Throws std::runtime_error "Could not connect to element: " ID "!" when
    /// the unit cannot be reached.
    static std::shared_ptr<IUnitProxy> connect(IConnectionManager* manager, std::uint32_t elementId,
                                               const UpgradeTimings& timings = {});

    /// Decides and, when due, asks the unit to enter its upgrade interface;
    /// a unit up to date, without element or with an unsupported version is
    /// booked in `book`. Throws std::runtime_error when the unit cannot be
    /// reached or has no description.
    static Start startUpgrade(IUpgradeBook& book, IConnectionManager* manager, std::uint32_t elementId, bool forced,
                              const UpgradeTimings& timings = {});

    /// `startUpgrade` as a yes/no: true when the bootloader stage should look
    /// for the unit (InBootloader, Started, RefusedUnclear).
    static bool upgrade(IUpgradeBook& book, IConnectionManager* manager, std::uint32_t elementId, bool forced,
                        const UpgradeTimings& timings = {});
};

} // namespace JOX
