#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace slint {

/// What a member of an exported root is.
enum class ApiKind { Property, Callback };

/// Who may write a property: the program (`In`), the window (`Out`) or both.
/// Callbacks have no direction.
enum class ApiDirection { NoDirection, In, Out, InOut };

/// One member of an exported root or of one of its exported globals, as the
/// stand-in class exposes it. `type` is the markup's type: "int", "float",
/// "bool", "string", "length", "color", "brush", "image", a struct name, or
/// "[T]" for a model of T; empty for a callback. A contract test compares
/// the table with the API the interpreter reflects for the markup.
struct ApiEntry {
    std::string_view name;
    ApiKind kind = ApiKind::Property;
    std::string_view type;
    ApiDirection direction = ApiDirection::NoDirection;
    std::vector<std::string_view> arguments; // callbacks: argument types
    std::string_view global;                 // empty: a member of the root
};

using ApiTable = std::span<const ApiEntry>;

/// The entry of `name` (in `global`, empty for the root); null when absent.
inline const ApiEntry* findApiEntry(ApiTable table, std::string_view name, std::string_view global = {})
{
    for (const ApiEntry& entry : table) {
        if (entry.name == name && entry.global == global)
            return &entry;
    }
    return nullptr;
}

/// The row type of a model type ("[T]" gives "T"); empty for other types.
inline std::string_view modelRowType(std::string_view type)
{
    if (type.size() > 2 && type.front() == '[' && type.back() == ']')
        return type.substr(1, type.size() - 2);
    return {};
}

/// Whether the type is a struct name (not a built-in type, not a model).
bool isStructType(std::string_view type);

} // namespace slint
