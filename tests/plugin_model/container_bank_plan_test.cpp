// Storing tables of plain bank values by a plan: bit for bit what converting
// each value by its description and storing it one at a time gives, with
// every value the plan cannot take left to the caller.
#include "model_fixtures.h"

#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_conversions.h>

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

namespace {

using namespace JOX;
using vexo::test::ModeRecorder;
using vexo::test::percentParam;
using vexo::test::rangeParam;

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
const double JustPastOne = std::nextafter(1.0, 2.0);

// Local parameters, one of each kind of range and rule.
constexpr std::uint32_t Byte = 0;      // 0..255
constexpr std::uint32_t Inverted = 1;  // 10..-10
constexpr std::uint32_t Fraction = 2;  // -0.5..1.5, bounds not whole
constexpr std::uint32_t Wide = 3;      // 0..100000, too many whole numbers to keep
constexpr std::uint32_t Empty = 4;     // 5..5
constexpr std::uint32_t Raw = 5;       // 0..100, raw
constexpr std::uint32_t Mapped = 6;    // 0..100 through a mapper
constexpr std::uint32_t Shape = 7;     // 0..4, drives mapper 3
constexpr std::uint32_t SignedByte = 8; // -128..127
constexpr std::uint32_t Extended = 151;

/// Three parameter channels, two in use (unless told), two banks.
struct PlanUnit {
    std::shared_ptr<std::vector<std::pair<int, int>>> modes = std::make_shared<std::vector<std::pair<int, int>>>();
    std::unique_ptr<ParamContainer> container = std::make_unique<ParamContainer>(2);

    explicit PlanUnit(std::uint32_t channelsInUse = 2)
    {
        container->setParameterChannels(3);
        auto raw = percentParam(Raw, "Raw");
        raw.rawValue = true;
        auto mapped = percentParam(Mapped, "Mapped");
        mapped.setParamMapper(std::make_shared<ModeRecorder>(modes));
        auto shape = rangeParam(Shape, "Shape", 0, 4, 0);
        shape.triggeredMapperId = 3;
        for (const auto& d : {rangeParam(Byte, "Byte", 0, 255, 0), rangeParam(Inverted, "Inverted", 10, -10, 0),
                              rangeParam(Fraction, "Fraction", -0.5, 1.5, 0, 0.1, 1),
                              rangeParam(Wide, "Wide", 0, 100000, 0), rangeParam(Empty, "Empty", 5, 5, 5), raw,
                              mapped, shape, rangeParam(SignedByte, "SignedByte", -128, 127, 0)})
            EXPECT_TRUE(container->setParameterConfig(static_cast<std::uint32_t>(d.getId()), d));
        EXPECT_TRUE(container->setParameterConfig(Extended, percentParam(Extended, "Extended")));
        container->sortParameters(false);
        container->setChannelCount(channelsInUse);
        modes->clear();
    }
};

/// Converts one value as its description says under `rules` and stores it:
/// the caller's one-by-one way, and the reference.
void storeOne(IParamContainer& c, std::uint8_t bank, std::uint8_t configuration, const BankValuePlan::Rules& rules,
              std::uint32_t id, double plain)
{
    DefaultParameterConfig d;
    if (!c.getParameterConfig(id, d))
        return;
    const double normalized = rules.rawIsNormalized && d.isRawValue() ? std::min(std::max(plain, 0.0), 1.0)
                                                                      : plainToNormalized(d, plain, rules.throughMappers);
    c.setBankValue(bank, configuration, id, normalized);
}

struct PlanCase {
    const char* name;
    std::uint8_t bank;
    std::uint8_t configuration;
    BankValuePlan::Rules rules;
    std::vector<std::uint32_t> ids;
    std::vector<double> plain;
    /// The positions the plan leaves to the caller.
    std::vector<std::size_t> oneByOne;
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlannedBankValues : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlannedBankValues, StoreBitForBitWhatOneAtATimeStores)
{
    const PlanCase& c = GetParam();
    ASSERT_EQ(c.ids.size(), c.plain.size());
    PlanUnit single;
    PlanUnit planned;
    for (std::size_t i = 0; i < c.ids.size(); ++i)
        storeOne(*single.container, c.bank, c.configuration, c.rules, c.ids[i], c.plain[i]);

    BankValuePlan plan;
    planned.container->planBankValues(c.ids, c.rules, plan);
    ASSERT_EQ(plan.size(), c.ids.size());
    const PlainValueTable table{reinterpret_cast<const std::byte*>(c.plain.data()), sizeof(double), c.plain.size()};
    std::vector<std::size_t> left;
    for (std::size_t i = planned.container->storePlainBankValues(c.bank, c.configuration, plan, table, 0);
         i < c.ids.size(); i = planned.container->storePlainBankValues(c.bank, c.configuration, plan, table, i + 1)) {
        left.push_back(i);
        storeOne(*planned.container, c.bank, c.configuration, c.rules, c.ids[i], c.plain[i]);
    }

    EXPECT_EQ(left, c.oneByOne) << "positions left to the caller";
    EXPECT_EQ(*planned.modes, *single.modes) << "mapper modes";
    std::vector<std::uint32_t> checked = c.ids;
    for (std::uint32_t channel = 0; channel < 3; ++channel)
        for (std::uint32_t local = 0; local <= SignedByte; ++local)
            checked.push_back(channel * 2000 + local);
    for (std::uint8_t b = 0; b < 2; ++b)
        for (std::uint8_t k = 0; k < 3; ++k)
            for (const std::uint32_t id : checked)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(planned.container->getBankValue(b, k, id)),
                          std::bit_cast<std::uint64_t>(single.container->getBankValue(b, k, id)))
                    << "id " << id << " in bank " << int(b) << ", configuration " << int(k) << ": "
                    << planned.container->getBankValue(b, k, id) << " against "
                    << single.container->getBankValue(b, k, id);
}

