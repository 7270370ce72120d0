#pragma once

#include "procedures/dfu_entry_p.h"

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class DFUBufferWriter;
class IDFUConnectionManager;
class IDFUControlTransfer;
class IDFUElement;
struct DFUOperation;

/// The per-unit connection object of a firmware upgrade: reaches one unit's
/// bootloader over USB or tunnelled through the unit's link, announces and
/// ends the upgrade on a tunnelled unit, keeps the memory maps of the MCU
/// types and, for MCU type 3, the pre-loaded firmware image whose extent
/// decides the erase size.
///
/// Created by the DFU agent for one unit, used on its worker thread in the
/// order prepareFlashBuffer, sendUpgradeStart (refreshExecutor and
/// sendUpgradeStart again for later attempts), run (EEPROM read), eraseFlash,
/// run (program), startLaunchProcedure, stop; destroyed after the unit. Takes
/// no locks; pauses block the worker (through the device context's clock).
class DFUConfigurator : public DFUEntry {
public:
    /// How the unit is reached.
    enum class Mode { UsbBootloader = 1, ConnectionManager = 2 };

    /// A bootloader found on USB: element ID 65530, mode 1.
    DFUConfigurator(std::shared_ptr<IDFUControlTransfer> usb, std::uint16_t interfaceNumber = 0);

    /// A unit of the connection manager (not owned, outlives this object):
    /// the DFU traffic is tunnelled through the element and the sender it
    /// gives. Mode 2.
    DFUConfigurator(IDFUConnectionManager* connectionManager, std::shared_ptr<IDFUElement> element,
                    std::uint32_t elementId);

    ~DFUConfigurator() override;

    /// Fills the memory map of an MCU type (1 to 3) into a zeroed record;
    /// false, leaving it zeroed, for any other type.
    [[nodiscard]] static bool getMemoryMap(std::uint32_t mcuType, DFUOperation& out);

    /// Loads a firmware file as the program step of `mcuType` would and
    /// checks it, sending nothing: every record well formed with its checksum,
    /// an end record, and data only inside the MCU's application region.
    /// False with `failure` naming the fault (also for an MCU type without a
    /// memory map). Blocks while the file is read; logs as a load does.
    [[nodiscard]] static bool checkFirmwareFile(std::uint32_t mcuType, const std::string& path,
                                                std::string& failure);

    /// Drops the pre-loaded image; for MCU type 3 with a path, loads the
    /// firmware file into a new one (none when the load fails).
    void prepareFlashBuffer(std::uint32_t mcuType, const std::string& firmwarePath);

    /// Erases the FLASH: the application region, or for a pre-loaded image
    /// its extent rounded up to 64 KiB. False, with nothing sent, for an MCU
    /// type without a memory map.
    [[nodiscard]] bool eraseFlash(std::uint32_t mcuType, const std::string& firmwarePath);

    /// Starts the unit's application.
    [[nodiscard]] bool startLaunchProcedure(std::uint32_t mcuType);

    /// Notes the operation's MCU type in the device context and executes it.
    [[nodiscard]] bool run(DFUOperation& operation);

    /// Announces the upgrade to a tunnelled unit (SW UPGRADE START, up to 3
    /// attempts); the reply's status. True at once over USB.
    [[nodiscard]] bool sendUpgradeStart();

    /// Ends the upgrade on a tunnelled unit (upgrade stop frame, no reply
    /// awaited, then a pause). Nothing over USB.
    void stop();

    std::uint32_t getElementId() const { return device_.elementId; }

    /// Looks the unit up again in the connection manager after it restarted
    /// (up to 3 attempts with pauses between); true at once outside mode 2.
    [[nodiscard]] bool refreshExecutor();

    Mode mode() const { return mode_; }
    /// The pre-loaded image, or null.
    DFUBufferWriter* flashBuffer() const { return flashBuffer_.get(); }

private:
    Mode mode_;
    IDFUConnectionManager* connectionManager_ = nullptr;
    std::unique_ptr<DFUBufferWriter> flashBuffer_;
};

} // namespace JOX
