#pragma once
// The contract between a stand-in class and its .slint root: what the
// interpreter reflects and accepts, held against the class's API table.

#include <slint/component.h>

#include <map>
#include <string>
#include <vector>

namespace vexo::test {

/// Field names of the C++ structs of a root, by struct name (snake_case, as
/// the structs' toJson writes them).
using StructFields = std::map<std::string, std::vector<std::string>>;

/// The field names a struct's toJson writes.
template <class T>
std::vector<std::string> fieldsOf()
{
    std::vector<std::string> names;
    const slint::Json object = toJson(T{});
    for (const auto& [name, value] : object.asObject())
        names.push_back(name);
    return names;
}

/// Every difference between the component's API table and its root as the
/// interpreter runs it, one line each (empty: they agree): properties and
/// their types, callbacks, exported globals and their members, the field
/// sets of the structs the table names, and each callback's arity and
/// argument types as the interpreter refuses wrong ones. The component must
/// be bridged (the arity checks raise callbacks inside the window).
std::vector<std::string> contractDifferences(slint::ComponentBase& component, const StructFields& structs);

} // namespace vexo::test