constexpr BankValuePlan::Rules Linear{};
constexpr BankValuePlan::Rules ChunkRules{true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlannedBankValues,
    ::testing::Values(
        PlanCase{"RangesOfEachKind",
                 1,
                 1,
                 Linear,
                 {Byte, Inverted, Fraction, Wide, Empty, SignedByte, 2000 + Byte, 2000 + Inverted, 2000 + Fraction,
                  2000 + Wide, 2000 + Empty, 2000 + SignedByte},
                 {17, 3, 0.7, 99999, 5, -100, 254.5, -10, 1.5, 12345.25, 7, 127},
                 {}},
        PlanCase{"ZerosOfEitherSignAndValuesJustPastTheBounds",
                 0,
                 1,
                 Linear,
                 {Byte, Byte, Inverted, Inverted, Fraction, SignedByte, SignedByte, Wide, Byte, Fraction},
                 {-0.0, 0.0, -0.0, 0.0, -0.0, -0.0, JustPastOne, -0.0, 255.00000000000003, 1.5000000000000002},
                 {}},
        PlanCase{"ValuesThatAreNoNumberGoOneByOne",
                 1,
                 0,
                 Linear,
                 {Byte, Inverted, Fraction, 2000 + Byte, SignedByte},
                 {NotANumber, Inf, -Inf, 12, -NotANumber},
                 {0, 1, 2, 4}},
        PlanCase{"RawValuesAreNormalizedUnderChunkRules",
                 1,
                 2,
                 ChunkRules,
                 {Raw, Raw, Raw, Raw, 2000 + Raw},
                 {0.25, JustPastOne, -0.0, -3, 1.0},
                 {}},
        PlanCase{"RawValuesAreLinearWithoutThem", 1, 2, Linear, {Raw, 2000 + Raw}, {25, 100.5}, {}},
        PlanCase{"MappedValuesGoOneByOneUnderChunkRules", 1, 0, ChunkRules, {Byte, Mapped, 2000 + Mapped, Byte},
                 {1, 50, 70, 2}, {1, 2}},
        PlanCase{"DrivingAMapperInTheConfigurationInUseGoesOneByOne",
                 0,
                 0,
                 ChunkRules,
                 {Byte, Shape, 2000 + Shape, Byte},
                 {4, 3, 1, 5},
                 {1, 2}},
        PlanCase{"DrivingAMapperElsewhereIsStored", 1, 0, ChunkRules, {Shape, 2000 + Shape}, {3, 2}, {}},
        PlanCase{"ExtendedUnknownAndUnusedIdsGoOneByOneOrAreSkipped",
                 1,
                 1,
                 Linear,
                 {Extended, 152, 4000 + Byte, Byte, 99, 2000 + 50},
                 {40, 1, 9, 9, 3, 4},
                 {0, 2}},
        // Locals 5 to 8 lie side by side and keep whole quotients under
        // linear rules: four of them go in one store unless one value is no
        // whole number of its range.
        PlanCase{"FoursSideBySideUnlessAValueIsNoWholeNumberOfItsRange",
                 1,
                 2,
                 Linear,
                 {Raw, Mapped, Shape, SignedByte, 2000 + Raw, 2000 + Mapped, 2000 + Shape, 2000 + SignedByte, Raw,
                  Mapped, Shape, SignedByte, 2000 + Raw},
                 {25, 100, 4, -128, 3, 50.5, 2, 127, -0.0, 101, 0, 127.0, 7},
                 {}},
        // A four with no number, or with a whole number too large for the
        // kept quotients, is not stored at once: no number is left to the
        // caller, the large number converts by the division.
        PlanCase{"FoursWithNoNumberOrAHugeWholeNumberGoOneByOne",
                 1,
                 2,
                 Linear,
                 {Raw, Mapped, Shape, SignedByte, 2000 + Raw, 2000 + Mapped, 2000 + Shape, 2000 + SignedByte},
                 {25, NotANumber, 4, -128, 3, 9007199254740992.0, 2, 127},
                 {1}},
        PlanCase{"FoursAfterAValueLeftToTheCaller",
                 0,
                 1,
                 Linear,
                 {Extended, Byte, Byte, Byte, Raw, Mapped, Shape, SignedByte, 2000 + Raw},
                 {40, 1, 2, 3, 10, 20, 3, -5, 99},
                 {0}},
        PlanCase{"RepeatedIdsKeepTheLast", 1, 1, Linear, {Byte, Byte, 2000 + Byte, Byte}, {1, 2, 3, 4}, {}},
        PlanCase{"BankOutOfRangeLeavesEveryValue", 2, 0, Linear, {Byte, Inverted}, {1, 2}, {0, 1}},
        PlanCase{"ConfigurationOutOfRangeLeavesEveryValue", 0, 3, Linear, {Byte}, {1}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole numbers convert by kept quotients: each must be the division's to
// the last bit, at both ends of every range and just beyond them.
TEST(PlannedBankValuesOfWholeNumbers, ConvertAsTheDescriptionDoes)
{
    struct Range {
        std::uint32_t id;
        int first;
        int last;
    };
    PlanUnit unit;
    BankValuePlan plan;
    for (const Range& r : {Range{Byte, -2, 257}, Range{Inverted, -12, 12}, Range{SignedByte, -130, 129},
                           Range{Empty, 3, 7}, Range{Wide, -1, 300}}) {
        DefaultParameterConfig d;
        ASSERT_TRUE(unit.container->getParameterConfig(r.id, d));
        const std::vector<std::uint32_t> ids = {r.id};
        unit.container->planBankValues(ids, Linear, plan);
        for (int v = r.first; v <= r.last; ++v) {
            const double plain = v;
            const PlainValueTable table{reinterpret_cast<const std::byte*>(&plain), sizeof(double), 1};
            ASSERT_EQ(unit.container->storePlainBankValues(1, 2, plan, table, 0), 1u);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(unit.container->getBankValue(1, 2, r.id)),
                      std::bit_cast<std::uint64_t>(plainToNormalized(d, plain, false)))
                << d.getName() << " at " << v;
        }
    }
}

TEST(PlannedBankValuesWithConstants, LeaveEveryValueToTheCaller)
{
    PlanUnit unit;
    unit.container->setConstantParameter(0, Byte, 40);
    BankValuePlan plan;
    const std::vector<std::uint32_t> ids = {Inverted, Byte};
    const std::vector<double> plain = {3, 100};
    unit.container->planBankValues(ids, Linear, plan);
    const PlainValueTable table{reinterpret_cast<const std::byte*>(plain.data()), sizeof(double), plain.size()};
    const double before = unit.container->getBankValue(1, 0, Inverted);
    EXPECT_EQ(unit.container->storePlainBankValues(1, 0, plan, table, 0), 0u);
    EXPECT_EQ(unit.container->storePlainBankValues(1, 0, plan, table, 1), 1u);
    EXPECT_EQ(unit.container->getBankValue(1, 0, Inverted), before) << "nothing stored";
    EXPECT_NE(before, 0.35) << "what the plan would have stored";
}

// Values are read in place from records: a table of (id, value) pairs.
TEST(PlannedBankValuesFromRecords, ReadEachValueAtItsStride)
{
    struct Record {
        std::uint32_t id;
        double plain;
    };
    const std::vector<Record> records = {{Byte, 51}, {Inverted, -5}, {SignedByte, 0}};
    PlanUnit unit;
    BankValuePlan plan;
    const std::vector<std::uint32_t> ids = {Byte, Inverted, SignedByte};
    unit.container->planBankValues(ids, Linear, plan);
    const PlainValueTable table{reinterpret_cast<const std::byte*>(&records.front().plain), sizeof(Record),
                                records.size()};
    ASSERT_EQ(unit.container->storePlainBankValues(1, 1, plan, table, 0), 3u);
    EXPECT_EQ(unit.container->getBankValue(1, 1, Byte), 0.2);
    EXPECT_EQ(unit.container->getBankValue(1, 1, Inverted), 0.75);
    EXPECT_EQ(unit.container->getBankValue(1, 1, SignedByte), 128.0 / 255.0);
}

// Values as a saved file holds them: big-endian, 12-byte records of an id
// and a value.
TEST(PlannedBankValuesFromRecords, ReadBigEndianValuesInPlace)
{
    const std::vector<std::pair<std::uint32_t, double>> records = {{Byte, 51}, {Inverted, -5}, {Fraction, 0.7}};
    std::vector<std::byte> bytes(records.size() * 12);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(records[i].second);
        for (int k = 0; k < 8; ++k)
            bytes[i * 12 + 4 + k] = static_cast<std::byte>(bits >> (56 - 8 * k));
    }
    PlanUnit unit;
    BankValuePlan plan;
    const std::vector<std::uint32_t> ids = {Byte, Inverted, Fraction};
    unit.container->planBankValues(ids, Linear, plan);
    const PlainValueTable table{bytes.data() + 4, 12, records.size(), true};
    ASSERT_EQ(unit.container->storePlainBankValues(1, 1, plan, table, 0), 3u);
    EXPECT_EQ(unit.container->getBankValue(1, 1, Byte), 0.2);
    EXPECT_EQ(unit.container->getBankValue(1, 1, Inverted), 0.75);
    EXPECT_EQ(unit.container->getBankValue(1, 1, Fraction), (0.7 + 0.5) / 2.0);
}

// A plan is made for the channels in use when it was made: planned again
// after they change, it follows them.
TEST(PlannedBankValuesAcrossChanges, FollowTheChannelsInUse)
{
    PlanUnit unit(1);
    BankValuePlan plan;
    const std::vector<std::uint32_t> ids = {Byte, 2000 + Byte};
    const std::vector<double> plain = {255, 255};
    const PlainValueTable table{reinterpret_cast<const std::byte*>(plain.data()), sizeof(double), plain.size()};
    unit.container->planBankValues(ids, Linear, plan);
    EXPECT_EQ(unit.container->storePlainBankValues(1, 1, plan, table, 0), 1u) << "the second channel is not in use";

    unit.container->setChannelCount(2);
    unit.container->planBankValues(ids, Linear, plan);
    EXPECT_EQ(unit.container->storePlainBankValues(1, 1, plan, table, 0), 2u);
    EXPECT_EQ(unit.container->getBankValue(1, 1, 2000 + Byte), 1.0);
}

/// 12-byte records of an id and a value, in this machine's byte order or
/// as a saved file holds them.
std::vector<std::byte> recordBytes(const std::vector<std::uint32_t>& ids, const std::vector<double>& values,
                                   bool bigEndian)
{
    std::vector<std::byte> bytes(ids.size() * 12);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(values[i]);
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i * 12 + k] = static_cast<std::byte>(bigEndian ? ids[i] >> (24 - 8 * k) : ids[i] >> (8 * k));
        for (std::size_t k = 0; k < 8; ++k)
            bytes[i * 12 + 4 + k] = static_cast<std::byte>(bigEndian ? bits >> (56 - 8 * k) : bits >> (8 * k));
    }
    return bytes;
}

