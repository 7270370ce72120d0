#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace slint {

/// A JSON value: the form in which values, rows and struct fields cross the
/// pipe to the interpreter process. Objects keep their keys in the order
/// they were given; two objects are equal when they hold the same keys with
/// equal values in any order (the interpreter hands struct fields back in no
/// fixed order). Numbers are doubles (integers are exact up to 2^53).
class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool value) : kind_(Kind::Bool), bool_(value) {}
    Json(int value) : kind_(Kind::Number), number_(value) {}
    Json(std::int64_t value) : kind_(Kind::Number), number_(static_cast<double>(value)) {}
    Json(double value) : kind_(Kind::Number), number_(value) {}
    Json(float value) : kind_(Kind::Number), number_(value) {}
    Json(std::string value) : kind_(Kind::String), string_(std::move(value)) {}
    Json(std::string_view value) : kind_(Kind::String), string_(value) {}
    Json(const char* value) : kind_(Kind::String), string_(value) {}
    Json(Array value) : kind_(Kind::Array), array_(std::move(value)) {}
    Json(Object value) : kind_(Kind::Object), object_(std::move(value)) {}
    static Json object(std::initializer_list<Member> members) { return Json(Object(members)); }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    /// The held value, or the fallback when another kind is held.
    bool asBool(bool fallback = false) const { return kind_ == Kind::Bool ? bool_ : fallback; }
    double asNumber(double fallback = 0) const { return kind_ == Kind::Number ? number_ : fallback; }
    /// The number rounded to the nearest int, clamped to int's range.
    int asInt(int fallback = 0) const;
    const std::string& asString() const { return string_; }
    const Array& asArray() const { return array_; }
    Array& asArray() { return array_; }
    const Object& asObject() const { return object_; }

    /// The member `key` of an object; null for another kind or a missing key.
    const Json* find(std::string_view key) const;
    /// Adds or replaces a member (a non-object becomes an empty object first).
    void set(std::string_view key, Json value);

    /// Compact JSON text; non-finite numbers are written as null.
    std::string dump() const;

    friend bool operator==(const Json& a, const Json& b);

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    Array array_;
    Object object_;
};

/// Bounds of what `parseJson` accepts from a peer.
struct JsonLimits {
    std::size_t maxBytes = std::size_t{1} << 20;
    std::size_t maxDepth = 64;
};

/// A parsed value, or why the text was refused.
struct JsonParse {
    Json value;
    std::string error; // empty: parsed
    bool ok() const { return error.empty(); }
};

/// Parses one JSON text (RFC 8259): well-formed UTF-8 only, one value with
/// white space around it, within the limits. Never throws.
[[nodiscard]] JsonParse parseJson(std::string_view text, const JsonLimits& limits = {});

} // namespace slint
