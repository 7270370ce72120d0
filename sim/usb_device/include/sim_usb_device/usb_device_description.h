#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace JOX::sim {

/// One endpoint of an interface setting.
struct UsbEndpointDescription {
    std::uint8_t address = 0x81;     ///< bit 7 set for IN
    std::uint8_t attributes = 0x02;  ///< transfer type (2 = bulk)
    std::uint16_t maxPacketSize = 64;
    std::uint8_t interval = 0;
};

/// One interface setting (interface number + alternate setting).
struct UsbInterfaceDescription {
    std::uint8_t number = 0;
    std::uint8_t altSetting = 0;
    std::uint8_t interfaceClass = 0xFF;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::vector<UsbEndpointDescription> endpoints;
    /// Class-specific descriptors written right after the interface
    /// descriptor (for example a DFU functional descriptor), verbatim.
    std::vector<std::uint8_t> extraDescriptors;
};

/// What an emulated device shows on the bus: its descriptors, strings and
/// place on the bus. Only one configuration (value 1) is emulated.
struct UsbDeviceDescription {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0x0100;
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    std::uint8_t maxPacketSize0 = 64;

    /// String descriptors; an empty text gives string index 0 (no string).
    std::string manufacturer;
    std::string product;
    std::string serialNumber;

    /// Interface settings of configuration 1, in descriptor order.
    std::vector<UsbInterfaceDescription> interfaces{UsbInterfaceDescription{}};
    /// False: the device reports no configuration at all (bNumConfigurations 0).
    bool hasConfiguration = true;

    std::uint8_t busNumber = 1;
    /// Device address on the bus (1..127); 0 lets the testbed pick the next free one.
    std::uint8_t address = 0;
    /// Port on the root hub; 0 uses the address.
    std::uint8_t port = 0;
    /// Link speed in Mbit/s as sysfs writes it ("1.5", "12", "480", "5000").
    std::string speed = "12";

    /// The 18-byte device descriptor.
    std::vector<std::uint8_t> deviceDescriptor() const;
    /// The configuration descriptor with its interfaces and endpoints (empty
    /// when `hasConfiguration` is false).
    std::vector<std::uint8_t> configurationDescriptor() const;
    /// String descriptor `index` (0: the language list, English US), or an
    /// empty vector when the device has no such string.
    std::vector<std::uint8_t> stringDescriptor(std::uint8_t index) const;

    static constexpr std::uint8_t ManufacturerIndex = 1;
    static constexpr std::uint8_t ProductIndex = 2;
    static constexpr std::uint8_t SerialNumberIndex = 3;
};

} // namespace JOX::sim
