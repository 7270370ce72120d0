#pragma once
// The toolkit-free rules of the factory-parameter editors: how a field's text
// becomes a value, which values a field can hold, how a channel's entry list
// is built for sending and how a unit's reply is spread over the fields.
// The editors of the manager program keep only the windows; everything they
// decide about values happens here, so it is tested and fuzzed without wx.
//
// Pure functions: any thread; nothing is kept between calls.

#include <unit/ihw_config_reply.h>
#include <unit/param_list.h>

#include <cstdint>
#include <climits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace JOX {

/// The numbers a field may send, both ends included.
struct ValueRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool contains(std::int64_t value) const { return value >= min && value <= max; }
    bool operator==(const ValueRange&) const = default;
};

/// What the editor of one model knows of its parameters (the same for every
/// channel).
struct FactoryShape {
    std::uint8_t channels = 1;   ///< C, 1 to 16
    std::uint8_t params = 2;     ///< P, 2 to 128
    bool wide = false;           ///< 16-bit values (queries 61, writes 60)
    bool sendChangedOnly = false;
    /// Per parameter: take the value from the unsigned reading of a reply.
    std::vector<bool> unsignedParams;
    /// Per parameter: 0 single; two neighbours with the same non-zero group
    /// form one 16-bit value (low byte first).
    std::vector<std::int32_t> pairGroups;

    /// Sizes both tables to `params` (zeros).
    static FactoryShape make(std::uint8_t channels, std::uint8_t params, bool wide, bool sendChangedOnly);
    bool isUnsigned(std::size_t p) const { return p < unsignedParams.size() && unsignedParams[p]; }
    std::int32_t group(std::size_t p) const { return p < pairGroups.size() ? pairGroups[p] : 0; }
    /// `p` holds the low byte of a pair (its partner p + 1 exists).
    bool startsPair(std::size_t p) const;
    /// `p` holds the high byte of a pair started by p - 1.
    bool endsPair(std::size_t p) const;
    /// What parameter `p` holds by its size and sign, as the unit's reply is
    /// read back: a byte -128..127 (unsigned 0..255); a 16-bit value, or a
    /// pair started by `p`, -32768..32767 (unsigned 0..65535; a pair takes
    /// its sign from its high byte). A number outside it would come back as
    /// another number, so it is never sent.
    ValueRange valueRange(std::size_t p) const;
};

/// Outcome of reading a field's text as a decimal number.
enum class DecimalError { None, Invalid, OutOfRange };

struct DecimalValue {
    DecimalError error = DecimalError::None;
    std::int32_t value = 0;
};

/// The leading decimal integer of `text`: leading white space and one sign
/// accepted, parsing stops at the first non-digit, no digits is `Invalid`,
/// a number outside the signed 32-bit range is `OutOfRange`. Bounded: reads
/// the text once.
DecimalValue parseDecimal(std::string_view text);

/// The conversion error text the log names ("invalid stoi argument",
/// "stoi argument out of range"); empty for `None`.
const char* decimalErrorText(DecimalError error);

/// One field of a channel as the editor sees it.
struct FieldState {
    bool enabled = false;     ///< takes part (itself and its parents enabled)
    std::string text;         ///< the field's text
    std::string remembered;   ///< the text last read from the unit
    /// The numbers the page lets this field send, within what its parameter
    /// holds (a page narrows it where the unit takes less than its size);
    /// outside them the text is refused.
    std::int64_t min = INT64_MIN;
    std::int64_t max = INT64_MAX;
};

/// Why a field's text cannot be sent.
enum class FieldRefusal {
    NotANumber,   ///< no digits (empty, "-", letters)
    OutsideRange, ///< a number the field cannot take (also one past 32 bits)
};

struct RefusedField {
    std::uint8_t param = 0;
    FieldRefusal why = FieldRefusal::NotANumber;
    /// The conversion's verdict: Invalid for NotANumber, OutOfRange for a
    /// number past 32 bits, None for a number outside `allowed`.
    DecimalError error = DecimalError::None;
    std::string text;   ///< what the field held
    ValueRange allowed; ///< what it may send
};

