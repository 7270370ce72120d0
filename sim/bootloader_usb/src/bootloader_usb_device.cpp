/*
 * Adapts a shared bootloader model to the emulated USB bus. Control transfers that pass the class
 * and interface check go to the model, and its outcome is translated into the matching USB reply.
 * The static functions build the description under which such a device appears on the bus.
 */
#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader_usb/bootloader_usb_device.h>

namespace JOX::sim {

BootloaderUsbDevice::BootloaderUsbDevice(std::shared_ptr<BootloaderModel> model) : model_(std::move(model)) {}

UsbControlReply BootloaderUsbDevice::controlTransfer(const UsbSetupPacket& setup,
                                                     std::span<const std::uint8_t> dataOut)
{
    // Unhandled differs from a stall: the model has not seen the request, and the caller may still
    // serve it.
    if (setup.type() != UsbSetupPacket::TypeClass || setup.recipient() != UsbSetupPacket::RecipientInterface)
        return UsbControlReply::unhandled();
    // Only an IN request passes on its length as the number of bytes wanted; for OUT the size of
    // dataOut says it all.
    BootloaderReply reply = model_->controlTransfer(setup.requestType, setup.request, setup.value, setup.index,
                                                    dataOut, setup.isIn() ? setup.length : 0);
    switch (reply.outcome) {
    case BootloaderReply::Outcome::Stall: return UsbControlReply::stall();
    case BootloaderReply::Outcome::NoAnswer: return UsbControlReply::noAnswer();
    case BootloaderReply::Outcome::Ack: break;
    }
    return UsbControlReply::ack(std::move(reply.data));
}

UsbDeviceDescription BootloaderUsbDevice::describe(std::uint16_t vendorId, std::uint16_t productId,
                                                   std::string product)
{
    UsbDeviceDescription description;
    description.vendorId = vendorId;
    description.productId = productId;
    description.manufacturer = "Lorvenix";
    description.product = std::move(product);
    UsbInterfaceDescription dfu;
    dfu.number = 0;
    dfu.interfaceClass = 0xFE;
    dfu.interfaceSubClass = 0x01;
    dfu.interfaceProtocol = 0x02;
    // DFU functional descriptor: can download and upload, detach time-out
    // 1000 ms, transfer size 2048, DFU 1.1.
    dfu.extraDescriptors = {0x09, 0x21, 0x03, 0xE8, 0x03, 0x00, 0x08, 0x10, 0x01};
    // The list copies dfu, so its fields must all be set before this line.
    description.interfaces = {dfu};
    return description;
}

UsbDeviceDescription BootloaderUsbDevice::unitBootloader(std::string product)
{
    return describe(0x16D0, 0x091A, std::move(product));
}

} // namespace JOX::sim
