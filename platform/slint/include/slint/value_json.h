#pragma once

#include <slint/json.h>
#include <slint/property_store.h>
#include <slint/shared_string.h>

#include <span>
#include <string>
#include <type_traits>
#include <string_view>

namespace slint {

/// A store value as it crosses the pipe.
Json toJson(const Value& value);
/// A value from the pipe as the store holds a member of markup type `type`:
/// int for "int", float for the other numeric types, bool, text, and the
/// structured value itself for structs and models. Unset when the JSON kind
/// does not fit the type.
Value fromJson(const Json& json, std::string_view type);

// Row and struct conversions for the stand-in classes' typed members. A
// struct of a root declares `Json toJson(const S&)` and
// `void fromJson(const Json&, S&)` beside it (found by argument lookup).
inline Json toJson(int v) { return Json(v); }
inline Json toJson(float v) { return Json(v); }
inline Json toJson(double v) { return Json(v); }
inline Json toJson(bool v) { return Json(v); }
inline Json toJson(const SharedString& v) { return Json(v.str()); }
inline Json toJson(const std::string& v) { return Json(v); }
inline void fromJson(const Json& j, int& v) { v = j.asInt(v); }
inline void fromJson(const Json& j, float& v) { v = static_cast<float>(j.asNumber(v)); }
inline void fromJson(const Json& j, bool& v) { v = j.asBool(v); }
inline void fromJson(const Json& j, SharedString& v) { v = SharedString(j.asString()); }

/// The field `key` of a struct object, converted into `out` when present.
template <class T>
void readField(const Json& object, std::string_view key, T& out)
{
    if (const Json* field = object.find(key))
        fromJson(*field, out);
}

} // namespace slint

namespace slint {

/// A typed member's value as the store holds it.
template <class T>
Value toValue(const T& value)
{
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool>)
        return Value(value);
    else if constexpr (std::is_same_v<T, SharedString>)
        return Value(value.str());
    else
        return Value(toJson(value));
}

/// A store value as a typed member reads it; a default T when it holds
/// another kind (unset included).
template <class T>
T valueAs(const Value& value)
{
    T out{};
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>) {
        if (const T* held = std::get_if<T>(&value))
            out = *held;
    } else if constexpr (std::is_same_v<T, float>) {
        if (const float* held = std::get_if<float>(&value))
            out = *held;
        else if (const int* whole = std::get_if<int>(&value))
            out = static_cast<float>(*whole);
    } else if constexpr (std::is_same_v<T, SharedString>) {
        if (const std::string* held = std::get_if<std::string>(&value))
            out = SharedString(*held);
    } else {
        if (const Json* held = std::get_if<Json>(&value))
            fromJson(*held, out);
    }
    return out;
}

/// Argument `index` of a callback as a T (a default T when missing).
template <class T>
T argumentAs(std::span<const Value> arguments, std::size_t index)
{
    return index < arguments.size() ? valueAs<T>(arguments[index]) : T{};
}

} // namespace slint
