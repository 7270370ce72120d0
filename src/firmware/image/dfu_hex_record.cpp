/*
 * Turns one Intel HEX record into its text line. The extended-address helper fills a record and
 * passes it through the same formatter, so both kinds of line share the limits and checksum, and
 * each call replaces what the output string held.
 */
#include "image/dfu_hex_record_p.h"

#include "log_p.h"

namespace JOX {

namespace {
constexpr char hexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, std::uint8_t value)
{
    out.push_back(hexDigits[value >> 4]);
    out.push_back(hexDigits[value & 0x0F]);
}
} // namespace

std::uint8_t DFUHexRecord::computeChecksum() const
{
    unsigned sum = length + type + (address >> 8) + (address & 0xFF);
    for (unsigned i = 0; i < length; ++i)
        sum += data[i];
    // The cast wraps a zero sum to 0. Example: length 2, type 4, address 0, data 08 00 sum to
    // 0x0E, giving 0xF2.
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

bool DFUHexRecord::formatLine(std::string& out)
{
    out.clear();
    if (type > DFUHexRecordType::StartLinearAddress) {
        JOX_LOG(LogLevel::Error, "UNKNOWN TYPE: " << static_cast<int>(type));
        return false;
    }
    if (length > MaxLineData) {
        JOX_LOG(LogLevel::Error, "TOO MANY COLUMNS IN A ROW: " << static_cast<int>(length));
        return false;
    }
    // Succeeds without a line, so an end-of-file record can't be written this way; `EndOfFileLine`
    // serves for that.
    if (length == 0)
        return true;
    checksum = computeChecksum();
    // 11 is the colon, eight header digits and two checksum digits.
    out.reserve(11 + 2 * length);
    out.push_back(':');
    appendHexByte(out, length);
    appendHexByte(out, static_cast<std::uint8_t>(address >> 8));
    appendHexByte(out, static_cast<std::uint8_t>(address));
    appendHexByte(out, type);
    for (unsigned i = 0; i < length; ++i)
        appendHexByte(out, data[i]);
    appendHexByte(out, checksum);
    return true;
}

bool DFUHexRecord::formatExtendedLinearAddress(std::uint32_t address, std::string& out)
{
    out.clear();
    if ((address & 0xFFFF) != 0) {
        JOX_LOG(LogLevel::Error, "OFFSET ERROR: " << address);
        return false;
    }
    DFUHexRecord record;
    record.length = 2;
    record.type = DFUHexRecordType::ExtendedLinearAddress;
    record.address = 0;
    // High byte first: 0x08010000 gives data 08 01.
    record.data[0] = static_cast<std::uint8_t>(address >> 24);
    record.data[1] = static_cast<std::uint8_t>(address >> 16);
    return record.formatLine(out);
}

} // namespace JOX
