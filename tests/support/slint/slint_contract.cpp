/*
 * Compares a component's API table with what the interpreter reports and accepts, and collects
 * each difference as a line of text. The reflected side is compared first: members of the root,
 * members of the exported globals, then struct fields. After that the callbacks are really invoked
 * with right and wrong arguments, since the reflected callbacks are only compared by name here.
 * The helpers append to one shared list and carry on after a difference, so a single run shows
 * them together.
 */
#include <test_support_slint/slint_contract.h>

#include <algorithm>
#include <set>

namespace vexo::test {
namespace {

/// The interpreter's value type of a markup type.
std::string reflectedType(std::string_view type)
{
    // Asked first, because a type with a row type counts as a model whatever its rows are.
    if (!slint::modelRowType(type).empty())
        return "model";
    // The interpreter has one number type, so a table entry of length and a markup property of int
    // both compare as "number" and agree.
    if (type == "int" || type == "float" || type == "length" || type == "physical-length" || type == "duration" ||
        type == "angle" || type == "percent" || type == "relative-font-size")
        return "number";
    if (type == "color" || type == "brush")
        return "brush";
    if (type == "string" || type == "bool" || type == "image")
        return std::string(type);
    // A type name not listed above is taken for a struct.
    return "struct";
}

/// A value the interpreter takes for a markup type, and one of another
/// kind with the word its refusal names (empty when no refusal can be told).
struct Probe {
    // For a number, good is 0, wrong is "x", and the refusal of "x" has to contain "expect
    // Number".
    slint::Json good;
    slint::Json wrong;
    std::string refusal;
};

Probe probeFor(std::string_view type)
{
    const std::string kind = reflectedType(type);
    if (kind == "number")
        return {slint::Json(0), slint::Json("x"), "expect Number"};
    if (kind == "string")
        return {slint::Json(""), slint::Json(1), "expect String"};
    if (kind == "bool")
        return {slint::Json(false), slint::Json(1), "expect Boolean"};
    if (kind == "brush")
        return {slint::Json("#000000"), slint::Json(1), "brush"};
    // An empty refusal makes checkCallback skip the wrong-kind attempt for this argument.
    if (kind == "model")
        return {slint::Json(slint::Json::Array{}), {}, ""};
    return {slint::Json(slint::Json::Object{}), {}, ""}; // the interpreter takes anything for a struct
}

// Gives the name used in messages: "clicked" in global "Api" becomes "Api.clicked", and an empty
// global leaves the bare name.
std::string where(std::string_view name, std::string_view global)
{
    return global.empty() ? std::string(name) : std::string(global) + "." + std::string(name);
}

// Compares one scope in both directions: table entries are looked up in the markup, then markup
// members in the table. An empty global stands for the root.
void compareMembers(const slint::ApiTable& table, const std::string& global, const slint::ReflectedMembers& members,
                    std::vector<std::string>& out)
{
    std::set<std::string> inTable;
    for (const slint::ApiEntry& e : table) {
        if (e.global != global)
            continue;
        // Collected by name without the kind. If the table has x as a property and the markup has
        // it as a callback, the first loop reports x and the last one doesn't report it again.
        inTable.insert(std::string(e.name));
        if (e.kind == slint::ApiKind::Property) {
            const auto it = std::find_if(members.properties.begin(), members.properties.end(),
                                         [&](const auto& p) { return p.name == e.name; });
            if (it == members.properties.end())
                out.push_back("property " + where(e.name, global) + " is not in the markup");
            else if (it->type != reflectedType(e.type))
                out.push_back("property " + where(e.name, global) + " is " + it->type + " in the markup, " +
                              std::string(e.type) + " in the table");
        } else if (std::find(members.callbacks.begin(), members.callbacks.end(), e.name) == members.callbacks.end()) {
            out.push_back("callback " + where(e.name, global) + " is not in the markup");
        }
    }
    for (const auto& p : members.properties) {
        if (!inTable.count(p.name))
            out.push_back("property " + where(p.name, global) + " of the markup is not in the table");
    }
    for (const auto& c : members.callbacks) {
        if (!inTable.count(c))
            out.push_back("callback " + where(c, global) + " of the markup is not in the table");
    }
}

// Checks only the structs that the table mentions, as a property type, as the row type of a model
// or as a callback argument. The set makes a struct used in several places give its line once.
void compareStructs(const slint::ApiTable& table, const slint::ReflectedApi& api, const StructFields& structs,
                    std::vector<std::string>& out)
{
    std::set<std::string> named;
    for (const slint::ApiEntry& e : table) {
        const std::string_view row = slint::modelRowType(e.type);
        // A model is checked through its rows, as the fields belong to the row type.
        const std::string_view type = row.empty() ? e.type : row;
        if (slint::isStructType(type))
            named.insert(std::string(type));
        for (std::string_view argument : e.arguments) {
            if (slint::isStructType(argument))
                named.insert(std::string(argument));
        }
    }
    for (const std::string& name : named) {
        const auto markup = api.structs.find(name);
        const auto ours = structs.find(name);
        if (markup == api.structs.end()) {
            out.push_back("struct " + name + " is not exported by the markup");
            continue;
        }
        if (ours == structs.end()) {
            out.push_back("struct " + name + " has no C++ fields given");
            continue;
        }
        // Field order doesn't count: y, x from C++ is sorted to x, y. The markup's list is
        // compared as it comes, so it has to be in sorted order already.
        std::vector<std::string> sorted = ours->second;
        std::sort(sorted.begin(), sorted.end());
        if (sorted != markup->second)
            out.push_back("struct " + name + " has other fields in the markup");
    }
}

// Invokes the callback in up to three ways: with no arguments, with fitting ones, and with one
// wrong argument at a time. An empty string from tryInvokeInWindow means the call was accepted, so
// handlers may really run during the check.
void checkCallback(slint::ComponentBase& component, const slint::ApiEntry& e, std::vector<std::string>& out)
{
    const std::string name = where(e.name, e.global);
    const std::size_t arity = e.arguments.size();
    // Without arguments the interpreter names the count it expects.
    const std::string bare = component.tryInvokeInWindow(e.name, slint::Json(slint::Json::Array{}), e.global);
    if (arity == 0 && !bare.empty())
        out.push_back("callback " + name + " refuses no arguments: " + bare);
    // With two arguments in the table, the refusal must contain "expect 2 arguments"; an accepted
    // empty call has no such text and is reported too.
    if (arity > 0 && bare.find("expect " + std::to_string(arity) + " arguments") == std::string::npos)
        out.push_back("callback " + name + " takes another count than " + std::to_string(arity) + ": " + bare);
    slint::Json::Array good;
    for (std::string_view type : e.arguments)
        good.push_back(probeFor(type).good);
    if (const std::string refused = component.tryInvokeInWindow(e.name, slint::Json(good), e.global); !refused.empty())
        out.push_back("callback " + name + " refuses arguments of the table's types: " + refused);
    for (std::size_t i = 0; i < arity; ++i) {
        const Probe probe = probeFor(e.arguments[i]);
        if (probe.refusal.empty())
            continue;
        // The other arguments stay good, so a refusal can be pinned to this position. For (int,
        // string) the good list is 0, ""; the attempts are "x", "" and then 0, 1.
        slint::Json::Array wrong = good;
        wrong[i] = probe.wrong;
        const std::string refused = component.tryInvokeInWindow(e.name, slint::Json(wrong), e.global);
        // If the wrong value was taken, refused is empty, the search finds nothing, and the
        // argument is reported as well.
        if (refused.find(probe.refusal) == std::string::npos)
            out.push_back("callback " + name + " argument " + std::to_string(i + 1) + " is not " +
                          std::string(e.arguments[i]) + (refused.empty() ? ": a wrong kind was taken" : ": " + refused));
    }
}

} // namespace

std::vector<std::string> contractDifferences(slint::ComponentBase& component, const StructFields& structs)
{
    std::vector<std::string> out;
    const slint::ReflectedApi& api = component.reflectedApi();
    const slint::ApiTable table = component.api();
    compareMembers(table, "", api.members, out);
    std::set<std::string> globals;
    for (const slint::ApiEntry& e : table) {
        if (!e.global.empty())
            globals.insert(std::string(e.global));
    }
    // A global unknown to the table gets its own line and then one for each of its members, since
    // no table entry matches them.
    for (const auto& [name, members] : api.globals) {
        if (!globals.count(name))
            out.push_back("global " + name + " of the markup is not in the table");
        compareMembers(table, name, members, out);
    }
    // The opposite direction: globals that the table names but the markup doesn't export. Their
    // members are not listed one by one.
    for (const std::string& name : globals) {
        if (!api.globals.count(name))
            out.push_back("global " + name + " is not exported by the markup");
    }
    compareStructs(table, api, structs, out);
    for (const slint::ApiEntry& e : table) {
        // Callbacks of a global that isn't exported are left out, as the loop above has already
        // reported that global.
        if (e.kind == slint::ApiKind::Callback && (e.global.empty() || api.globals.count(std::string(e.global))))
            checkCallback(component, e, out);
    }
    return out;
}

} // namespace vexo::test
