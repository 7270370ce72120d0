/*
 * Holds the declared parameter rows against a copy of the published table, then checks the
 * conversions that depend on them. The fixture declares the rows into a fresh container for each
 * test, and the tests read them back one by one by id. Host rows and meter rows share the same
 * field checks but differ in their flags: host rows can be automated and are persistent, meters
 * are neither. The last test follows plain and normalized values to the step the unit receives,
 * which takes a different path for level rows than for high-pass rows.
 */
#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/rvelmara_hpf_mapper.h>

#include <plugin_model/default_param_mapper.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using namespace JOX;

// Linear rows use their mapper for the unit value too, HighPass rows carry one for plain
// frequencies only, and NoMapper rows have none.
enum MapperKind { NoMapper, Linear, HighPass };

// The product's published table, row by row.
struct Expected {
    std::uint32_t id;
    const char* name;
    const char* units;
    int kind;
    // localScale is the plain amount of one unit step, (max - min) / remoteMax: Input Trim has 30
    // / 120 = 0.25 dB, Comp Threshold 40 / 80 = 0.5 dB.
    double min, max, def, localScale;
    int precision;
    double remoteMax;
    // The plain default counted in unit steps from the minimum: Comp Make Up has (4 - 0) / 0.25 =
    // 16, Input Trim (0 + 15) / 0.25 = 60.
    std::uint16_t remoteDefault;
    // Set to 1 on the lists with more than two choices; on/off rows and continuous rows have 0.
    int stepCount;
    MapperKind mapper;
};

