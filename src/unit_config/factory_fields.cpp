/*
 * Translates between parameter fields holding text and the entries exchanged with a unit. On the
 * way out, buildChannelEntries parses and range-checks enabled fields and sorts them into values
 * to send and lists of fields left out; on the way in, walkEntries turns a reply's entries into
 * field values. Both rely on FactoryShape, which knows whether values are 16 bits wide, which
 * parameters are unsigned and which neighbours form a pair of low and high byte.
 */
#include <unit_config/factory_fields.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace JOX {

// Starts with every parameter signed and in group 0, which means unpaired.
FactoryShape FactoryShape::make(std::uint8_t channels, std::uint8_t params, bool wide, bool sendChangedOnly)
{
    FactoryShape shape;
    shape.channels = channels;
    shape.params = params;
    shape.wide = wide;
    shape.sendChangedOnly = sendChangedOnly;
    shape.unsignedParams.assign(params, false);
    shape.pairGroups.assign(params, 0);
    return shape;
}

// Neighbours with the same non-zero group form a pair, low half first. With groups {0, 1, 1, 0}
// parameter 1 starts the pair and 2 ends it; in a longer run only the first one counts as a start.
bool FactoryShape::startsPair(std::size_t p) const
{
    return group(p) != 0 && p + 1 < params && group(p + 1) == group(p) && !endsPair(p);
}

bool FactoryShape::endsPair(std::size_t p) const
{
    return p > 0 && p < params && group(p) != 0 && group(p - 1) == group(p);
}

// Accepts leading blanks and one sign and stops at the first non-digit, as std::stoi does, so "
// -12ab" gives -12. Errors come back in the result instead of being thrown.
DecimalValue parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        // After an overflow the remaining digits are still consumed, but the 64-bit magnitude no
        // longer grows and cannot wrap.
        if (!overflow)
            magnitude = magnitude * 10 + (text[i] - '0');
        // Past 2^31 the value is out of range whatever follows; stop growing.
        if (magnitude > std::int64_t{1} << 31)
            overflow = true;
    }
    if (i == firstDigit)
        return {DecimalError::Invalid, 0};
    // A magnitude of exactly 2^31 has not set overflow: with a minus it is the smallest int32 and
    // passes, without one it fails the upper test below.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (overflow || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return {DecimalError::OutOfRange, 0};
    return {DecimalError::None, static_cast<std::int32_t>(value)};
}

const char* decimalErrorText(DecimalError error)
{
    switch (error) {
    case DecimalError::Invalid:
        return "invalid stoi argument";
    case DecimalError::OutOfRange:
        return "stoi argument out of range";
    case DecimalError::None:
        break;
    }
    return "";
}

ValueRange FactoryShape::valueRange(std::size_t p) const
{
    // A narrow pair takes its signedness from the high half, p + 1, since that byte carries the
    // sign bit. A signed pair allows -32768 to 32767, a single unsigned byte only 0 to 255.
    const bool pair = !wide && startsPair(p);
    const bool isUnsignedValue = pair ? isUnsigned(p + 1) : isUnsigned(p);
    if (wide || pair)
        return isUnsignedValue ? ValueRange{0, 65535} : ValueRange{-32768, 32767};
    return isUnsignedValue ? ValueRange{0, 255} : ValueRange{-128, 127};
}

// An empty field reads "no value" and other bad text is quoted; a range refusal reads like "300 is
// outside 0 to 255".
std::string refusalReason(const RefusedField& refused)
{
    if (refused.why == FieldRefusal::NotANumber)
        return refused.text.empty() ? "no value" : "\"" + refused.text + "\" is not a number";
    return refused.text + " is outside " + std::to_string(refused.allowed.min) + " to " +
           std::to_string(refused.allowed.max);
}

// Compares text, not numbers, so "01" counts as a change from "1".
std::optional<std::uint8_t> firstModifiedField(std::span<const FieldState> fields)
{
    for (std::size_t p = 0; p < fields.size(); ++p)
        if (fields[p].enabled && fields[p].text != fields[p].remembered)
            return static_cast<std::uint8_t>(p);
    return std::nullopt;
}

namespace {

// Wide shapes keep the 16 bits as they are, so 65535 goes out as -1. In a narrow pair 300 (0x012C)
// becomes 44 for p and 1 for p + 1, and -2 becomes 254 and 255.
void appendValue(const FactoryShape& shape, std::uint8_t p, std::int32_t v, ChannelEntries& out)
{
    if (shape.wide) {
        out.wide.push_back({p, static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF))});
        return;
    }
    out.narrow.push_back({p, static_cast<std::uint8_t>(v & 0xFF)});
    if (shape.startsPair(p))
        out.narrow.push_back({static_cast<std::uint8_t>(p + 1), static_cast<std::uint8_t>((v >> 8) & 0xFF)});
}

