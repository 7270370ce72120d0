/*
 * Converts between UTF-8 and UTF-16 and copies text into fixed-size fields. Malformed input never
 * makes a conversion fail: the bad byte or lone surrogate becomes U+FFFD and decoding goes on
 * behind it. view() measures a bounded buffer, and the two copy functions truncate and terminate
 * what they write.
 */
#include <vst3/kit/string_convert.h>

#include <algorithm>
#include <cstring>

namespace Steinberg::Vst::StringConvert {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t cp)
{
    // Code points above 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600, whose
    // upper bits 0x3D and lower ten bits 0x200 give 0xD83D 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Four, six and six bits: 0x20AC becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string convert(std::string_view utf8)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is invalid: a lead with two continuation bytes
        // needs i + 2 to be a valid index.
        bool valid = i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        // The smallest value each length may encode, indexed by extra, which rejects overlong
        // forms. 0xC0 0x80 decodes to 0, below 0x80, so it is refused; only the lead byte is
        // skipped, and the stray 0x80 then yields a second replacement.
        const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string convert(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate counts only with a low one right behind it; the pair is read as one
        // code point and the extra ++i skips its second half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string_view view(const TChar* text, std::size_t maxChars)
{
    if (text == nullptr)
        return {};
    std::size_t length = 0;
    // The length test comes first, so an unterminated buffer is not read past maxChars.
    while (length < maxChars && text[length] != 0)
        ++length;
    return {text, length};
}

void copy(std::u16string_view text, TChar* dest, std::size_t destChars)
{
    if (dest == nullptr || destChars == 0)
        return;
    const std::size_t count = std::min(text.size(), destChars - 1);
    std::copy_n(text.data(), count, dest);
    dest[count] = 0;
}

void copyFixed(std::string_view text, char8* dest, std::size_t destSize)
{
    if (dest == nullptr || destSize == 0)
        return;
    // Clearing the whole field supplies the terminator and leaves no old bytes behind it: 5
    // characters in a field of 8 are followed by three zeros.
    std::memset(dest, 0, destSize);
    std::memcpy(dest, text.data(), std::min(text.size(), destSize - 1));
}

} // namespace Steinberg::Vst::StringConvert