/// The reason a user reads beside a refused field, e.g. "300 is outside
/// -128 to 127" or "\"-\" is not a number".
std::string refusalReason(const RefusedField& refused);

/// The entries of one channel's write: `narrow` for 8-bit models, `wide` for
/// 16-bit ones (only one is filled).
struct ChannelEntries {
    std::vector<NarrowParam> narrow;
    std::vector<WideParam> wide;
    std::vector<RefusedField> refused;
    /// Parameters left out because their text equals the remembered one
    /// (only with `sendChangedOnly`).
    std::vector<std::uint8_t> unchanged;
    /// Unedited fields left out because they hold no value to send back (a
    /// parameter the unit did not report).
    std::vector<std::uint8_t> unreported;
    /// Parameters sent as edited values (only with `sendChangedOnly`), with
    /// the parsed number.
    std::vector<std::pair<std::uint8_t, std::int32_t>> changed;
    bool empty() const { return narrow.empty() && wide.empty(); }
};

/// The channel differs from what was read: the first enabled field whose
/// text is not the remembered one (its index), or none.
std::optional<std::uint8_t> firstModifiedField(std::span<const FieldState> fields);

/// Builds the entry list of one channel from its P fields: disabled fields
/// and the high half of a pair are skipped; with `sendChangedOnly` unchanged
/// fields too. An edited text that is no number, or a number outside what
/// the parameter holds (`valueRange`) or outside the field's own min..max,
/// is refused (listed, left out; a caller sends nothing of an apply that has
/// refused fields). An unedited field goes back as read, or is left out
/// (`unreported`) when it holds no number. A pair sends {p, low byte} and
/// {p + 1, high byte}; an 8-bit field its byte; a 16-bit field the value as
/// i16.
ChannelEntries buildChannelEntries(const FactoryShape& shape, std::span<const FieldState> fields);

/// One field value found in a reply.
struct FieldValue {
    std::uint8_t param = 0;
    std::int32_t value = 0;
};

/// Spreads a reply over the fields of one channel: entries for parameters at
/// or above P are ignored; a value comes from the unsigned or the signed
/// reading by its parameter's flag; the start p of a pair takes its high
/// byte from the reply's entry of parameter p + 1 (in any position), and is
/// left out when there is none; the entry of p + 1 also stands for itself.
/// `enabled(p)` tells whether the field of p takes part; the result lists
/// the values to show in reply order.
template <class Enabled>
std::vector<FieldValue> walkReply(const IHWConfigReply& reply, const FactoryShape& shape, Enabled&& enabled);

/// The same walk over plain entry arrays (the reply's two readings).
std::vector<FieldValue> walkEntries(std::span<const HWConfigParam> unsignedList,
                                    std::span<const HWConfigParam> signedList, bool sixteenBit,
                                    const FactoryShape& shape, const std::vector<bool>& enabled);

/// The value a bulk parameter report (type 59) carries for `parameter`: its
/// third byte, when the data holds at least three bytes and the first names
/// `parameter`; none otherwise.
std::optional<std::uint8_t> bulkReportValue(const std::uint8_t* data, std::size_t count, std::uint8_t parameter);

/// Decimal text of a value ('-' for negatives, no leading zeros).
std::string decimalText(std::int32_t value);

template <class Enabled>
std::vector<FieldValue> walkReply(const IHWConfigReply& reply, const FactoryShape& shape, Enabled&& enabled)
{
    std::uint8_t unsignedCount = 0;
    std::uint8_t signedCount = 0;
    const HWConfigParam* u = reply.getParams(unsignedCount);
    const HWConfigParam* s = reply.getSignedParams(signedCount);
    std::vector<bool> on(shape.params);
    for (std::size_t p = 0; p < on.size(); ++p)
        on[p] = enabled(static_cast<std::uint8_t>(p));
    return walkEntries({u, u != nullptr ? unsignedCount : std::size_t{0}},
                       {s, s != nullptr ? signedCount : std::size_t{0}}, reply.isSigned() != 0, shape, on);
}

} // namespace JOX
