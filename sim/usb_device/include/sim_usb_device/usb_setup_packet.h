#pragma once

#include <cstdint>
#include <span>

namespace JOX::sim {

/// The 8-byte setup stage of a USB control transfer, decoded.
struct UsbSetupPacket {
    std::uint8_t requestType = 0; ///< bmRequestType: direction, type, recipient
    std::uint8_t request = 0;     ///< bRequest
    std::uint16_t value = 0;      ///< wValue
    std::uint16_t index = 0;      ///< wIndex (interface or endpoint for those recipients)
    std::uint16_t length = 0;     ///< wLength: bytes of the data stage

    static constexpr std::uint8_t DirectionIn = 0x80;
    static constexpr std::uint8_t TypeMask = 0x60;
    static constexpr std::uint8_t TypeStandard = 0x00;
    static constexpr std::uint8_t TypeClass = 0x20;
    static constexpr std::uint8_t TypeVendor = 0x40;
    static constexpr std::uint8_t RecipientMask = 0x1F;
    static constexpr std::uint8_t RecipientDevice = 0x00;
    static constexpr std::uint8_t RecipientInterface = 0x01;
    static constexpr std::uint8_t RecipientEndpoint = 0x02;

    /// True for a device-to-host (IN) data stage.
    bool isIn() const { return (requestType & DirectionIn) != 0; }
    std::uint8_t type() const { return requestType & TypeMask; }
    std::uint8_t recipient() const { return requestType & RecipientMask; }

    /// Decodes the little-endian wire form; `bytes` must hold at least 8 bytes.
    static UsbSetupPacket fromBytes(std::span<const std::uint8_t> bytes)
    {
        UsbSetupPacket setup;
        setup.requestType = bytes[0];
        setup.request = bytes[1];
        setup.value = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
        setup.index = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
        setup.length = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
        return setup;
    }
};

} // namespace JOX::sim