const Expected hostTable[] = {
    {0, "Bypass", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {1, "Input Trim", "dB", 0, -15, 15, 0, 0.25, 2, 120, 60, 0, Linear},
    {2, "Input Insert", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {3, "Input HPF Freq", "Hz", 0, 11, 200, 11, 4.609756097560975, 0, 41, 0, 0, HighPass},
    {4, "Input HPF on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {5, "EQ LF Gain", "dB", 0, -15, 15, 0, 0.25, 2, 120, 60, 0, Linear},
    {6, "EQ LF Freq", "Hz", 1, 0, 7, 0, 1, 0, 7, 0, 1, NoMapper},
    {7, "EQ LF on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {8, "EQ HF Gain", "dB", 0, -15, 15, 0, 0.25, 2, 120, 60, 0, Linear},
    {9, "EQ HF Freq", "kHz", 1, 0, 7, 0, 1, 0, 7, 0, 1, NoMapper},
    {10, "EQ HF on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {11, "EQ on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {12, "Comp Threshold", "dB", 0, -20, 20, 0, 0.5, 1, 80, 40, 0, Linear},
    {13, "Comp Mix", "%", 0, 0, 100, 100, 1, 0, 100, 100, 0, Linear},
    {14, "Comp Make Up", "dB", 0, 0, 20, 4, 0.25, 2, 80, 16, 0, Linear},
    {15, "Comp Ratio High", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {16, "Comp SC Filter", "", 1, 0, 3, 0, 1, 0, 3, 0, 1, NoMapper},
    {17, "Comp Release", "", 1, 0, 3, 0, 1, 0, 3, 0, 1, NoMapper},
    {18, "Comp Attack Slow", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {19, "Comp on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {20, "Saturation Mix", "%", 0, 0, 100, 100, 1, 0, 100, 100, 0, Linear},
    {21, "Saturation Drive", "%", 0, 1, 100, 1, 1, 0, 99, 0, 0, Linear},
    {22, "Saturation on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {23, "Clip", "%", 0, 1, 100, 1, 1, 0, 99, 0, 0, Linear},
    {24, "Clipper on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {25, "Width HPF Freq", "Hz", 0, 47, 1000, 47, 19.06, 0, 50, 0, 0, HighPass},
    {26, "Width Level", "%", 0, 0, 100, 0, 1, 0, 100, 0, 0, Linear},
    {27, "Width on/off", "on/off", 1, 0, 1, 1, 1, 0, 1, 1, 0, NoMapper},
    {28, "Output Trim", "dB", 0, -15, 15, 0, 0.25, 2, 120, 60, 0, Linear},
    {29, "Output Insert", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {30, "Output Insert MS", "on/off", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
    {31, "EQ-Comp Order", "EQ->Comp/Comp->EQ", 1, 0, 1, 0, 1, 0, 1, 0, 0, NoMapper},
};

// The rows stand in declaration order, not in id order: 55 to 58 come before 51 to 54. The order
// test compares against this sequence, so sorting the table by id would break it.
const Expected meterTable[] = {
    {50, "COMP GR", "dB", 0, 0, 100, 0, 1, 0, 100, 0, 0, NoMapper},
    {55, "VU IN L", "dB", 0, 0, 48, 0, 1, 0, 48, 0, 0, NoMapper},
    {56, "VU IN R", "dB", 0, 0, 48, 0, 1, 0, 48, 0, 0, NoMapper},
    {57, "VU OUT L", "dB", 0, 0, 48, 0, 1, 0, 48, 0, 0, NoMapper},
    {58, "VU OUT R", "dB", 0, 0, 48, 0, 1, 0, 48, 0, 0, NoMapper},
    {51, "VU COMP IN PPM", "dB", 0, 0, 30, 0, 1, 0, 30, 0, 0, NoMapper},
    {52, "VU COMP OUT PPM", "dB", 0, 0, 30, 0, 1, 0, 30, 0, 0, NoMapper},
    {53, "Saturation Meter", "", 0, 0, 99, 0, 1, 0, 99, 0, 0, NoMapper},
    {54, "Clipper Meter", "", 0, 0, 99, 0, 1, 0, 99, 0, 0, NoMapper},
};

class ParameterTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RVelmaraParameters::declare(container));
        // The order test reads the ids after this call and still expects them as declared, so the
        // call must leave the product rows in that sequence.
        container.sortParameters(false);
    }
    DefaultParameterConfig row(std::uint32_t id) const
    {
        // A missing id is reported but does not stop the test, because a fatal assertion cannot be
        // used in a function that returns a value. The caller then goes on with a default row, so
        // further mismatches may follow from the same cause.
        DefaultParameterConfig d;
        EXPECT_TRUE(container.getParameterConfig(id, d)) << id;
        return d;
    }
    ParamContainer container{1};
};

void expectCommon(const DefaultParameterConfig& d, const Expected& e)
{
    EXPECT_EQ(d.getName(), e.name);
    EXPECT_EQ(d.getShortName(), e.name);
    EXPECT_EQ(d.getUnits(), e.units);
    EXPECT_EQ(d.getKind(), e.kind);
    EXPECT_EQ(d.getMin(), e.min);
    EXPECT_EQ(d.getMax(), e.max);
    // The container keeps the default as its normalized value reads back:
    // the high-pass rows' lowest frequency is their off position.
    EXPECT_EQ(d.getDefault(), e.mapper == HighPass ? 0.0 : e.def);
    // Compared with a tolerance of a few units in the last place, since the high-pass scales are
    // quotients such as 189 / 41.
    EXPECT_DOUBLE_EQ(d.getStep(), e.localScale);
    EXPECT_EQ(d.getPrecision(), e.precision);
    EXPECT_EQ(d.getRemoteMin(), 0.0);
    EXPECT_EQ(d.getRemoteMax(), e.remoteMax);
    EXPECT_EQ(d.getRemoteDefault(), e.remoteDefault);
    EXPECT_EQ(d.getRemoteStep(), 1.0);
    EXPECT_EQ(d.getStepCount(), e.stepCount);
    EXPECT_TRUE(d.isSolitary());
}

TEST_F(ParameterTable, HostRowsMatchThePublishedTable)
{
    for (const Expected& e : hostTable) {
        SCOPED_TRACE(e.name);
        const DefaultParameterConfig d = row(e.id);
        expectCommon(d, e);
        EXPECT_TRUE(d.isAutomatable());
        EXPECT_TRUE(d.getPersistent());
        EXPECT_TRUE(d.isHostParameter());
        EXPECT_FALSE(d.isGlobal() || d.isLocal() || d.isMeter() || d.getDefaultOnPresetChange());
        EXPECT_EQ(d.isBypass(), e.id == 0);
        // A row is marked exactly when it has a mapper, whichever of the two kinds it is, so a new
        // mapped row needs the mark as well.
        EXPECT_EQ(d.isMarked(), e.mapper != NoMapper);
        const auto mapper = d.getParamMapper();
        switch (e.mapper) {
        case NoMapper:
            EXPECT_EQ(mapper, nullptr);
            break;
        case Linear:
            EXPECT_NE(dynamic_cast<DefaultParamMapper*>(mapper.get()), nullptr);
            EXPECT_TRUE(d.hasParamMapper());
            break;
        case HighPass:
            EXPECT_NE(dynamic_cast<RVelmaraHPFMapper*>(mapper.get()), nullptr);
            // The mapper object exists but is not enabled for unit values. Step 20 shows 45.274
            // Hz; sent through the linear scale that frequency would become (45.274 - 11) / 4.6098
            // = 7.4, so the unit would get step 7 instead of 20.
            EXPECT_FALSE(d.hasParamMapper()) << "the unit takes the linear step";
            break;
        }
        // A list row needs one name for each value from 0 to its maximum, so a maximum of 7 takes
        // eight names and an on/off row two.
        if (e.kind == 1)
            EXPECT_EQ(d.getValueNames().size(), static_cast<std::size_t>(e.max) + 1);
        else
            EXPECT_TRUE(d.getValueNames().empty());
    }
}

TEST_F(ParameterTable, MetersComeFromTheUnitOnlyAndOnlyGainReductionReachesTheHost)
{
    for (const Expected& e : meterTable) {
        SCOPED_TRACE(e.name);
        const DefaultParameterConfig d = row(e.id);
        expectCommon(d, e);
        EXPECT_FALSE(d.isAutomatable());
        EXPECT_TRUE(d.isGlobal());
        EXPECT_FALSE(d.getPersistent());
        EXPECT_TRUE(d.getDefaultOnPresetChange());
        EXPECT_TRUE(d.isLocal()) << "never sent to the unit";
        // Gain reduction, id 50, is the one meter that is also a host parameter; the level,
        // saturation and clipper meters must stay out of the host's list.
        EXPECT_EQ(d.isMeter(), e.id == 50);
        EXPECT_EQ(d.isHostParameter(), e.id == 50);
        EXPECT_FALSE(d.isBypass() || d.isMarked());
        EXPECT_EQ(d.getParamMapper(), nullptr);
    }
}

TEST_F(ParameterTable, DeclarationOrderAndValueNames)
{
    std::vector<std::uint32_t> expected;
    for (const Expected& e : hostTable)
        expected.push_back(e.id);
    for (const Expected& e : meterTable)
        expected.push_back(e.id);
    std::vector<std::uint32_t> ids;
    // The container adds parameters of its own with ids above 99, which are not part of the
    // product's table and are left out of the comparison.
    for (const std::uint32_t id : container.getParameterIds())
        if (id <= 99)
            ids.push_back(id);
    EXPECT_EQ(ids, expected);

    // Copies the names into a vector so that they can be compared whole and indexed; the index is
    // the parameter's plain value.
    const auto names = [&](std::uint32_t id) {
        const auto list = row(id).getValueNames();
        return std::vector<std::string>(list.begin(), list.end());
    };
    EXPECT_EQ(names(6), (std::vector<std::string>{"33 Hz", "60 Hz", "100 Hz", "150 Hz", "220 Hz", "300 Hz",
                                                  "410 Hz", "500 Hz"}));
    EXPECT_EQ(names(9).at(3), "6000 Hz");
    EXPECT_EQ(names(17).at(3), "Auto");
    EXPECT_EQ(names(16), (std::vector<std::string>{"Off", "60 Hz", "90 Hz", "150 Hz"}));
    EXPECT_EQ(names(0), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(names(31), (std::vector<std::string>{"EQ->Comp", "Comp->EQ"}));
}

// What the unit receives for a normalized value: through the enabled mapper
// to a plain value and then to unit steps, or linearly over the unit range.
std::uint16_t unitValue(const DefaultParameterConfig& d, double normalized)
{
    // hasParamMapper, not getParamMapper, decides the path: a high-pass row has a mapper and still
    // takes the linear branch below, where 20 / 41 of a range of 41 gives step 20.
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

TEST_F(ParameterTable, UnitValuesOfTheLevelsAndTheHighPassSteps)
{
    // The expected step is (plain - min) / localScale: 0.25 dB on row 1 gives 15.25 / 0.25 = 61,
    // and 0.5 dB on row 12 gives 20.5 / 0.5 = 41. Rows 21 and 23 start at 1, so 100 gives 99 and
    // 50 gives 49.
    const struct {
        std::uint32_t id;
        double plain;
        std::uint16_t unit;
    } cases[] = {
        {1, 0, 60},  {1, -15, 0}, {1, 15, 120}, {1, 0.25, 61}, {12, 0.5, 41}, {12, -20, 0},
        {14, 4, 16}, {21, 1, 0},  {21, 100, 99}, {23, 50, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.plain));
        const DefaultParameterConfig d = row(c.id);
        EXPECT_EQ(unitValue(d, plainToNormalized(d, c.plain, true)), c.unit);
    }

    const DefaultParameterConfig input = row(RVelmaraParameters::InputHpfFreq);
    EXPECT_EQ(unitValue(input, 0.0), 0);
    EXPECT_EQ(input.getParamMapper()->toPlain(0.0, false), 0.0) << "off";
    EXPECT_EQ(unitValue(input, 1.0), 41);
    EXPECT_EQ(input.getParamMapper()->toPlain(1.0, false), 200.0);
    // A unit step k reads back as k/41 and shows the frequency of that step.
    for (const std::uint16_t k : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{20}, std::uint16_t{41}}) {
        const double normalized = k / 41.0;
        EXPECT_EQ(unitValue(input, normalized), k);
        const double plain = input.getParamMapper()->toPlain(normalized, false);
        // Step 0 alone may read as 0 Hz; step 1 already shows 11.806 Hz, so off and the lowest
        // frequency cannot be confused.
        EXPECT_EQ(plain == 0.0, k == 0) << k;
    }
    // The width filter has 50 steps, so half the range is step 25.
    EXPECT_EQ(unitValue(row(RVelmaraParameters::WidthHpfFreq), 0.5), 25);
}

} // namespace
