/*
 * Turns the text of a scenario, one item per line, into simulated units and the faults they show,
 * and builds a default set without any text. Scenario::parse strips comments, splits a line into
 * key=value pairs and hands them to parseUnit or parseFault, which convert the values with
 * range-checked number helpers. Their error messages are plain, and parse puts the line number in
 * front. Everything is gathered in a local Scenario that replaces the caller's only after the last
 * line, so a failure leaves the old one alone.
 */
#include <sim_units/scenario.h>

#include <sim_units/unit_model.h>

#include <core/file/file_helpers.h>

#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace JOX::sim {
namespace {

// Reads through 64 bits and compares with T's own maximum, so an oversized value is refused
// instead of wrapping: for a std::uint8_t, "255" passes and "300" fails. The end check refuses
// trailing text such as "12x", and from_chars takes no minus sign for an unsigned type. `out`
// stays untouched on failure.
template <class T>
bool toNumber(const std::string& text, T& out)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(value);
    return true;
}

// Overflow of 32 bits is refused by from_chars, but "5x" still writes 5 to `out` before the end
// check returns false, so a caller must go by the result alone.
bool toSigned(const std::string& text, std::int32_t& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseVersion(const std::string& text, VersionInfo& version)
{
    const auto parts = splitString(text, '.');
    return parts.size() == 3 && toNumber(parts[0], version.major) && toNumber(parts[1], version.minor) &&
           toNumber(parts[2], version.build);
}

using Keys = std::map<std::string, std::string>;

// Reads on from where the caller stopped in `line`, so the leading word is already gone. Tokens
// end at white space, which means that no value can hold a blank. A key given twice keeps its last
// value.
bool splitKeys(std::istringstream& line, Keys& keys, std::string& bad)
{
    std::string token;
    while (line >> token) {
        const auto eq = token.find('=');
        if (eq == std::string::npos || eq == 0) {
            bad = token;
            return false;
        }
        // Only the first '=' separates, so "name=a=b" gives the key name the value "a=b"; an empty
        // value passes here and is judged by the key's own parser.
        keys[token.substr(0, eq)] = token.substr(eq + 1);
    }
    return true;
}

/// "a:b:c" as three numbers; the last may be negative.
bool parseTriple(const std::string& text, std::uint8_t& a, std::uint8_t& b, std::int32_t& c)
{
    const auto parts = splitString(text, ':');
    return parts.size() == 3 && toNumber(parts[0], a) && toNumber(parts[1], b) && toSigned(parts[2], c);
}

/// The unit keys of factory values, switch items, the ADC value and the
/// order of configuration answers; false
/// when `key` is none of them (`ok` then untouched).
bool parseUnitExtra(const std::string& key, const std::string& value, SimUnitDescription& description, bool& ok)
{
    const bool list = key == "factory" || key == "switches";
    if (key == "adc")
        ok = toNumber(value, description.adcValue);
    else if (key == "entries") {
        ok = value == "reverse" || value == "ordered";
        description.reverseEntries = value == "reverse";
    } else if (!list)
        return false;
    for (const std::string& item : list ? splitString(value, ',') : std::vector<std::string>{}) {
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::int32_t c = 0;
        ok = ok && parseTriple(item, a, b, c) && description.factoryValues.size() < 4096 &&
             description.switchItems.size() < 256;
        if (!ok)
            break;
        if (key == "factory") {
            // Both spellings of a 16-bit value are taken, signed and unsigned: 65535 and -1 store
            // the same -1, and 40000 is kept as -25536.
            ok = c >= -32768 && c <= 65535;
            description.factoryValues.push_back({a, b, static_cast<std::int16_t>(static_cast<std::uint16_t>(c))});
        } else {
            // The index has to fit the seven bits that SimUnit::applyScenarioValues gives it in
            // the switch key, and the type the one bit above them.
            ok = (a == 0 || a == 1) && b < 128 && (c == 0 || c == 1);
            description.switchItems.push_back({a, b, c == 1});
        }
    }
    return true;
}

// Starts from the model's defaults and lets the given keys replace them, which is why id and type
// are needed before anything else. The map hands the keys over in sorted order, so their order on
// the line has no effect. On false, `description` may be half filled and the caller drops it.
bool parseUnit(const Keys& keys, SimUnitDescription& description, std::string& error)
{
    std::uint32_t id = 0;
    std::uint16_t type = 0;
    if (!keys.count("id") || !toNumber(keys.at("id"), id) || !keys.count("type") || !toNumber(keys.at("type"), type)) {
        error = "unit needs a numeric id and type";
        return false;
    }
    description = SimUnitDescription::forModel(type, id);
    bool paramsGiven = false;
    for (const auto& [key, value] : keys) {
        bool ok = true;
        if (key == "id" || key == "type")
            continue;
        if (key == "vendor")
            ok = toNumber(value, description.vendorId);
        else if (key == "hwversion")
            ok = toNumber(value, description.hwVersion);
        else if (key == "node")
            ok = toNumber(value, description.nodeType);
        else if (key == "parent")
            ok = toNumber(value, description.parentId);
        else if (key == "slot")
            ok = toNumber(value, description.slot);
        else if (key == "interface")
            ok = toNumber(value, description.interface);
        else if (key == "firmware")
            ok = parseVersion(value, description.firmware);
        else if (key == "status")
            ok = toNumber(value, description.swStatus);
        else if (key == "channels")
            ok = toNumber(value, description.virtualChannels) && description.virtualChannels <= Scenario::maxChannels;
        else if (key == "wide") {
            ok = value == "0" || value == "1";
            description.wide = value == "1";
        }
        else if (key == "partner")
            ok = toNumber(value, description.stereoPartnerId);
        else if (key == "name")
            description.name = value;
        else if (parseUnitExtra(key, value, description, ok)) {
        }
        else if (key == "params") {
            // The list replaces the model's counts instead of adding to them, and the flag keeps
            // the fallback after the loop from overwriting it.
            paramsGiven = true;
            description.channelParamCounts.clear();
            for (const std::string& count : splitString(value, ',')) {
                std::uint8_t n = 0;
                if (!toNumber(count, n) || description.channelParamCounts.size() >= Scenario::maxChannels) {
                    ok = false;
                    break;
                }
                description.channelParamCounts.push_back(n);
            }
            ok = ok && !description.channelParamCounts.empty();
        } else {
            error = "unknown unit key '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "bad value for '" + key + "': " + value;
            return false;
        }
    }
    // Without explicit counts every channel gets the model's count.
    if (!paramsGiven && keys.count("channels"))
        description.channelParamCounts.assign(std::max<std::size_t>(description.virtualChannels, 1),
                                       unitModelFor(description.hwType).paramsPerChannel);
    return true;
}

// Checks the keys only; whether the unit exists is decided in Scenario::parse, which knows the ids
// read so far.
bool parseFault(const Keys& keys, Scenario::Fault& fault, std::string& error)
{
    if (!keys.count("unit") || !toNumber(keys.at("unit"), fault.elementId) || !keys.count("kind")) {
        error = "fault needs a numeric unit and a kind";
        return false;
    }
    const auto kind = SimFault::kindFromText(keys.at("kind"));
    if (!kind) {
        error = "unknown fault kind '" + keys.at("kind") + "'";
        return false;
    }
    fault.fault.kind = *kind;
    // A count has to be positive or -1. SimUnit::takeFault counts a positive one down and drops
    // the fault at zero, while -1 is not counted down and keeps the fault queued.
    for (const auto& [key, value] : keys) {
        bool ok = true;
        if (key == "unit" || key == "kind")
            continue;
        if (key == "type")
            ok = toNumber(value, fault.fault.messageType);
        else if (key == "delay-ms")
            ok = toNumber(value, fault.fault.delayMs);
        else if (key == "count")
            ok = toSigned(value, fault.fault.remaining) && (fault.fault.remaining > 0 || fault.fault.remaining == -1);
        else if (key == "after")
            ok = toNumber(value, fault.fault.after);
        else if (key == "cause")
            ok = toNumber(value, fault.fault.cause);
        else {
            error = "unknown fault key '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "bad value for '" + key + "': " + value;
            return false;
        }
    }
    return true;
}

} // namespace

