/*
 * Declares the product's parameters as a table of rows and writes each row into a parameter
 * container. declare builds a DefaultParameterConfig from the plain columns, lets applyFlags and
 * applyMapper add what the columns do not say, and stores the result under the row's id. Two unit
 * configuration parameters stay outside the table and come from addUnitConfigParameters. The
 * widget proxy refers to rows by the same ids, so renumbering a row means changing its control
 * table as well.
 */
#include <products_meldra/level_mapper.h>
#include <products_meldra/meldra_parameter_table.h>

#include <plugin_model/default_param_mapper.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <list>
#include <memory>
#include <string>

namespace JOX::MeldraParameters {
namespace {

// The bits combine: VU and VU clip carry Meter and NotInState together.
enum Flags : unsigned {
    None = 0,
    MasterSection = 1u << 0, ///< one value for the unit, on the first channel
    WordValue = 1u << 1,     ///< 16-bit unit value
    NotInState = 1u << 2,
    Meter = 1u << 3, ///< reported by the unit; never sent, never the host's
};

enum class Mapper { None, Snapped, Level };

struct Row {
    std::uint32_t id;
    const char* name;
    std::int32_t kind;
    const char* units;
    bool editable;
    double min, max, defaultValue, step;
    std::int32_t precision;
    // The unit counts whole steps from min, so this is (max - min) / step: 65 / 0.025 = 2600 for
    // Level, 15 / 0.025 = 600 for Volume Trim, 30 / 0.25 = 120 for the gains. A change of min, max
    // or step has to be carried over here by hand.
    double remoteMax;
    // The default in the same steps: (0 + 50) / 0.025 = 2000 for Level and (0 + 10) / 0.025 = 400
    // for Volume Trim.
    std::uint16_t remoteDefault;
    std::list<std::string> valueNames;
    unsigned flags;
    Mapper mapper;
};

std::list<std::string> padNames()
{
    std::list<std::string> names;
    for (int db = 0; db <= 15; ++db)
        names.push_back(std::to_string(db) + " dB");
    return names;
}

std::list<Row> rows()
{
    const std::list<std::string> offOn{"Off", "On"};
    // Positions count from 0, so max is the last index and not the number of positions: Track Mode
    // has max 2 and three names. Rows made here are editable, which is why Group, a list that is
    // not, is written out as a full Row.
    const auto list = [](std::uint32_t id, const char* name, const char* units, double max, double def,
                         std::list<std::string> names, unsigned flags = None) {
        return Row{id, name, 1, units, true, 0, max, def, 1, 0, max, static_cast<std::uint16_t>(def),
                   std::move(names), flags, Mapper::None};
    };
    // Unit value and plain value are the same number, as min is 0 and step is 1. The default is
    // cast to 16 unsigned bits, so it must not be negative.
    const auto whole = [](std::uint32_t id, const char* name, const char* units, bool editable, double max,
                          double def, unsigned flags = None) {
        return Row{id, name, 0, units, editable, 0, max, def, 1, 0, max, static_cast<std::uint16_t>(def), {},
                   flags, Mapper::None};
    };
    // 0 dB sits at unit value 60, the middle of 0 to 120, because the range is symmetrical.
    const auto gain = [](std::uint32_t id, const char* name) {
        return Row{id, name, 0, "dB", true, -15, 15, 0, 0.25, 2, 120, 60, {}, MasterSection, Mapper::Snapped};
    };
    return {
        Row{9, "Level", 0, "dB", true, -50, 15, 0, 0.025, 2, 2600, 2000, {}, WordValue, Mapper::Level},
        whole(10, "THD", "%", true, 100, 0),
        list(11, "Solo", "", 1, 0, offOn),
        list(12, "Mute", "", 1, 0, offOn),
        list(13, "Track Mode", "Mono/Dual/Stereo", 2, 0, {"Mono", "Dual", "Stereo"}),
        Row{14, "Volume Trim", 0, "dB", true, -10, 5, 0, 0.025, 2, 600, 400, {}, WordValue, Mapper::None},
        Row{15, "Group", 1, "group", false, 0, 8, 0, 1, 0, 8, 0,
            {"None", "Group 1", "Group 2", "Group 3", "Group 4", "Group 1 Disabled", "Group 2 Disabled",
             "Group 3 Disabled", "Group 4 Disabled"},
            NotInState, Mapper::None},
        list(16, "Solo safe", "on/off", 1, 0, offOn),
        whole(0, "Width", "%", true, 100, 0, MasterSection),
        list(1, "Width bypass (Off/On)", "Off/On", 1, 0, offOn, MasterSection),
        gain(2, "Output"),
        gain(3, "Iron Output"),
        list(5, "Iron", "On/Off", 1, 0, offOn, MasterSection),
        list(4, "Iron Pad", "dB", 15, 3, padNames(), MasterSection),
        list(17, "Routing (Pre/Post Fader)", "Pre/Post", 1, 0, {"Pre", "Post"}),
        list(6, "Insert 1 (Off/On)", "Off/On", 1, 0, offOn, MasterSection),
        list(7, "Insert 2 (Off/On)", "Off/On", 1, 0, offOn, MasterSection),
        list(8, "Insert Order", "1-2 / 2-1", 1, 0, {"1-2", "2-1"}, MasterSection),
        // Five positions, four names, in the unit's own order.
        list(18, "Balance (Auto/L/C/R/Off)", "Auto/L/C/R/Off", 4, 0, {"Auto", "L", "R", "C"}),
        list(19, "THD State", "on/off", 1, 1, offOn),
        whole(52, "Channel Color", "color", false, 11, 11),
        whole(50, "VU", "dB", false, 80, 0, Meter | NotInState),
        whole(51, "VU clip", "OFF/ON", false, 1, 0, Meter | NotInState),
    };
}

void applyFlags(const Row& row, DefaultParameterConfig& d)
{
    // The widget proxy relies on the solitary mark: it drops an update of such a row that arrives
    // for a channel other than 0.
    if (row.flags & MasterSection) {
        d.setSolitary();
        d.setUnitWide();
    }
    if (row.flags & NotInState) {
        // One value for every bank, and no value of its own in the state
        // chunk: the chunk writes the default of a non-persistent parameter
        // and a load keeps the current value.
        d.setGlobal(true);
        d.setPersistent(false);
    }
    // Comes after the block above because the meter rows have both flags: setLocal has to follow
    // setGlobal(true) to have the last word.
    if (row.flags & Meter) {
        // Read from the unit only, reset by every preset load.
        d.setLocal();
        d.setDefaultOnPresetChange(true);
        d.setPersistent(false);
        d.setHostParameter(false);
    }
}

// Runs after the value names and flags are set, so the mapper is constructed from a description
// that already has them.
void applyMapper(const Row& row, DefaultParameterConfig& d)
{
    if (row.mapper == Mapper::Snapped) {
        d.setParamMapper(std::make_shared<DefaultParamMapper>(d));
    } else if (row.mapper == Mapper::Level) {
        d.setParamMapper(std::make_shared<LevelMapper>(d));
        // The unit's value stays linear over 0..2600; the mapper only snaps
        // and writes the texts.
        d.setParamMapperEnabled(false);
    }
}

} // namespace

// Stops at the first row the container refuses. The rows stored before it are not taken back, so a
// caller has to treat false as fatal; the plugin start does so by throwing.
bool declare(IParamContainer& container)
{
    // One working description, reset by assignment for every row, so that no
    // flag of a row leaks into the next.
    DefaultParameterConfig working;
    for (const Row& row : rows()) {
        working = DefaultParameterConfig(row.kind, row.name, row.units, row.editable, static_cast<std::int32_t>(row.id),
                                         row.min, row.max, row.defaultValue, row.step, row.precision, 0,
                                         row.remoteMax, row.remoteDefault, 1.0, true);
        if (!row.valueNames.empty())
            working.setValueNames(row.valueNames);
        applyFlags(row, working);
        applyMapper(row, working);
        // Level and Volume Trim go up to 2600 and 600, more than the 255 a single byte can hold.
        if (row.flags & WordValue)
            working.setWideValue();
        if (!container.setParameterConfig(row.id, working))
            return false;
    }
    return true;
}

// The prototype gets these two while it is being made, apart from the step that declares the
// table. A refusal is ignored here, where declare would report it.
void addUnitConfigParameters(IParamContainer& container)
{
    DefaultParameterConfig mode(0, "SimpleUnitModeId", "mode", false, SimpleUnitMode, 0, 1, 0, 1, 0, 0, 1, 0, 1.0,
                                true);
    mode.setGlobal(true);
    (void)container.setParameterConfig(SimpleUnitMode, std::move(mode));
    DefaultParameterConfig binary(0, "UnitBinaryConfig", "config", false, UnitBinaryConfig, 0, 65535, 0, 1, 0, 0,
                                  65535, 0, 1.0, true);
    binary.setGlobal(true);
    (void)container.setParameterConfig(UnitBinaryConfig, std::move(binary));
}

} // namespace JOX::MeldraParameters
