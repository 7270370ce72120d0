#pragma once

#include <usb/interface_lib_usb.h>
#include <usb/usb_device_id.h>

#include <memory>
#include <string>
#include <vector>

struct libusb_context;

namespace JOX {

class ContextLibUSB;

/// Finds the maker's devices on the bus and opens them.
///
/// Calling order: `initialize`; `create` any number of times; per returned
/// interface `getHandle` and the transfers, then `stop`; `destroy`. The
/// factory holds one reference of the shared USB context from `initialize`
/// to `destroy` (or its destructor).
///
/// Threads: no locks of its own; one thread at a time (the firmware
/// upgrade's worker).
class InterfaceLibUSBFactory {
public:
    /// A factory drawing on `context` (the process-wide one by default).
    explicit InterfaceLibUSBFactory(ContextLibUSB& context);
    InterfaceLibUSBFactory();
    /// Runs `destroy` (logged as an error) when it was not called.
    ~InterfaceLibUSBFactory();
    InterfaceLibUSBFactory(const InterfaceLibUSBFactory&) = delete;
    InterfaceLibUSBFactory& operator=(const InterfaceLibUSBFactory&) = delete;

    /// Takes a reference of the shared context (none when it cannot start:
    /// `create` then finds nothing).
    void initialize();
    /// Gives the reference back.
    void destroy();

    /// Opens every listed device on the bus whose product name begins with
    /// one of `productNames` (an empty list accepts any name), one interface
    /// per matching search entry, in the order libusb lists the devices.
    /// Devices already open in this process and devices that fail any step
    /// are skipped. Blocks about 50 ms per opened device. The caller owns
    /// the results; each is open and claimed.
    std::vector<std::unique_ptr<InterfaceLibUSB>> create(const std::vector<UsbDeviceId>& ids,
                                                         std::vector<std::string> productNames);
    /// The same over `builtInDevices`.
    std::vector<std::unique_ptr<InterfaceLibUSB>> create(std::vector<std::string> productNames);

    /// The maker's devices: 0x16D0:0x091A and 0x37EE:0x0001, interface 0,
    /// default alternate setting.
    static const std::vector<UsbDeviceId>& builtInDevices();

    /// True between `initialize` (with a started context) and `destroy`.
    bool hasContext() const { return context_ != nullptr; }

private:
    libusb_context* context_ = nullptr;
    ContextLibUSB& contextService_;
};

} // namespace JOX
