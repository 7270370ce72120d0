#pragma once

#include <sim_usb_device/usb_device_description.h>
#include <sim_usb_device/usb_device_model.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX::sim {

class BootloaderModel;

/// A bootloader model on the emulated USB bus: endpoint 0 DFU class requests
/// to interface 0 go to the model; standard requests are left to the test
/// bed. Requests are served on the test bed's thread; the model locks.
class BootloaderUsbDevice : public UsbDeviceModel {
public:
    explicit BootloaderUsbDevice(std::shared_ptr<BootloaderModel> model);

    UsbControlReply controlTransfer(const UsbSetupPacket& setup, std::span<const std::uint8_t> dataOut) override;

    /// A device in DFU mode (interface class 0xFE, subclass 1, protocol 2,
    /// with its DFU functional descriptor) with the given IDs and product
    /// name.
    static UsbDeviceDescription describe(std::uint16_t vendorId, std::uint16_t productId, std::string product);

    /// How the units' bootloaders show on the bus (0x16D0:0x091A).
    static UsbDeviceDescription unitBootloader(std::string product);

private:
    std::shared_ptr<BootloaderModel> model_;
};

} // namespace JOX::sim
