/*
 * Implements a JSON value with its text writer and reader. Writing walks the value tree
 * recursively and appends to one string. Reading first checks the whole input for size and UTF-8,
 * then descends through it with one shared byte position; the first failure stores a message and
 * each caller passes false upward, so a failed parse yields an empty value plus that message.
 * Objects are kept as lists of pairs in insertion order, so member order survives a round trip,
 * while lookup is a linear scan and comparison ignores order.
 */
#include <slint/json.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace slint {

// Rounds to the nearest integer with halves going up, so 2.5 gives 3 and -2.5 gives -2. The
// fallback covers NaN and values of another kind; infinities are clamped instead.
int Json::asInt(int fallback) const
{
    if (kind_ != Kind::Number || std::isnan(number_))
        return fallback;
    const double rounded = std::floor(number_ + 0.5);
    // Clamping has to come before the cast, because converting a double outside the range of int
    // is undefined behaviour.
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

// Returns null both for a missing key and for a value that is not an object; a key holding JSON
// null still gives a non-null pointer. The pointer refers into object_, so don't keep it across a
// set(), which may grow the list.
const Json* Json::find(std::string_view key) const
{
    if (kind_ != Kind::Object)
        return nullptr;
    for (const auto& [name, value] : object_) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

void Json::set(std::string_view key, Json value)
{
    // Any other kind is discarded and replaced by an empty object, so set() also works on a fresh
    // null value.
    if (kind_ != Kind::Object)
        *this = Json(Object{});
    for (auto& [name, held] : object_) {
        if (name == key) {
            // Overwriting in place keeps the member's position and keeps set() from adding a
            // second entry for the key.
            held = std::move(value);
            return;
        }
    }
    object_.emplace_back(std::string(key), std::move(value));
}

// Arrays compare in order, objects by key whatever the order. Numbers use double equality, so a
// NaN makes a value unequal even to itself.
bool operator==(const Json& a, const Json& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Json::Kind::Null:
        return true;
    case Json::Kind::Bool:
        return a.bool_ == b.bool_;
    case Json::Kind::Number:
        return a.number_ == b.number_;
    case Json::Kind::String:
        return a.string_ == b.string_;
    case Json::Kind::Array:
        return a.array_ == b.array_;
    case Json::Kind::Object:
        // Equal sizes let a one-way check suffice when keys are unique: if each member of a is
        // found in b, b has no room for extras.
        if (a.object_.size() != b.object_.size())
            return false;
        return std::all_of(a.object_.begin(), a.object_.end(), [&b](const Json::Member& m) {
            const Json* other = b.find(m.first);
            return other != nullptr && *other == m.second;
        });
    }
    return false;
}

namespace {

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be escaped by mistake. They are copied through unchanged instead. The
            // escape takes six characters and a terminator, which fits the buffer.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeNumber(std::string& out, double number)
{
    // JSON has no spelling for infinity or NaN, so they become null and read back as a null value,
    // not a number.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // independent of locale. The longest such text has 24 characters, and no terminator is
    // written, hence the append up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

void write(std::string& out, const Json& value)
{
    switch (value.kind()) {
    case Json::Kind::Null: out += "null"; break;
    case Json::Kind::Bool: out += value.asBool() ? "true" : "false"; break;
    case Json::Kind::Number: writeNumber(out, value.asNumber()); break;
    case Json::Kind::String: writeString(out, value.asString()); break;
    case Json::Kind::Array: {
        out += '[';
        bool first = true;
        for (const Json& item : value.asArray()) {
            if (!first)
                out += ',';
            first = false;
            write(out, item);
        }
        out += ']';
        break;
    }
    case Json::Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.asObject()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, key);
            out += ':';
            write(out, item);
        }
        out += '}';
        break;
    }
    }
}

/// Recursive descent over the text; every step checks the bytes left.
class Parser {
public:
    Parser(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits) {}

