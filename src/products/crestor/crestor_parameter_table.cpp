/*
 * Builds the product's parameter descriptions from two tables of rows and hands them one by one to
 * a parameter container. hostRows makes the host rows through three small helpers, so that a row
 * states only what differs, and meterRows holds the meters as constants. declare walks the host
 * rows first and the meters after them, turns each into a DefaultParameterConfig, sets its flags
 * and mapper, and stops at the first row the container refuses. Ids are written out in the rows,
 * so a row's place in a table does not decide its id.
 */
#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/rvelmara_hpf_mapper.h>

#include <plugin_model/default_param_mapper.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <list>
#include <memory>
#include <string>

namespace JOX::RVelmaraParameters {
namespace {

// Chooses how declare converts a row's values: None attaches no mapper, Linear a
// DefaultParamMapper, HighPass the product's logarithmic one, which is attached but left disabled.
enum class Mapper { None, Linear, HighPass };

// Rows are filled by position, here and in the helpers of hostRows, so a field moved or inserted
// must be changed in each of those initialisers too. The names are pointers to string literals and
// need no owner.
struct HostRow {
    std::int32_t id;
    const char* name;
    const char* units;
    std::int32_t kind;
    double min, max, defaultValue, localScale;
    std::int32_t precision;
    double remoteMax;
    std::uint16_t remoteDefault;
    std::list<std::string> valueNames;
    Mapper mapper;
    bool hostSteps;
};

struct MeterRow {
    std::int32_t id;
    const char* name;
    const char* units;
    double max;
    bool forwardToHost; ///< also keeps the host-parameter flag
};

std::list<std::string> hertz(std::initializer_list<int> frequencies)
{
    std::list<std::string> names;
    for (const int f : frequencies)
        names.push_back(std::to_string(f) + " Hz");
    return names;
}

std::list<HostRow> hostRows()
{
    const std::list<std::string> offOn{"Off", "On"};
    // The same number serves as plain default and as unit default, because both scales run from 0
    // to 1.
    const auto onOff = [&](std::int32_t id, const char* name, std::uint16_t on) {
        return HostRow{id, name, "on/off", 1, 0, 1, double(on), 1, 0, 1, on, offOn, Mapper::None, false};
    };
    // The numbers of a row depend on each other: remoteMax is (max - min) / scale and remoteDef is
    // (def - min) / scale. Comp Make Up spans 20 dB in steps of 0.25, so 80 steps, and its default
    // of 4 dB is step 16. Change one and the others must follow.
    const auto level = [](std::int32_t id, const char* name, const char* units, double min, double max, double def,
                          double scale, std::int32_t precision, double remoteMax, std::uint16_t remoteDef) {
        return HostRow{id, name, units, 0, min, max, def, scale, precision, remoteMax, remoteDef, {}, Mapper::Linear, false};
    };
    const auto list = [](std::int32_t id, const char* name, const char* units, std::list<std::string> names,
                         bool hostSteps) {
        // Positions count from 0, so eight names give a maximum of 7. An empty list would wrap
        // size() - 1 round to a huge number, so at least one name is needed. The size is read
        // before names is moved into the row.
        const double last = double(names.size() - 1);
        return HostRow{id, name, units, 1, 0, last, 0, 1, 0, last, 0, std::move(names), Mapper::None, hostSteps};
    };
    return {
        onOff(0, "Bypass", 0),
        level(1, "Input Trim", "dB", -15, 15, 0, 0.25, 2, 120, 60),
        onOff(2, "Input Insert", 0),
        // 41 unit steps over 189 Hz; the mapper places them logarithmically.
        HostRow{3, "Input HPF Freq", "Hz", 0, 11, 200, 11, 189.0 / 41.0, 0, 41, 0, {}, Mapper::HighPass, false},
        onOff(4, "Input HPF on/off", 1),
        level(5, "EQ LF Gain", "dB", -15, 15, 0, 0.25, 2, 120, 60),
        list(6, "EQ LF Freq", "Hz", hertz({33, 60, 100, 150, 220, 300, 410, 500}), true),
        onOff(7, "EQ LF on/off", 1),
        level(8, "EQ HF Gain", "dB", -15, 15, 0, 0.25, 2, 120, 60),
        // The positions are named in hertz although the row's unit says kHz.
        list(9, "EQ HF Freq", "kHz", hertz({1800, 2800, 4100, 6000, 8200, 13000, 18000, 28000}), true),
        onOff(10, "EQ HF on/off", 1),
        onOff(11, "EQ on/off", 1),
        level(12, "Comp Threshold", "dB", -20, 20, 0, 0.5, 1, 80, 40),
        level(13, "Comp Mix", "%", 0, 100, 100, 1, 0, 100, 100),
        level(14, "Comp Make Up", "dB", 0, 20, 4, 0.25, 2, 80, 16),
        list(15, "Comp Ratio High", "on/off", {"Low", "High"}, false),
        list(16, "Comp SC Filter", "", {"Off", "60 Hz", "90 Hz", "150 Hz"}, true),
        list(17, "Comp Release", "", {"Slow", "Mid", "Fast", "Auto"}, true),
        list(18, "Comp Attack Slow", "on/off", {"Slow", "Fast"}, false),
        onOff(19, "Comp on/off", 1),
        level(20, "Saturation Mix", "%", 0, 100, 100, 1, 0, 100, 100),
        level(21, "Saturation Drive", "%", 1, 100, 1, 1, 0, 99, 0),
        onOff(22, "Saturation on/off", 1),
        level(23, "Clip", "%", 1, 100, 1, 1, 0, 99, 0),
        onOff(24, "Clipper on/off", 1),
        HostRow{25, "Width HPF Freq", "Hz", 0, 47, 1000, 47, 19.06, 0, 50, 0, {}, Mapper::HighPass, false},
        level(26, "Width Level", "%", 0, 100, 0, 1, 0, 100, 0),
        onOff(27, "Width on/off", 1),
        level(28, "Output Trim", "dB", -15, 15, 0, 0.25, 2, 120, 60),
        onOff(29, "Output Insert", 0),
        onOff(30, "Output Insert MS", 0),
        list(31, "EQ-Comp Order", "EQ->Comp/Comp->EQ", {"EQ->Comp", "Comp->EQ"}, false),
    };
}

constexpr MeterRow meterRows[] = {
    {50, "COMP GR", "dB", 100, true},          {55, "VU IN L", "dB", 48, false},
    {56, "VU IN R", "dB", 48, false},          {57, "VU OUT L", "dB", 48, false},
    {58, "VU OUT R", "dB", 48, false},         {51, "VU COMP IN PPM", "dB", 30, false},
    {52, "VU COMP OUT PPM", "dB", 30, false},  {53, "Saturation Meter", "", 99, false},
    {54, "Clipper Meter", "", 99, false},
};

} // namespace

bool declare(IParamContainer& container)
{
    // One working description, reset by assignment for every row, as the
    // rows' flags must not leak from one row into the next.
    DefaultParameterConfig working;
    for (const HostRow& row : hostRows()) {
        working = DefaultParameterConfig(row.kind, row.name, row.units, true, row.id, row.min, row.max,
                                         row.defaultValue, row.localScale, row.precision, 0, row.remoteMax,
                                         row.remoteDefault, 1.0, true);
        if (!row.valueNames.empty())
            working.setValueNames(row.valueNames);
        if (row.mapper != Mapper::None) {
            // The mapper is built from working, so this has to come after the range and names of
            // the row are in place.
            working.setMarked();
            if (row.mapper == Mapper::Linear) {
                working.setParamMapper(std::make_shared<DefaultParamMapper>(working));
            } else {
                working.setParamMapper(std::make_shared<RVelmaraHPFMapper>(working));
                // Displays use the logarithmic steps; the unit takes the
                // linear step number.
                working.setParamMapperEnabled(false);
            }
        }
        // Set by the lists with more than two positions; two-position lists and on/off rows leave
        // the step count as constructed.
        if (row.hostSteps)
            working.setStepCount(1);
        working.setSolitary();
        if (row.id == static_cast<std::int32_t>(Bypass))
            working.setBypass();
        if (!container.setParameterConfig(static_cast<std::uint32_t>(row.id), working))
            return false;
    }
    for (const MeterRow& row : meterRows) {
        // A scale of 1 and the same maximum on both sides make a meter's unit reading and its
        // plain value the same number.
        working = DefaultParameterConfig(0, row.name, row.units, false, row.id, 0, row.max, 0, 1, 0, 0, row.max, 0,
                                         1.0, true);
        // One reading for the whole instance, from the unit only, reset by
        // every preset load.
        working.setGlobal(true);
        working.setPersistent(false);
        working.setDefaultOnPresetChange(true);
        working.setLocal();
        if (row.forwardToHost)
            working.setMeter();
        else
            working.setHostParameter(false);
        working.setSolitary();
        if (!container.setParameterConfig(static_cast<std::uint32_t>(row.id), working))
            return false;
    }
    return true;
}

} // namespace JOX::RVelmaraParameters
