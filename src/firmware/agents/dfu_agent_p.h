#pragma once

#include "agents/iupgrade_book_p.h"
#include <firmware/iusb_bootloader_finder.h>
#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JOX {

class DFUConfigurator;
class IConnectionManager;

/// The DFU agent: upgrades the units of one product that sit in their
/// bootloader. It finds them on USB (by the product names of their
/// bootloaders) and in the connection manager's pool, and hands each, one at
/// a time, to its flash procedure through a DFU configurator built for the
/// unit (over USB, or tunnelled over the unit's link). It also runs the
/// network minor upgrade of one running unit with a conditional file.
///
/// Every unit a call touches ends with one result in the agent's book
/// (`IUpgradeBook`); units written, and units whose failed write is not
/// retried, are marked upgraded there.
///
/// Owned by the firmware manager entry; runs on the upgrade's worker thread
/// and blocks it during the transfers and the pauses of `timings`. Texts go
/// to the published progress monitor and the program log. Only one flash
/// procedure may run in the process at a time (the buffer holder is
/// process-wide).
class DFUAgent {
public:
    /// The requested ID that stands for every unit found.
    static constexpr std::uint32_t AnyUnit = 65530;

    /// `book` (not owned, outlives the agent) receives the units' outcomes.
    /// `usb` finds the USB bootloaders (the machine's bus when null); its
    /// `initialize` and `destroy` are the owner's to call.
    explicit DFUAgent(IUpgradeBook& book, std::unique_ptr<IUsbBootloaderFinder> usb = nullptr,
                      UpgradeTimings timings = {});
    ~DFUAgent();

    DFUAgent(const DFUAgent&) = delete;
    DFUAgent& operator=(const DFUAgent&) = delete;

    IUsbBootloaderFinder& usb() { return *usb_; }
    IUpgradeBook& book() { return book_; }
    const UpgradeTimings& timings() const { return timings_; }

    /// Attempts of one unit's flash procedure.
    std::uint32_t maxAttempts = 3;

    /// What one call of `upgrade` is to do.
    struct BootloaderUpgrade {
        std::uint16_t vendorId = 0;
        std::uint16_t hwType = 0;
        std::uint16_t hwVersion = 0xFFFF;
        /// The stems of the type's bootloader product names.
        std::vector<std::string> productNames;
        std::string firmwarePath;
        /// Receives the ID of every unit written (may be null).
        std::vector<std::uint32_t>* upgradedIds = nullptr;
        bool forced = false;
        /// One unit is expected: more are written, with a warning.
        bool singleUnitExpected = false;
        /// Search passes repeat until a unit turns up (at most
        /// `usbSearchPasses` or, for the types reached only through the
        /// pool, `poolSearchPasses`).
        bool waitForUnit = false;
        /// `AnyUnit`: every unit found; else only this one.
        std::uint32_t requestedId = AnyUnit;
    };

    /// Upgrades the units of (vendor, hardware type) in their bootloader.
    /// The firmware file is checked (`checkFirmwareFile`) before any unit is
    /// looked for. An ID that two units found share is refused for both
    /// (booked, nothing sent to either). False when the firmware file is
    /// missing or unusable, when a unit failed or was refused, when a pool
    /// unit had no element, or when the requested unit never appeared
    /// (booked as a failure); true otherwise, also when no unit was found.
    /// Exceptions of the connection manager reach the caller; USB devices are
    /// released on every path.
    [[nodiscard]] bool upgrade(IConnectionManager* manager, const BootloaderUpgrade& request);

    /// The network minor upgrade of one running unit with a conditional
    /// firmware file (`JOXMinorUpgrade`); the vendor ID is passed on unused.
    bool upgradeConditional(IConnectionManager* manager, std::string path, std::uint32_t elementId,
                            std::uint16_t vendorId, bool validate);

    /// The whole procedure on one unit in its bootloader: upgrade start,
    /// identity read and checks (not for MCU type 3), erase (when `erase`),
    /// program with validation, application start; up to `maxAttempts`
    /// attempts. `outId` (may be null) receives 65530, then the unit's ID.
    /// Books the unit: success only when written, validated and started.
    /// A unit of another hardware type than `hwType` is refused and may be
    /// tried again by its own type's pass, forced or not. Throws nothing.
    bool flashElement(DFUConfigurator& configurator, std::string firmwarePath, std::uint16_t vendorId,
                      std::uint16_t hwType, std::uint16_t hwVersion, std::uint32_t* outId, bool forced, bool erase);

    /// The element ID in the identity of a USB bootloader: 0 when the upgrade
    /// start failed, 0xFFFFFFFF when the unit has none, 65530 when the
    /// EEPROM could not be read. Throws nothing.
    std::uint32_t readElementId(IUsbBootloader& usb);

    /// Whether a firmware file may be written to a unit of (vendor, hardware
    /// type), checked before anything is sent to the unit: the file exists,
    /// the model its name names (the firmware lookup's file stems; a name
    /// that names none is not judged) is the unit's, and the file loads
    /// whole into the application region of the unit's MCU
    /// (`DFUConfigurator::checkFirmwareFile`). False with `failure` saying
    /// why (naming both models when they differ). Throws nothing.
    [[nodiscard]] static bool checkFirmwareFile(std::uint16_t vendorId, std::uint16_t hwType, const std::string& path,
                                                std::string& failure);

    /// The hardware type whose firmware file names start like `path`'s file
    /// name; 0 when the name names none.
    static std::uint16_t modelOfFirmwareFile(const std::string& path);

    /// The MCU type of a unit (`JOXConfigManager::getMCUType`).
    static int getDeviceType(std::uint16_t vendorId, std::uint16_t hwType);

    /// The file a bootloader tool may leave behind; removed after every
    /// flash procedure from the data folder's tmp/ (never from the current
    /// folder, where it may be the user's).
    static constexpr const char* dumpFile = "tmp/eeprom_dump.bin";

private:
    using UsbList = std::vector<std::unique_ptr<IUsbBootloader>>;

    void prepare(DFUConfigurator& configurator) const;
    /// The file exists and can be written to the request's units; else
    /// says why (and books the requested unit).
    bool firmwareFileUsable(const BootloaderUpgrade& request);
    /// One unit's flash procedure, then the pause before the next unit.
    bool flashUnit(DFUConfigurator& configurator, const BootloaderUpgrade& request, bool erase);
    bool flashUsbUnits(UsbList& usbUnits, const BootloaderUpgrade& request);
    bool flashPoolUnits(IConnectionManager* manager, const std::set<std::uint32_t>& poolIds,
                        const BootloaderUpgrade& request);

    IUpgradeBook& book_;
    std::unique_ptr<IUsbBootloaderFinder> usb_;
    UpgradeTimings timings_;
};

} // namespace JOX
