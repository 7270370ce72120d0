#pragma once

#include <sim_usb_device/usb_control_reply.h>
#include <sim_usb_device/usb_setup_packet.h>

#include <cstdint>
#include <span>

namespace JOX::sim {

/// The behaviour of one emulated USB device: what it answers on endpoint 0
/// and whether it accepts interface requests.
///
/// Threads: every call comes on the testbed's ioctl thread (never the test's
/// thread), one call at a time per device. A model that the test inspects
/// while the device runs guards its own state. A model must not call libusb
/// or the testbed from these calls.
class UsbDeviceModel {
public:
    virtual ~UsbDeviceModel() = default;

    /// One control transfer. `dataOut` holds the OUT data stage (empty for IN
    /// requests and for OUT requests without data). Return
    /// `UsbControlReply::unhandled()` to let the testbed answer standard
    /// requests (string, device and configuration descriptors, GET_STATUS);
    /// anything it does not know is stalled.
    virtual UsbControlReply controlTransfer(const UsbSetupPacket& setup,
                                            std::span<const std::uint8_t> dataOut) = 0;

    /// Interface requests of the host. Return 0 to accept, or a positive errno
    /// value (EBUSY, EINVAL, EIO, ENODEV...) that the request fails with; the
    /// testbed has already checked that the interface exists and, for a claim,
    /// that no other open handle holds it.
    virtual int claimInterface(unsigned interfaceNumber)
    {
        (void)interfaceNumber;
        return 0;
    }
    virtual int releaseInterface(unsigned interfaceNumber)
    {
        (void)interfaceNumber;
        return 0;
    }
    virtual int setAlternateSetting(unsigned interfaceNumber, unsigned altSetting)
    {
        (void)interfaceNumber;
        (void)altSetting;
        return 0;
    }
};

/// A model that leaves every control transfer to the testbed and accepts
/// every interface request: a plain device that only has descriptors.
class PassiveUsbDeviceModel : public UsbDeviceModel {
public:
    UsbControlReply controlTransfer(const UsbSetupPacket&, std::span<const std::uint8_t>) override
    {
        return UsbControlReply::unhandled();
    }
};

} // namespace JOX::sim
