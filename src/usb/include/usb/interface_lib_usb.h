#pragma once

#include <unit/shared_storage.h>

#include <cstdint>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace JOX {

class ContextLibUSB;

/// One opened USB device with one claimed interface, as handed out by
/// `InterfaceLibUSBFactory`. The caller talks to the device with its own
/// control transfers (libusb_control_transfer) on `getHandle`, then calls
/// `stop` once and deletes the object.
///
/// While open the object holds: the libusb handle, one reference of the
/// shared context (`ContextLibUSB`) and its key in the in-use registry
/// (`SharedStorage<std::string>`), so that this process does not open the
/// same device interface twice. Devices with the same IDs are told apart by
/// their bus address only.
///
/// Threads: no locks of its own; one thread at a time uses an object.
class InterfaceLibUSB : public SharedStorage<std::string> {
public:
    /// A closed interface drawing on `context` (the process-wide one by default).
    explicit InterfaceLibUSB(ContextLibUSB& context);
    InterfaceLibUSB();
    /// A still open interface is stopped here (logged as an error): the
    /// owner should have called `stop`.
    ~InterfaceLibUSB() override;
    InterfaceLibUSB(const InterfaceLibUSB&) = delete;
    InterfaceLibUSB& operator=(const InterfaceLibUSB&) = delete;

    /// Product size parameters: 0 until the product name was read.
    virtual std::uint32_t parameterA() const { return parameterA_; }
    virtual std::uint32_t parameterB() const { return parameterB_; }
    virtual std::uint32_t parameterC() const { return parameterC_; }

    /// Opens `device` (not owned; the caller's device list keeps it alive for
    /// the call), checks its product name against `productNames` (each a
    /// stem the name must begin with; an empty list accepts any device),
    /// claims `interfaceNumber` or, when that fails, the next one, selects
    /// `altSetting` when non-zero, registers the key and reads the product
    /// name. Blocks for at least 50 ms on success. False (with everything
    /// given back) when the device is already open in this process or any
    /// step fails. Called once, on a fresh object.
    [[nodiscard]] bool initialize(std::uint32_t vendorId, std::uint32_t productId, std::int32_t interfaceNumber,
                                  std::int32_t altSetting, std::vector<std::string> productNames,
                                  libusb_device* device);

    /// Releases the interface, closes the handle, gives the context reference
    /// back and removes the registry key. False when the release failed
    /// (for example the device was unplugged): the failure is logged and
    /// reported, but the handle is closed and everything given back all the
    /// same. Nothing to do (true) on a closed object.
    [[nodiscard]] bool stop();

    /// The open handle (owned by this object; valid until `stop`), or null
    /// with an error logged before `initialize` succeeded and after `stop`.
    libusb_device_handle* getHandle();

    /// The device's product string; empty until read or when unreadable.
    const std::string& productName() const { return productName_; }
    /// The interface actually claimed (one above the requested one after the fallback).
    std::int32_t interfaceNumber() const { return interfaceNumber_; }
    std::int32_t altSetting() const { return altSetting_; }
    std::uint32_t vendorId() const { return vendorId_; }
    std::uint32_t productId() const { return productId_; }
    /// Bus address of the device.
    std::uint8_t address() const { return address_; }

    /// The registry key: vendor ID, product ID, interface, alternate setting
    /// and address in decimal, each followed by '/' ("5840/2330/0/0/7/").
    std::string storageKey() const;

private:
    bool printDeviceInfo(libusb_device* device);
    bool matchProductName(const std::vector<std::string>& names, libusb_device* device,
                          libusb_device_handle* handle);
    void readProductName(libusb_device* device, libusb_device_handle* handle);
    void giveContextBack();
    /// Opens `device` and checks it is one of `productNames` (any when
    /// empty); nullptr when not, with the handle closed and the context
    /// given back.
    libusb_device_handle* openMatching(libusb_device* device, const std::vector<std::string>& productNames);
    /// Claims interfaceNumber_, else the one after it (interfaceNumber_ then
    /// names the claimed one); false when neither, with `handle` closed, the
    /// context given back and interfaceNumber_ as it was.
    bool claimInterface(libusb_device_handle* handle);

    std::uint32_t parameterA_ = 0;
    std::uint32_t parameterB_ = 0;
    std::uint32_t parameterC_ = 0;
    libusb_device_handle* handle_ = nullptr;
    libusb_context* context_ = nullptr;
    std::int32_t interfaceNumber_ = 0;
    std::int32_t altSetting_ = 0;
    std::uint32_t vendorId_ = 0;
    std::uint32_t productId_ = 0;
    std::uint8_t address_ = 0;
    std::string productName_;
    bool registered_ = false; ///< this object entered its key
    ContextLibUSB& contextService_;
};

} // namespace JOX
