#pragma once

#include <sim_usb_device/usb_device_description.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace JOX::sim {

class UsbDeviceModel;

/// One device on the emulated bus, owned by its `UsbTestbed`. It answers the
/// host's usbfs requests: control transfers go to its `UsbDeviceModel`,
/// interface claims are tracked per open handle like the kernel does (a claim
/// held through another handle fails with EBUSY; closing a handle drops its
/// claims), and after `UsbTestbed::unplug` every request fails with ENODEV.
///
/// Threads: the accessors may be called from any thread; the request handling
/// runs on the testbed's ioctl thread.
class EmulatedUsbDevice {
public:
    /// What the host has done with the device so far.
    struct Activity {
        std::size_t opens = 0;            ///< handles opened (usbfs clients connected)
        std::size_t closes = 0;           ///< handles closed
        std::size_t claims = 0;           ///< successful interface claims
        std::size_t failedClaims = 0;     ///< claims refused
        std::size_t releases = 0;         ///< successful interface releases
        std::size_t altSettingRequests = 0; ///< SETINTERFACE requests, accepted or not
        std::size_t controlTransfers = 0; ///< control transfers submitted
        std::set<unsigned> claimedInterfaces; ///< interfaces held right now, by any handle
    };

    ~EmulatedUsbDevice();
    EmulatedUsbDevice(const EmulatedUsbDevice&) = delete;
    EmulatedUsbDevice& operator=(const EmulatedUsbDevice&) = delete;

    const UsbDeviceDescription& description() const;
    /// The sysfs path of the device ("/sys/devices/usb1/1-2").
    const std::string& sysfsPath() const;
    /// The usbfs node ("/dev/bus/usb/001/002").
    const std::string& deviceNode() const;
    bool isPlugged() const;
    Activity activity() const;

    class Impl;

private:
    friend class UsbTestbed;
    explicit EmulatedUsbDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace JOX::sim