/// What the field may send: its parameter's range, narrowed by the field's own.
ValueRange allowedFor(const FactoryShape& shape, std::size_t p, const FieldState& field)
{
    ValueRange range = shape.valueRange(p);
    // The result is the overlap of both ranges: a parameter's 0 to 255 and a field's 10 to 300
    // give 10 to 255.
    range.min = static_cast<std::int32_t>(std::max<std::int64_t>(range.min, field.min));
    range.max = static_cast<std::int32_t>(std::min<std::int64_t>(range.max, field.max));
    return range;
}

} // namespace

ChannelEntries buildChannelEntries(const FactoryShape& shape, std::span<const FieldState> fields)
{
    ChannelEntries out;
    const std::size_t count = std::min<std::size_t>(fields.size(), shape.params);
    for (std::size_t i = 0; i < count; ++i) {
        const auto p = static_cast<std::uint8_t>(i);
        const FieldState& field = fields[i];
        if (!field.enabled)
            continue;
        // Stands before the pair test, so an unedited high half is listed as unchanged too.
        if (shape.sendChangedOnly && field.text == field.remembered) {
            out.unchanged.push_back(p);
            continue;
        }
        // The high half of a pair travels with its low half.
        if (!shape.wide && shape.endsPair(p))
            continue;
        const DecimalValue parsed = parseDecimal(field.text);
        // True here only when sendChangedOnly is off. The value is held against the parameter's
        // range alone; the field's own limits apply to edits.
        if (field.text == field.remembered) {
            // Unedited: it goes back as the unit holds it; a value the unit
            // did not report is left out rather than refused.
            if (parsed.error != DecimalError::None || !shape.valueRange(p).contains(parsed.value))
                out.unreported.push_back(p);
            else
                appendValue(shape, p, parsed.value, out);
            continue;
        }
        const ValueRange allowed = allowedFor(shape, p, field);
        if (parsed.error == DecimalError::Invalid) {
            out.refused.push_back({p, FieldRefusal::NotANumber, parsed.error, field.text, allowed});
            continue;
        }
        if (parsed.error == DecimalError::OutOfRange || !allowed.contains(parsed.value)) {
            out.refused.push_back({p, FieldRefusal::OutsideRange, parsed.error, field.text, allowed});
            continue;
        }
        appendValue(shape, p, parsed.value, out);
        // Keeps the whole number, such as 300, even where it was split into two narrow entries.
        if (shape.sendChangedOnly)
            out.changed.emplace_back(p, parsed.value);
    }
    return out;
}

namespace {

// A 16-bit -1 read as unsigned becomes 65535, through the cast to uint16; an 8-bit entry is
// widened as it stands.
std::int32_t readingOf(const HWConfigParam& unsignedEntry, const HWConfigParam& signedEntry, bool sixteenBit,
                       bool takeUnsigned)
{
    if (!takeUnsigned)
        return signedEntry.value;
    // A 16-bit reply carries the same i16 in both readings.
    return sixteenBit ? static_cast<std::int32_t>(static_cast<std::uint16_t>(unsignedEntry.value))
                      : static_cast<std::int32_t>(unsignedEntry.value);
}

} // namespace

// The two lists must run in parallel, entry k of both describing the same parameter, because the
// id is taken from the signed list only. Entries beyond the shorter list are ignored.
std::vector<FieldValue> walkEntries(std::span<const HWConfigParam> unsignedList,
                                    std::span<const HWConfigParam> signedList, bool sixteenBit,
                                    const FactoryShape& shape, const std::vector<bool>& enabled)
{
    std::vector<FieldValue> out;
    const std::size_t count = std::min(unsignedList.size(), signedList.size());
    auto isEnabled = [&](std::size_t p) { return p < enabled.size() && enabled[p]; };
    auto valueAt = [&](std::size_t k) {
        const std::uint8_t p = signedList[k].id;
        return readingOf(unsignedList[k], signedList[k], sixteenBit, shape.isUnsigned(p));
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t p = signedList[k].id;
        if (p >= shape.params || !isEnabled(p))
            continue;
        const std::int32_t v = valueAt(k);
        // The high half keeps its sign and the low one is masked: high 1 and low 44 give 300, high
        // -1 and low -2 give -256 + 254 = -2. If no entry names p + 1, nothing is reported for p.
        if (!shape.wide && shape.startsPair(p)) {
            // The high byte is the entry that names p + 1, wherever it is.
            for (std::size_t j = 0; j < count; ++j) {
                if (signedList[j].id == p + 1) {
                    out.push_back({p, valueAt(j) * 256 + (v & 0xFF)});
                    break;
                }
            }
            continue;
        }
        // The high half of a pair also lands here when it is enabled itself, with just its own
        // byte.
        out.push_back({p, v});
    }
    return out;
}

// Byte 0 must name the parameter and byte 2 holds the value, so at least three bytes are needed;
// byte 1 is not looked at.
std::optional<std::uint8_t> bulkReportValue(const std::uint8_t* data, std::size_t count, std::uint8_t parameter)
{
    if (data == nullptr || count < 3 || data[0] != parameter)
        return std::nullopt;
    return data[2];
}

std::string decimalText(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace JOX
