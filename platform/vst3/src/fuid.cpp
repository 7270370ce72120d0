/*
 * Stores a 16-byte interface or class id and converts it between four 32-bit words, raw TUID bytes
 * and 32 hexadecimal digits. The text form follows the byte order in data_, so toString and
 * fromString undo each other.
 */
#include <vst3/kit/fuid.h>

#include <cstring>

namespace Steinberg {

namespace {

// Returns 0 to 15 for a digit in either case and -1 for other characters, which lets fromString
// detect bad input with a sign check.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

FUID::FUID()
{
    std::memset(data_, 0, sizeof(data_));
}

FUID::FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
    const InterfaceId id = makeInterfaceId(l1, l2, l3, l4);
    std::memcpy(data_, id.bytes, sizeof(data_));
}

FUID::FUID(const TUID uid)
{
    std::memcpy(data_, uid, sizeof(data_));
}

bool FUID::fromString(const char8* text)
{
    if (text == nullptr || std::strlen(text) != 32)
        return false;
    // Digits are decoded into a local array first, so a bad character halfway through leaves the
    // old id intact.
    TUID bytes;
    for (int i = 0; i < 16; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make one byte: "3F" gives 3 * 16 + 15 = 63.
        bytes[i] = static_cast<int8>(high * 16 + low);
    }
    std::memcpy(data_, bytes, sizeof(data_));
    return true;
}

std::string FUID::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (int8 b : data_) {
        // Without the unsigned cast, a byte of 0x80 or more would be negative, and the shift would
        // give a negative index into digits.
        const auto u = static_cast<uint8>(b);
        text += digits[u >> 4];
        text += digits[u & 0xF];
    }
    return text;
}

// The all-zero id, which the default constructor makes, counts as invalid.
bool FUID::isValid() const
{
    for (int8 b : data_)
        if (b != 0)
            return true;
    return false;
}

void FUID::toTUID(TUID out) const
{
    std::memcpy(out, data_, sizeof(data_));
}

bool operator==(const FUID& a, const FUID& b)
{
    return std::memcmp(a.data_, b.data_, sizeof(a.data_)) == 0;
}

} // namespace Steinberg
