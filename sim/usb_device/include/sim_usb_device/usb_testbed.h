#pragma once

#include <sim_usb_device/emulated_usb_device.h>
#include <sim_usb_device/usb_device_description.h>

#include <memory>
#include <vector>

namespace JOX::sim {

class UsbDeviceModel;

/// An emulated USB bus that the real libusb sees: a umockdev test bed with
/// one sysfs record and one usbfs node per added device.
///
/// The process must run under umockdev's preload (umockdev-wrapper, or
/// add_project_test(... WITH_UMOCKDEV)); check `inMockEnvironment` first and
/// skip otherwise. Create the test bed before the first libusb_init of the
/// process, so that libusb enumerates the emulated bus; devices added or
/// unplugged later reach a running libusb through hotplug events.
///
/// One test bed per process at a time (a second one throws
/// std::logic_error); later ones reuse the same umockdev root. Close every
/// libusb handle of its devices before destroying it. Threads: construct, add
/// and unplug from one thread, and set no environment variable while a test
/// bed exists (umockdev's thread reads the environment); the devices'
/// requests are served on umockdev's own thread.
class UsbTestbed {
public:
    /// Creates the test bed. Throws std::runtime_error when umockdev fails,
    /// std::logic_error while another test bed exists.
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    /// True when the process runs under umockdev's preload, so that libusb
    /// sees the emulated bus and not the machine's.
    bool inMockEnvironment() const;

    /// Plugs in a device served by `model` (shared with the caller, who may
    /// inspect it). Returns the device, owned by the test bed and valid until
    /// the test bed is destroyed, also after unplugging. Throws
    /// std::invalid_argument for a taken or invalid address and
    /// std::runtime_error when umockdev refuses the record.
    EmulatedUsbDevice& addDevice(const UsbDeviceDescription& description,
                                 std::shared_ptr<UsbDeviceModel> model);

    /// Unplugs a device: pending transfers end with "no device", every further
    /// request on its open handles fails with ENODEV, a "remove" event reaches
    /// libusb and the device leaves sysfs. Its address becomes free again.
    void unplug(EmulatedUsbDevice& device);

    /// Takes the device's usbfs node away while the device stays listed on
    /// the bus, so that opening it fails (libusb reports no device). Handles
    /// already open keep working.
    void removeDeviceNode(EmulatedUsbDevice& device);

    /// The devices added so far, plugged or not, in the order of adding.
    std::vector<EmulatedUsbDevice*> devices() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace JOX::sim
