#pragma once

#include <firmware/progress_monitor_publication.h>
#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class ConnectionEntry;
class DFUAgent;
struct VersionInfo;
class IConnectionManagerExt;
class IProgressMonitor;
class IUsbBootloaderFinder;

/// The one object through which the manager program upgrades unit firmware.
/// The firmware-upgrade dialog creates one on its worker thread per run,
/// hands it its progress monitor, calls one of the three upgrade operations
/// and destroys it.
///
/// A unit in its bootloader is written by the DFU agent in the bootloader
/// pass of its hardware type; a running unit is first switched into its
/// bootloader by the network agent and then written by the DFU agent. The
/// conditional firmware file of a type goes through the network minor
/// upgrade after the main firmware, or alone when the user chose one.
///
/// While it exists the entry publishes the monitor for the whole library
/// (`ProgressMonitorSlot`) and owns the run's already-upgraded list
/// (emptied by the destructor). Each operation holds the upgrade marker
/// (`JOXUpgradeMarker`) from its first step to its return.
///
/// Results: every unit an operation touches ends with one truthful entry in
/// `UpgradeResultRegistry`; an operation answers false when one of them
/// failed, or when a step failed with no unit to book. No exception leaves
/// an operation: it is logged ("Exception: " + text), booked for the unit
/// when there is one, and answered with false.
///
/// Threads: everything runs on the caller's thread; operations are not to be
/// called from two threads, nor may two entries exist at once (the monitor,
/// the list and the registry are process-wide). Pauses come from the
/// timings' clock.
class JOXSWManagerEntry {
public:
    /// `monitor` must not be null and must outlive the entry.
    /// `connectionManager` is the runtime's (`VexoContextExt::
    /// getConnectionManagerExt`, which the program calls: this library does
    /// not link the runtime); not owned; the entry calls its `setup` (without
    /// client name) and `start` here and its `release` in the destructor.
    /// `usb` finds the USB bootloaders (the machine's bus when null).
    JOXSWManagerEntry(IProgressMonitor* monitor, IConnectionManagerExt* connectionManager,
                      UpgradeTimings timings = {}, std::unique_ptr<IUsbBootloaderFinder> usb = nullptr);
    ~JOXSWManagerEntry();

    JOXSWManagerEntry(const JOXSWManagerEntry&) = delete;
    JOXSWManagerEntry& operator=(const JOXSWManagerEntry&) = delete;

    /// Every connected unit of every supported hardware type, in up to two
    /// passes (the second for the units still incompatible), then the
    /// summary. True when every unit booked during the operation succeeded
    /// and no step failed without a unit to book.
    bool upgradeAllUnits(bool forced);

    /// One unit with the firmware file the deployment configuration names
    /// for it (and its conditional file, when there is one).
    bool upgradeElement(std::uint32_t elementId, bool forced);

    /// One unit with a file the user chose: a main firmware file (`conditional`
    /// false, "*.hex") through the bootloader, or a conditional firmware file
    /// (`conditional` true, "*.mcs") through the network minor upgrade, with
    /// read-back validation when `validation`; `forced` is not used then.
    bool upgradeElementWithFile(std::uint32_t elementId, std::string file, bool forced, bool conditional,
                                bool validation);

    /// The published progress monitor; null while no entry exists.
    static IProgressMonitor* getProgressMonitor();

    /// Writes the run's summary: the upgraded IDs and the registry's lines.
    static void printSummary();

    DFUAgent& dfuAgent() { return *dfuAgent_; }

private:
    /// The unit's description through its proxy; empty, reported as "No
    /// element connected", when the unit is not connected.
    std::shared_ptr<ConnectionEntry> connectedUnit(std::uint32_t elementId);
    /// The upgrade of the units of one hardware type.
    struct HardwareTypeUpgrade {
        std::uint16_t vendorId = 0;
        std::uint16_t hwType = 0;
        std::uint16_t hwVersion = 0xFFFF;
        std::string firmwarePath;
        std::string conditionalPath;
        bool forced = false;
        /// Only these running units (all when empty).
        std::vector<std::uint32_t> idFilter;
    };

    bool upgradeAll(bool forced);
    /// One pass over the supported hardware types; false when one failed.
    bool upgradeSupportedTypes(bool forced, const std::vector<std::uint32_t>& idFilter);
    /// Waits until the units written in this operation run again.
    void waitForWrittenUnits();
    /// The units still incompatible after pass `pass`: the next pass's
    /// filter, or (after the last pass) failures. False when there is none.
    bool takeIncompatibleUnits(int pass, std::uint64_t operationStart, std::vector<std::uint32_t>& filter);
    bool upgradeHardwareType(const HardwareTypeUpgrade& type);
    /// The type's units in their bootloader; `written` gets the units
    /// written, `bootloaderUnits` whether any unit was booked.
    bool upgradeBootloaderUnits(const HardwareTypeUpgrade& type, std::vector<std::uint32_t>& written,
                                bool& bootloaderUnits);
    /// The type's running units that the pool lists.
    bool upgradeRunningUnits(const HardwareTypeUpgrade& type, const VersionInfo& fileVersion, bool bootloaderUnits);
    bool upgradeListedUnit(const HardwareTypeUpgrade& type, const ConnectionEntry& unit,
                           const VersionInfo& fileVersion);
    /// Books an ID that several units share as not upgraded.
    static void refuseSharedId(std::uint32_t elementId, std::size_t units);
    bool upgradeUnit(std::uint16_t vendorId, std::uint32_t elementId, std::uint16_t hwType, std::uint16_t hwVersion,
                     const std::string& firmwarePath, const std::string& conditionalPath, bool forced);
    bool upgradeConditional(std::uint16_t vendorId, std::uint32_t elementId, const std::string& path,
                            bool validation);
    /// Connects to a unit just written and runs its conditional upgrade.
    bool upgradeWrittenUnit(std::uint16_t vendorId, std::uint32_t elementId, const std::string& conditionalPath);
    /// Runs an operation; an exception is logged, shown and booked for the
    /// unit (none for 65530), and answered with false.
    bool guarded(std::uint32_t elementId, const std::function<bool()>& operation);
    static bool findFirmwareFiles(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                  std::string& firmwarePath, std::string& conditionalPath);

    ProgressMonitorPublication publication_;
    UpgradeTimings timings_;
    std::unique_ptr<DFUAgent> dfuAgent_;
    IConnectionManagerExt* connectionManager_;
    /// A step of the running operation failed and booked no unit.
    bool unbookedFailure_ = false;
};

/// The stems of the USB product names under which a unit of `hwType` shows
/// while in its bootloader, in order (Tolvi's older bootloader first); empty
/// for types without a bootloader of their own.
std::vector<std::string> bootloaderProductNames(std::uint16_t hwType);

} // namespace JOX
