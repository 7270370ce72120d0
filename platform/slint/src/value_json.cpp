/*
 * Converts between Value and Json. toJson follows the alternative the Value holds, while fromJson
 * goes by the declared type name and gives an empty Value when the JSON is of another kind. Names
 * that are neither built in nor a model type count as structs, which stay Json objects.
 */
#include <slint/api_table.h>
#include <slint/value_json.h>

#include <array>
#include <cmath>

namespace slint {

namespace {

constexpr std::array<std::string_view, 13> builtinTypes{"int",   "float", "bool",     "string",        "length",
                                                        "color", "brush", "image",    "physical-length", "duration",
                                                        "angle", "percent", "relative-font-size"};

bool isNumeric(std::string_view type)
{
    return type == "float" || type == "length" || type == "physical-length" || type == "duration" ||
           type == "angle" || type == "percent" || type == "relative-font-size";
}

} // namespace

bool isStructType(std::string_view type)
{
    // A non-empty row type marks a model, which is held as a JSON array and so is no struct.
    if (type.empty() || !modelRowType(type).empty())
        return false;
    for (std::string_view builtin : builtinTypes) {
        if (builtin == type)
            return false;
    }
    return true;
}

Json toJson(const Value& value)
{
    struct Visitor {
        Json operator()(std::monostate) const { return Json(); }
        Json operator()(bool v) const { return Json(v); }
        Json operator()(int v) const { return Json(v); }
        Json operator()(float v) const { return Json(v); }
        Json operator()(const std::string& v) const { return Json(v); }
        Json operator()(const Json& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

Value fromJson(const Json& json, std::string_view type)
{
    if (type == "int")
        return json.isNumber() ? Value(json.asInt()) : Value();
    // Units are not converted: a length or a duration keeps its plain number, narrowed to float.
    if (isNumeric(type))
        return json.isNumber() ? Value(static_cast<float>(json.asNumber())) : Value();
    if (type == "bool")
        return json.isBool() ? Value(json.asBool()) : Value();
    if (type == "string" || type == "color" || type == "brush" || type == "image")
        return json.isString() ? Value(json.asString()) : Value();
    if (!modelRowType(type).empty())
        return json.isArray() ? Value(json) : Value();
    // A name that matched nothing above ends here and is treated as a struct, so anything but an
    // object is refused.
    return json.isObject() ? Value(json) : Value();
}

} // namespace slint
