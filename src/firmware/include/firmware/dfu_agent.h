#pragma once

#include <firmware/iusb_bootloader_finder.h>
#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <memory>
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
/// Every unit a call touches ends with one entry in `UpgradeResultRegistry`;
/// units written, and units whose failed write is not retried, join the
/// already-upgraded list (`upgraded_ids.h`).
///
/// Owned by the firmware manager entry; runs on the upgrade's worker thread
/// and blocks it during the transfers and the pauses of `timings`. Texts go
/// to the published progress monitor and the program log. Only one flash
/// procedure may run in the process at a time (the buffer holder is
/// process-wide).
class DFUAgent {
public:
    /// `usb` finds the USB bootloaders (the machine's bus when null); its
    /// `initialize` and `destroy` are the owner's to call.
    explicit DFUAgent(std::unique_ptr<IUsbBootloaderFinder> usb = nullptr, UpgradeTimings timings = {});
    ~DFUAgent();

    DFUAgent(const DFUAgent&) = delete;
    DFUAgent& operator=(const DFUAgent&) = delete;

    IUsbBootloaderFinder& usb() { return *usb_; }
    const UpgradeTimings& timings() const { return timings_; }

    /// Attempts of one unit's flash procedure.
    std::uint32_t maxAttempts = 3;

    /// Upgrades the units of (vendor, hardware type) in their bootloader.
    /// `productNames`: the stems of the type's bootloader product names.
    /// `upgradedIds` (may be null) receives the ID of every unit written.
    /// With `requestedId` other than 65530 only that unit is wanted; with
    /// `waitForUnit` search passes repeat until a unit turns up (at most
    /// `usbSearchPasses` or, for the types reached only through the pool,
    /// `poolSearchPasses`). False when the firmware file is missing, when a
    /// unit failed, when a pool unit had no element, or when the requested
    /// unit never appeared (booked as a failure); true otherwise, also when
    /// no unit was found. Exceptions of the connection manager reach the
    /// caller; USB devices are released on every path.
    bool upgrade(std::uint16_t vendorId, IConnectionManager* manager, std::vector<std::string> productNames,
                 std::string firmwarePath, std::uint16_t hwType, std::uint16_t hwVersion,
                 std::vector<std::uint32_t>* upgradedIds, bool forced, bool singleUnitExpected, bool waitForUnit,
                 std::uint32_t requestedId);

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

    /// The MCU type of a unit (`JOXConfigManager::getMCUType`).
    static int getDeviceType(std::uint16_t vendorId, std::uint16_t hwType);

    /// The file a bootloader tool may leave behind; removed after every
    /// flash procedure from the data folder's tmp/ (never from the current
    /// folder, where it may be the user's).
    static constexpr const char* dumpFile = "tmp/eeprom_dump.bin";

private:
    void prepare(DFUConfigurator& configurator) const;

    std::unique_ptr<IUsbBootloaderFinder> usb_;
    UpgradeTimings timings_;
};

} // namespace JOX