// The chassis with id 1000 is the parent of the four modules, which sit in slots 0, 1, 2 and 4;
// the last three units keep their model's parent. Ids have to be kept unique by hand here, since
// the duplicate check is part of parse.
Scenario Scenario::defaultScenario()
{
    Scenario scenario;
    auto module = [&](std::uint16_t type, std::uint32_t id, std::uint8_t slot) {
        SimUnitDescription description = SimUnitDescription::forModel(type, id);
        description.parentId = 1000;
        description.slot = slot;
        scenario.units.push_back(description);
    };
    SimUnitDescription chassis = SimUnitDescription::forModel(1, 1000);
    scenario.units.push_back(chassis);
    module(22, 1001, 0);
    module(3, 1002, 1);
    module(13, 1003, 2);
    module(9, 1004, 4);
    SimUnitDescription vt52 = SimUnitDescription::forModel(15, 2001);
    scenario.units.push_back(vt52);
    SimUnitDescription crestor = SimUnitDescription::forModel(24, 2002);
    crestor.slot = 254;
    scenario.units.push_back(crestor);
    scenario.units.push_back(SimUnitDescription::forModel(20, 2003));
    return scenario;
}

bool Scenario::parse(const std::string& text, Scenario& scenario, std::string& error)
{
    Scenario result;
    std::set<std::uint32_t> ids;
    std::istringstream input(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(input, raw)) {
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Cut before the line is split, so a '#' ends the line even inside a value and a name
        // cannot contain one.
        const auto hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        std::istringstream line(raw);
        std::string word;
        if (!(line >> word))
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (word == "restart-delay-ms") {
            std::string value;
            std::string extra;
            if (!(line >> value) || (line >> extra) || !toNumber(value, result.restartDelayMs)) {
                error = where + "restart-delay-ms needs one number";
                return false;
            }
            continue;
        }
        Keys keys;
        std::string bad;
        if (!splitKeys(line, keys, bad)) {
            error = where + "expected key=value, got '" + bad + "'";
            return false;
        }
        if (word == "unit") {
            SimUnitDescription description;
            if (!parseUnit(keys, description, error)) {
                error = where + error;
                return false;
            }
            if (!ids.insert(description.elementId).second) {
                error = where + "duplicate unit id " + std::to_string(description.elementId);
                return false;
            }
            if (result.units.size() >= maxUnits) {
                error = where + "too many units";
                return false;
            }
            result.units.push_back(description);
        } else if (word == "fault") {
            Fault fault;
            if (!parseFault(keys, fault, error)) {
                error = where + error;
                return false;
            }
            // A fault can only name a unit from an earlier line, so unit lines have to come before
            // the faults that refer to them.
            if (!ids.count(fault.elementId)) {
                error = where + "fault for unknown unit " + std::to_string(fault.elementId);
                return false;
            }
            result.faults.push_back(fault);
        } else {
            error = where + "unknown item '" + word + "'";
            return false;
        }
    }
    scenario = std::move(result);
    return true;
}

// Messages from parse carry a line number but no path; `scenario` is untouched whether reading or
// parsing fails.
bool Scenario::load(const std::string& path, Scenario& scenario, std::string& error)
{
    std::string text;
    if (!readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    return parse(text, scenario, error);
}

} // namespace JOX::sim