    // The size check comes first, so overlong input is refused before any scan. Checking UTF-8 up
    // front lets string() copy raw bytes without looking at them again.
    JsonParse run()
    {
        JsonParse result;
        if (text_.size() > limits_.maxBytes)
            return {{}, "text longer than " + std::to_string(limits_.maxBytes) + " bytes"};
        if (!validUtf8())
            return {{}, "not UTF-8"};
        skipSpace();
        if (!value(result.value, 0))
            return {{}, error_};
        skipSpace();
        // Only one top-level value is accepted: for "1 2" the position stops at the second digit
        // and the error names byte 2.
        if (pos_ != text_.size())
            return {{}, "text after the value at byte " + std::to_string(pos_)};
        return result;
    }

private:
    // Always returns false so that callers can report and leave in one statement. The offset is
    // zero-based and taken from pos_ at the time of the call, so set pos_ before failing.
    bool fail(const std::string& what)
    {
        error_ = what + " at byte " + std::to_string(pos_);
        return false;
    }

    bool validUtf8() const;
    void skipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(std::string_view word)
    {
        // substr clips at the end of the text, so a cut-off "tr" just compares unequal. Trailing
        // letters, as in "truex", are left for the caller to reject.
        if (text_.substr(pos_, word.size()) != word)
            return fail("unknown literal");
        pos_ += word.size();
        return true;
    }

    bool value(Json& out, std::size_t depth);
    bool array(Json& out, std::size_t depth);
    bool object(Json& out, std::size_t depth);
    bool number(Json& out);
    bool string(std::string& out);
    bool hex4(unsigned& out);

    std::string_view text_;
    // Held by reference, so the limits must outlive the parser; parseJson() builds and runs it
    // within one expression.
    const JsonLimits& limits_;
    std::size_t pos_ = 0;
    std::string error_;
};

bool Parser::validUtf8() const
{
    std::size_t i = 0;
    while (i < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[i]);
        std::size_t extra = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // Guards the reads of text_[i + k] below: a sequence cut off by the end of the text is
        // refused here.
        if (text_.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text_[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then
            // 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr unsigned minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool Parser::value(Json& out, std::size_t depth)
{
    if (pos_ >= text_.size())
        return fail("value expected");
    // Only containers count towards the depth, which bounds the recursion. With a maxDepth of 2,
    // "[[1]]" passes and a third '[' fails, since it arrives with depth 2.
    if ((text_[pos_] == '{' || text_[pos_] == '[') && depth >= limits_.maxDepth)
        return fail("nested deeper than " + std::to_string(limits_.maxDepth));
    switch (text_[pos_]) {
    case '{': return object(out, depth + 1);
    case '[': return array(out, depth + 1);
    case '"': {
        std::string text;
        if (!string(text))
            return false;
        out = Json(std::move(text));
        return true;
    }
    // The value is stored before the word is checked; that is harmless because run() drops the
    // result when parsing fails.
    case 't': out = Json(true); return literal("true");
    case 'f': out = Json(false); return literal("false");
    case 'n': out = Json(); return literal("null");
    default: return number(out);
    }
}

bool Parser::array(Json& out, std::size_t depth)
{
    ++pos_;
    Json::Array items;
    skipSpace();
    // An empty array is recognised only here, before the loop. After a comma the loop insists on a
    // value, so "[1,]" fails.
    if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        out = Json(std::move(items));
        return true;
    }
    while (true) {
        skipSpace();
        Json item;
        if (!value(item, depth))
            return false;
        items.push_back(std::move(item));
        skipSpace();
        if (pos_ >= text_.size())
            return fail("unterminated array");
        if (text_[pos_] == ']') {
            ++pos_;
            out = Json(std::move(items));
            return true;
        }
        if (text_[pos_] != ',')
            return fail("',' or ']' expected");
        ++pos_;
    }
}

bool Parser::object(Json& out, std::size_t depth)
{
    ++pos_;
    Json::Object members;
    // Maps each key to its place in members, so spotting a repeat needs no scan of the earlier
    // members.
    std::unordered_map<std::string, std::size_t> index;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        out = Json(std::move(members));
        return true;
    }
    while (true) {
        skipSpace();
        std::string key;
        // string() leaves its own message when the key is malformed; the generic one is used only
        // when no key starts here.
        if (pos_ >= text_.size() || text_[pos_] != '"' || !string(key))
            return error_.empty() ? fail("key expected") : false;
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':')
            return fail("':' expected");
        ++pos_;
        skipSpace();
        Json item;
        if (!value(item, depth))
            return false;
        // A repeated key keeps its last value, as JavaScript's reader does.
        const auto [at, added] = index.emplace(key, members.size());
        // For {"a":1,"b":2,"a":3} the result is a=3, b=2: the later value takes over the first
        // one's place.
        if (added)
            members.emplace_back(std::move(key), std::move(item));
        else
            members[at->second].second = std::move(item);
        skipSpace();
        if (pos_ >= text_.size())
            return fail("unterminated object");
        if (text_[pos_] == '}') {
            ++pos_;
            out = Json(std::move(members));
            return true;
        }
        if (text_[pos_] != ',')
            return fail("',' or '}' expected");
        ++pos_;
    }
}