struct CheckedIdsCase {
    const char* name;
    BankValuePlan::Rules rules;
    bool bigEndian;
    /// Where the table's id is not the plan's (none: the size).
    std::size_t otherIdAt;
    /// The channels' ids taken in turns, as a container orders them: no
    /// four neighbouring slots.
    bool mixed = false;
};

void PrintTo(const CheckedIdsCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckedIds : public ::testing::TestWithParam<CheckedIdsCase> {};

// With the table's ids given, storing stops at the first id that is not the
// plan's, whether it falls inside a four stored at once or not, having
// stored exactly the positions before; putting back what it replaced gives
// every value its bits again.
TEST_P(CheckedIds, StoreUpToTheFirstOtherIdAndPutBackEveryBit)
{
    const CheckedIdsCase& c = GetParam();
    constexpr BankValuePlan::Rules Normalized{false, false, true};
    // Two channels of local ids 0..7: four fours of neighbouring slots (or,
    // taken in turns, of slots apart).
    std::vector<std::uint32_t> ids;
    std::vector<double> values;
    for (std::uint32_t n = 0; n < 16; ++n) {
        const std::uint32_t channel = c.mixed ? n % 2 : n / 8;
        const std::uint32_t local = c.mixed ? n / 2 : n % 8;
        ids.push_back(channel * 2000 + local);
        // Whole numbers of Byte's range, or normalized values.
        values.push_back(c.rules == Normalized ? 0.05 * (ids.size()) : double(3 * ids.size()));
    }
    PlanUnit unit;
    PlanUnit reference;
    for (IParamContainer* container : {unit.container.get(), reference.container.get()})
        for (std::uint8_t k = 0; k < 3; ++k)
            for (const std::uint32_t id : ids)
                container->setBankValue(1, k, id, 0.001 * (id % 997) + 0.01 * k);
    BankValuePlan plan;
    unit.container->planBankValues(ids, c.rules, plan);
    std::vector<std::uint32_t> tableIds = ids;
    if (c.otherIdAt < ids.size())
        tableIds[c.otherIdAt] += 1000; // no such parameter
    const auto bytes = recordBytes(tableIds, values, c.bigEndian);
    const auto bitsOf = [&](const IParamContainer& container, std::uint8_t k) {
        std::vector<std::uint64_t> bits;
        for (const std::uint32_t id : ids)
            bits.push_back(std::bit_cast<std::uint64_t>(container.getBankValue(1, k, id)));
        return bits;
    };
    const auto before = bitsOf(*unit.container, 1);

    std::vector<double> replaced(ids.size(), -1.0);
    const PlainValueTable table{bytes.data() + 4, 12, ids.size(), c.bigEndian, bytes.data(), replaced.data()};
    const std::size_t stopped = unit.container->storePlainBankValues(1, 1, plan, table, 0);
    EXPECT_EQ(stopped, std::min(c.otherIdAt, ids.size()));
    for (std::size_t i = 0; i < stopped; ++i)
        if (c.rules == Normalized)
            reference.container->setBankValue(1, 1, ids[i], values[i]);
        else
            storeOne(*reference.container, 1, 1, c.rules, ids[i], values[i]);
    EXPECT_EQ(bitsOf(*unit.container, 1), bitsOf(*reference.container, 1)) << "stored before the other id only";
    for (const std::uint8_t k : {0, 2})
        EXPECT_EQ(bitsOf(*unit.container, k), bitsOf(*reference.container, k)) << "configuration " << int(k);

    unit.container->restorePlainBankValues(1, 1, plan, replaced.data(), stopped);
    EXPECT_EQ(bitsOf(*unit.container, 1), before) << "put back";
}

INSTANTIATE_TEST_SUITE_P(
    PlannedBankValues, CheckedIds,
    ::testing::Values(CheckedIdsCase{"AllIdsThePlansSwapped", {false, false, true}, true, 16},
                      CheckedIdsCase{"AllIdsThePlansNative", {}, false, 16},
                      CheckedIdsCase{"TheFirstId", {false, false, true}, true, 0},
                      CheckedIdsCase{"TheLastOfTheLastFourNormalized", {false, false, true}, true, 15},
                      CheckedIdsCase{"TheLastOfTheLastFourPlain", {}, true, 15},
                      CheckedIdsCase{"TheLastOfTheLastFourNative", {false, false, true}, false, 15},
                      CheckedIdsCase{"InsideTheSecondFour", {false, false, true}, true, 6},
                      CheckedIdsCase{"TheFirstOfTheThirdFourPlain", {}, false, 8},
                      CheckedIdsCase{"AllIdsThePlansMixed", {false, false, true}, true, 16, true},
                      CheckedIdsCase{"TheLastOfTheLastFourMixed", {false, false, true}, true, 15, true},
                      CheckedIdsCase{"InsideTheSecondFourMixed", {false, false, true}, false, 6, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
