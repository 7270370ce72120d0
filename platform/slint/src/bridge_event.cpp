/*
 * Turns one line of JSON from the interpreter process into a typed event, or into a text that says
 * why it was refused. readBridgeLine() parses the line within fixed limits, looks up its "ev" in a
 * table and runs the reader found there. A reader fills the event from the JSON fields and returns
 * false with a reason when one is missing or of the wrong kind; the half-filled event is then
 * dropped. When the caller gives an API table, member names are checked against it, while an empty
 * table lets every name through. Nothing is kept between lines.
 */
#include <slint/bridge_event.h>

#include <array>
#include <cmath>
#include <utility>

namespace slint {
namespace {

constexpr std::size_t maxLineBytes = std::size_t{1} << 20;
constexpr std::size_t maxDepth = 64;

using Reader = bool (*)(const Json&, BridgeEvent&, ApiTable, std::string&);

// The pointer leads into `line` and is good only as long as that lives. A missing field and one
// that is not text both give null, so callers cannot tell the two apart.
const std::string* stringField(const Json& line, std::string_view key)
{
    const Json* field = line.find(key);
    return field != nullptr && field->isString() ? &field->asString() : nullptr;
}

bool readId(const Json& line, BridgeEvent& event, std::string& error)
{
    const Json* id = line.find("id");
    if (id == nullptr || !id->isNumber()) {
        error = "no id";
        return false;
    }
    // Ids are the client's own counters: whole numbers a double holds exactly.
    const double number = id->asNumber();
    // Written as "not at most" so that NaN, which fails every comparison, is refused too. 3
    // passes; 3.5 does not, since its floor is 3. After this test the cast below loses nothing.
    if (!(std::fabs(number) <= 9007199254740992.0) || std::floor(number) != number) {
        error = "id out of range";
        return false;
    }
    event.id = static_cast<std::int64_t>(number);
    return true;
}

// The part that "changed" and "callback" lines share. "global" may be left out, which leaves
// event.global as it was, but a "global" that is not text refuses the line.
bool readMember(const Json& line, BridgeEvent& event, std::string& error)
{
    const std::string* name = stringField(line, "name");
    if (name == nullptr || name->empty()) {
        error = "no name";
        return false;
    }
    event.name = *name;
    if (const Json* global = line.find("global")) {
        if (!global->isString()) {
            error = "global is not text";
            return false;
        }
        event.global = global->asString();
    }
    return true;
}

bool readChanged(const Json& line, BridgeEvent& event, ApiTable api, std::string& error)
{
    if (!readMember(line, event, error))
        return false;
    // A known name is not enough: a "changed" line that names a callback is refused as well. An
    // empty table skips the check altogether.
    const ApiEntry* entry = api.empty() ? nullptr : findApiEntry(api, event.name, event.global);
    if (!api.empty() && (entry == nullptr || entry->kind != ApiKind::Property)) {
        error = "changed names no property: " + event.name;
        return false;
    }
    const Json* value = line.find("value");
    // A missing "value" is no error; the event then carries a default Json.
    event.value = value != nullptr ? *value : Json();
    return true;
}

bool readCallback(const Json& line, BridgeEvent& event, ApiTable api, std::string& error)
{
    if (!readMember(line, event, error))
        return false;
    const Json* args = line.find("args");
    if (args == nullptr || !args->isArray()) {
        error = "callback without args";
        return false;
    }
    // The arguments are taken over before the table is looked at, so they are there for callers
    // without a table too.
    event.arguments = args->asArray();
    if (api.empty())
        return true;
    const ApiEntry* entry = findApiEntry(api, event.name, event.global);
    if (entry == nullptr || entry->kind != ApiKind::Callback) {
        error = "unknown callback " + event.name;
        return false;
    }
    // Refusing a wrong count here means that every argument passed on has a declared type at the
    // same index. A callback declared with two arguments and sent with three is refused.
    if (entry->arguments.size() != event.arguments.size()) {
        error = "callback " + event.name + " with " + std::to_string(event.arguments.size()) + " arguments, " +
                std::to_string(entry->arguments.size()) + " expected";
        return false;
    }
    return true;
}

bool readValue(const Json& line, BridgeEvent& event, ApiTable, std::string& error)
{
    if (!readId(line, event, error))
        return false;
    const Json* value = line.find("value");
    event.value = value != nullptr ? *value : Json();
    return true;
}

bool readSynced(const Json& line, BridgeEvent& event, ApiTable, std::string& error)
{
    return readId(line, event, error);
}

// Only the message is required. "op" is taken when it is text and passed over otherwise, but an
// "id" that is present must be valid, or the whole line is refused.
bool readError(const Json& line, BridgeEvent& event, ApiTable, std::string& error)
{
    const std::string* message = stringField(line, "message");
    if (message == nullptr) {
        error = "error without message";
        return false;
    }
    event.message = *message;
    if (const std::string* op = stringField(line, "op"))
        event.op = *op;
    // The id of the command refused, when it had one.
    if (line.find("id") != nullptr)
        return readId(line, event, error);
    return true;
}

// Appends to `out` as it goes, so a wrong item leaves the earlier ones there. That does no harm,
// because the callers then refuse the whole line.
bool readStrings(const Json* list, std::vector<std::string>& out)
{
    if (list == nullptr || !list->isArray())
        return false;
    for (const Json& item : list->asArray()) {
        if (!item.isString())
            return false;
        out.push_back(item.asString());
    }
    return true;
}

// Both lists are required, even when empty: a component without callbacks has to send "callbacks"
// as an empty array.
bool readMembers(const Json& from, ReflectedMembers& out)
{
    const Json* properties = from.find("properties");
    if (properties == nullptr || !properties->isArray())
        return false;
    for (const Json& p : properties->asArray()) {
        const std::string* name = stringField(p, "name");
        const std::string* type = stringField(p, "type");
        if (name == nullptr || type == nullptr)
            return false;
        out.properties.push_back({*name, *type});
    }
    return readStrings(from.find("callbacks"), out.callbacks);
}

bool readReady(const Json& line, BridgeEvent& event, ApiTable, std::string& error)
{
    ReflectedApi& api = event.api;
    const std::string* root = stringField(line, "root");
    const Json* pid = line.find("pid");
    const Json* globals = line.find("globals");
    const Json* structs = line.find("structs");
    // The null tests stand before the uses, and || stops at the first one that holds, so a missing
    // "pid" is never read. "globals" and "structs" may be missing, but must be objects when
    // present.
    if (root == nullptr || pid == nullptr || !pid->isNumber() || !readMembers(line, api.members) ||
        (globals != nullptr && !globals->isObject()) || (structs != nullptr && !structs->isObject())) {
        error = "malformed ready";
        return false;
    }
    api.root = *root;
    api.pid = pid->asInt();
    // A missing section is walked as an empty object, so it adds nothing and is no error.
    for (const auto& [name, members] : globals != nullptr ? globals->asObject() : Json::Object{}) {
        // Indexing creates the entry, so a global with two empty lists is still known by its name.
        if (!readMembers(members, api.globals[name])) {
            error = "malformed global " + name;
            return false;
        }
    }
    for (const auto& [name, fields] : structs != nullptr ? structs->asObject() : Json::Object{}) {
        if (!readStrings(&fields, api.structs[name])) {
            error = "malformed struct " + name;
            return false;
        }
    }
    return true;
}

// Ties the "ev" text of a line to the event kind and to the reader that fills it.
struct Kind {
    std::string_view name;
    BridgeEvent::Kind kind;
    Reader read;
};

// A new event needs a row here and a higher count. The count must match the rows: a spare slot
// would have an empty name and a null reader.
constexpr std::array<Kind, 6> kinds{{
    {"ready", BridgeEvent::Kind::Ready, readReady},
    {"changed", BridgeEvent::Kind::Changed, readChanged},
    {"callback", BridgeEvent::Kind::Callback, readCallback},
    {"value", BridgeEvent::Kind::Value, readValue},
    {"synced", BridgeEvent::Kind::Synced, readSynced},
    {"error", BridgeEvent::Kind::Error, readError},
}};

} // namespace

BridgeLine readBridgeLine(std::string_view line, ApiTable api)
{
    // The limits hold while parsing, so an overlong or deeply nested line gives a parse error
    // before any reader sees it.
    JsonParse parsed = parseJson(line, JsonLimits{maxLineBytes, maxDepth});
    if (!parsed.ok())
        return {std::nullopt, parsed.error};
    if (!parsed.value.isObject())
        return {std::nullopt, "not an object"};
    const std::string* ev = stringField(parsed.value, "ev");
    if (ev == nullptr)
        return {std::nullopt, "no ev"};
    for (const Kind& kind : kinds) {
        if (kind.name != *ev)
            continue;
        // Each line starts from a fresh event, so nothing of an earlier line can show through.
        BridgeEvent event;
        event.kind = kind.kind;
        std::string error;
        if (!kind.read(parsed.value, event, api, error))
            return {std::nullopt, *ev + ": " + error};
        return {std::move(event), {}};
    }
    return {std::nullopt, "unknown event " + *ev};
}

} // namespace slint