bool Parser::number(Json& out)
{
    const std::size_t start = pos_;
    auto digits = [this] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-')
        ++pos_;
    const std::size_t intStart = pos_;
    if (digits() == 0)
        return fail("value expected");
    // A single 0 may stand before a fraction or exponent, so "0.5" and "-0" pass while "01" does
    // not. The sign is excluded because intStart lies after it.
    if (text_[intStart] == '0' && pos_ - intStart > 1)
        return fail("leading zero");
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (digits() == 0)
            return fail("digits expected");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (digits() == 0)
            return fail("digits expected");
    }
    double number = 0;
    const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, number);
    if (result.ec == std::errc::result_out_of_range)
        number = text_[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    out = Json(number);
    return true;
}

bool Parser::hex4(unsigned& out)
{
    // pos_ never exceeds the text size, so the unsigned subtraction cannot wrap.
    if (text_.size() - pos_ < 4)
        return fail("short \\u escape");
    out = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = text_[pos_++];
        out <<= 4;
        if (c >= '0' && c <= '9')
            out |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            out |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            out |= static_cast<unsigned>(c - 'A' + 10);
        else
            return fail("bad \\u escape");
    }
    return true;
}

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9. It does no checking itself;
// string() has already ruled out surrogates, and a joined pair cannot exceed 0x10FFFF.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Expects pos_ on the opening quote and leaves it just past the closing one. Decoded text is
// appended to out, so callers pass an empty string.
bool Parser::string(std::string& out)
{
    ++pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_++];
        if (c == '"')
            return true;
        if (static_cast<unsigned char>(c) < 0x20)
            return fail("control character in text");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= text_.size())
            break;
        const char e = text_[pos_++];
        // The two strings run in parallel: the letter's index in the first picks the character in
        // the second, so 'n' at index 5 gives a newline. Keep them aligned when editing.
        static constexpr std::string_view plain = "\"\\/bfnrt";
        static constexpr std::string_view meant = "\"\\/\b\f\n\r\t";
        if (const auto at = plain.find(e); at != std::string_view::npos) {
            out += meant[at];
            continue;
        }
        if (e != 'u')
            return fail("bad escape");
        unsigned code = 0;
        if (!hex4(code))
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(pos_, 2) != "\\u")
                return fail("lone surrogate");
            pos_ += 2;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("lone surrogate");
            // Joins a surrogate pair, ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("lone surrogate");
        }
        appendUtf8(out, code);
    }
    return fail("unterminated text");
}

} // namespace

std::string Json::dump() const
{
    std::string out;
    write(out, *this);
    return out;
}

JsonParse parseJson(std::string_view text, const JsonLimits& limits)
{
    return Parser(text, limits).run();
}

} // namespace slint
