/*
 * Turns the plain fields of a device description into the byte layout of USB descriptors, rebuilt
 * on each call so that nothing is cached. Multi-byte numbers are written low byte first. The
 * device descriptor announces string indexes that stringDescriptor() answers, so both follow the
 * same rule for empty texts; an empty vector means that the descriptor does not exist.
 */
#include <sim_usb_device/usb_device_description.h>

#include <algorithm>
#include <set>

namespace JOX::sim {

namespace {

// 0x0200 becomes the bytes 00 02.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t stringIndex(const std::string& text, std::uint8_t index)
{
    return text.empty() ? 0 : index;
}

} // namespace

std::vector<std::uint8_t> UsbDeviceDescription::deviceDescriptor() const
{
    // The first byte is the descriptor's length, so the fields pushed below must keep adding up to
    // 18.
    std::vector<std::uint8_t> out{18, 0x01};
    putU16(out, 0x0200);
    out.push_back(deviceClass);
    out.push_back(deviceSubClass);
    out.push_back(deviceProtocol);
    out.push_back(maxPacketSize0);
    putU16(out, vendorId);
    putU16(out, productId);
    putU16(out, bcdDevice);
    out.push_back(stringIndex(manufacturer, ManufacturerIndex));
    out.push_back(stringIndex(product, ProductIndex));
    out.push_back(stringIndex(serialNumber, SerialNumberIndex));
    out.push_back(hasConfiguration ? 1 : 0);
    return out;
}

std::vector<std::uint8_t> UsbDeviceDescription::configurationDescriptor() const
{
    if (!hasConfiguration)
        return {};
    // Alternate settings share an interface number, and the header counts interfaces: settings
    // 0/0, 0/1 and 1/0 give 2, not 3.
    std::set<std::uint8_t> numbers;
    for (const auto& setting : interfaces)
        numbers.insert(setting.number);

    // The two zeros after the type are the total length, filled in at the end. The last bytes mean
    // bus-powered and 100 mA, as USB 2.0 counts current in 2 mA units.
    std::vector<std::uint8_t> out{9, 0x02, 0, 0, static_cast<std::uint8_t>(numbers.size()), 1, 0, 0x80, 50};
    for (const auto& setting : interfaces) {
        out.insert(out.end(), {9, 0x04, setting.number, setting.altSetting,
                               static_cast<std::uint8_t>(setting.endpoints.size()), setting.interfaceClass,
                               setting.interfaceSubClass, setting.interfaceProtocol, 0});
        out.insert(out.end(), setting.extraDescriptors.begin(), setting.extraDescriptors.end());
        for (const auto& endpoint : setting.endpoints) {
            out.insert(out.end(), {7, 0x05, endpoint.address, endpoint.attributes});
            putU16(out, endpoint.maxPacketSize);
            out.push_back(endpoint.interval);
        }
    }
    // The total covers everything that follows the header too: one interface with one endpoint
    // gives 9 + 9 + 7 = 25.
    const auto total = static_cast<std::uint16_t>(out.size());
    out[2] = static_cast<std::uint8_t>(total & 0xFF);
    out[3] = static_cast<std::uint8_t>(total >> 8);
    return out;
}

std::vector<std::uint8_t> UsbDeviceDescription::stringDescriptor(std::uint8_t index) const
{
    if (index == 0)
        return {4, 0x03, 0x09, 0x04};
    const std::string* text = nullptr;
    if (index == ManufacturerIndex)
        text = &manufacturer;
    else if (index == ProductIndex)
        text = &product;
    else if (index == SerialNumberIndex)
        text = &serialNumber;
    if (text == nullptr || text->empty())
        return {};
    // bLength is one byte: at most 126 UTF-16 units fit. Texts are ASCII here.
    const std::size_t units = std::min<std::size_t>(text->size(), 126);
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * units), 0x03};
    for (std::size_t i = 0; i < units; ++i) {
        // Each ASCII character becomes one little-endian UTF-16 unit: "AB" yields 06 03 41 00 42
        // 00.
        out.push_back(static_cast<std::uint8_t>((*text)[i]));
        out.push_back(0);
    }
    return out;
}

} // namespace JOX::sim
