// The configuration bank tables of a saved state (block 4): which values a
// save writes and how, against the parameters' own conversions, and many
// banks of many channels through a save and a load.
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>
#include <plugin_model/param_ids.h>
#include <plugin_presets/chunk_format.h>
#include <plugin_presets/memory_preset_manager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace JOX;

/// Reads the big-endian words of a saved state, refusing to run past its end.
class ChunkCursor {
public:
    explicit ChunkCursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint32_t u32()
    {
        need(4);
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | bytes_[at_++];
        return value;
    }
    double f64()
    {
        const std::uint64_t high = u32();
        return std::bit_cast<double>(high << 32 | u32());
    }
    void skip(std::size_t count)
    {
        need(count);
        at_ += count;
    }
    /// A tagged text: tag, length, bytes.
    void skipTagged()
    {
        (void)u32();
        skip(u32());
    }
    std::size_t position() const { return at_; }
    void seek(std::size_t at) { at_ = at; }

private:
    void need(std::size_t count) const
    {
        if (count > bytes_.size() - at_)
            throw std::out_of_range("chunk ends early");
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

/// (id, stored value) pairs of one bank table, in the order saved.
using Table = std::vector<std::pair<std::uint32_t, double>>;

/// The tables of block 4 by (bank, configuration).
std::map<std::pair<std::uint32_t, std::uint32_t>, Table> bankTables(const std::vector<std::uint8_t>& chunk)
{
    ChunkCursor in(chunk);
    (void)in.u32(); // version
    (void)in.u32(); // active configuration
    const std::uint32_t configurations = in.u32();
    const std::uint32_t parameters = in.u32();
    in.skip(std::size_t{configurations} * parameters * 12);
    std::map<std::pair<std::uint32_t, std::uint32_t>, Table> tables;
    while (in.position() < chunk.size()) {
        in.skip(16);
        const std::uint32_t id = in.u32();
        in.skip(16);
        const std::size_t body = in.position();
        const std::uint32_t size = in.u32(); // counts itself
        if (id != ChunkFormat::Block::ConfigBanks) {
            in.seek(body + size);
            continue;
        }
        (void)in.u32(); // current bank
        const std::uint32_t records = in.u32();
        if (records == 0)
            break;
        EXPECT_EQ(in.u32(), ChunkFormat::DefaultBankId);
        in.skip(std::size_t{in.u32()} * 12);
        in.skipTagged();
        for (std::uint32_t r = 0; r < records; ++r) {
            const std::uint32_t bank = in.u32();
            const std::uint32_t entries = in.u32();
            (void)in.u32(); // the bank's configuration
            for (std::uint32_t e = 0; e < entries; ++e) {
                for (int text = 0; text < 3; ++text)
                    in.skipTagged();
                const std::uint32_t configuration = in.u32();
                Table& table = tables[{bank, configuration}];
                for (std::uint32_t n = in.u32(); n > 0; --n) {
                    const std::uint32_t parameter = in.u32();
                    table.emplace_back(parameter, in.f64());
                }
            }
            in.skipTagged();
        }
        break;
    }
    return tables;
}

std::vector<std::uint8_t> savedState(IParamContainer& container)
{
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    EXPECT_TRUE(manager.saveTo(&container, chunk));
    return chunk;
}

/// A parameter whose unit range is its own range (whole plain values).
DefaultParameterConfig wholeParam(std::uint32_t id, double min, double max, double defaultValue)
{
    return DefaultParameterConfig(0, "Whole " + std::to_string(id), "", true, static_cast<std::int32_t>(id), min, max,
                                  defaultValue, 1, 0, min, max, 0, 1, true);
}

/// Local ids of `mixedContainer`.
namespace mixed {
enum : std::uint32_t { Byte = 1, Signed = 2, Inverted = 3, Fine = 4, Log = 5 };
} // namespace mixed

/// Three channels of five kinds of parameter: whole numbers on their own
/// unit scale (0..255, -100..100 and the inverted 50..-50), two decimals on a
/// unit scale of 0..100 and a log scale through a mapper. Fifteen banked
/// parameters: the last lanes of a table of four are partly empty.
std::unique_ptr<ParamContainer> mixedContainer(std::uint32_t banks)
{
    auto container = std::make_unique<ParamContainer>(banks);
    container->setParameterChannels(3);
    EXPECT_TRUE(container->setParameterConfig(mixed::Byte, wholeParam(mixed::Byte, 0, 255, 0)));
    EXPECT_TRUE(container->setParameterConfig(mixed::Signed, wholeParam(mixed::Signed, -100, 100, 7)));
    EXPECT_TRUE(container->setParameterConfig(mixed::Inverted, wholeParam(mixed::Inverted, 50, -50, 0)));
    EXPECT_TRUE(container->setParameterConfig(
        mixed::Fine, DefaultParameterConfig(0, "Fine", "", true, mixed::Fine, 0, 10, 2.5, 1, 2, 0, 100, 0, 1, true)));
    auto logScale = DefaultParameterConfig(0, "Log", "Hz", true, mixed::Log, 20, 20000, 1000, 1, 0, 0, 100, 0, 1, true);
    logScale.setParamMapper(std::make_shared<SimpleLogParamMapper>(logScale));
    logScale.setParamMapperEnabled(true);
    EXPECT_TRUE(container->setParameterConfig(mixed::Log, std::move(logScale)));
    container->sortParameters(false);
    container->setChannelCount(3);
    return container;
}

/// The unit-side value by the parameter's own conversions.
std::uint16_t unitOf(const DefaultParameterConfig& d, double normalized)
{
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

/// Two channels of twenty whole-number parameters on their own unit scale:
/// five fours a run, each four small enough that the values of most cases
/// can go four at a time. Ranges below and around zero, inverted, past 16
/// and 32 bits, defaults at either end; a range whose ends share the low 16
/// bits of its default (first four), a default between whole numbers whose
/// unit value matches the middle's (second, set after the description, as
/// a description's own is made whole), a range from -0 (third), a
/// default at the int32 limit (fourth).
std::unique_ptr<ParamContainer> wholeContainer(std::uint32_t banks)
{
    struct Range {
        double min, max, defaultValue;
    };
    static constexpr Range Ranges[] = {
        {0, 255, 0},         {-100, 100, 7},    {50, -50, 0},         {-65537, 65535, -1},
        {0, 255, 128},       {0, 65535, 40000}, {-1000, 1000, -1000}, {10, 20, 15},
        {-0.0, 255, 3},      {0, 100, 50},      {0, 255, 255},        {-5, 5, -5},
        {0, 2147493647.0, 2147483647.0},        {0, 65535, 65535},    {0, 255, 0},  {0, 1, 1},
        {-2e9, 2e9, 0},      {-3e9, 3e9, 65535}, {0, 65535, 0},       {-1, 1, 0},
    };
    auto container = std::make_unique<ParamContainer>(banks);
    container->setParameterChannels(2);
    for (std::uint32_t local = 0; local < std::size(Ranges); ++local)
        EXPECT_TRUE(container->setParameterConfig(
            local, wholeParam(local, Ranges[local].min, Ranges[local].max, Ranges[local].defaultValue)));
    container->sortParameters(false);
    container->setChannelCount(2);
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(container->setDefaultValue(channel * ParamIds::ChannelStride + 4, 128.3));
    return container;
}

struct StoredValueCase {
    const char* name;
    double normalized;
};

class BankTableValues : public ::testing::TestWithParam<StoredValueCase> {
protected:
    // Every parameter of bank 1, configuration 2 holds the case's value; the
    // saved table lists exactly the parameters whose plain value and unit
    // value both differ from their default's, each with the plain value that
    // the parameter's conversion through its mapper gives, bit for bit.
    static void expectOwnConversion(ParamContainer& container)
    {
        const double value = GetParam().normalized;
        const std::vector<std::uint32_t> ids = container.getParameterIds();
        for (const std::uint32_t id : ids)
            container.setBankValue(1, 2, id, value);

        std::map<std::uint32_t, double> expected;
        for (const std::uint32_t id : ids) {
            DefaultParameterConfig d;
            ASSERT_TRUE(container.getParameterConfig(id, d));
            const double plain = normalizedToPlain(d, value, true, false);
            const bool sameAsDefault = plain == d.getDefault() ||
                                       unitOf(d, value) == unitOf(d, plainToNormalized(d, d.getDefault(), true));
            if (!sameAsDefault)
                expected.emplace(id, plain);
        }
        const auto tables = bankTables(savedState(container));
        const auto found = tables.find({1, 2});
        ASSERT_NE(found, tables.end());
        const Table& table = found->second;
        EXPECT_EQ(table.size(), expected.size());
        for (const auto& [id, stored] : table) {
            const auto wanted = expected.find(id);
            if (wanted == expected.end()) {
                ADD_FAILURE() << "parameter " << id << " saved as " << stored << " though it holds its default";
                continue;
            }
            EXPECT_EQ(std::bit_cast<std::uint64_t>(stored), std::bit_cast<std::uint64_t>(wanted->second))
                << "parameter " << id << ": " << stored << " instead of " << wanted->second;
        }
        // Tables of values left at their defaults are empty.
        EXPECT_TRUE(tables.at({0, 0}).empty());
    }
};

TEST_P(BankTableValues, MatchTheParametersOwnConversion)
{
    expectOwnConversion(*mixedContainer(2));
}

TEST_P(BankTableValues, MatchTheOwnConversionFourAtATime)
{
    expectOwnConversion(*wholeContainer(2));
}

INSTANTIATE_TEST_SUITE_P(
    Values, BankTableValues,
    ::testing::Values(StoredValueCase{"Zero", 0.0}, StoredValueCase{"NegativeZero", -0.0},
                      StoredValueCase{"One", 1.0}, StoredValueCase{"Middle", 0.5},
                      // 127.5 of 0..255 and -0.5 of -100..100: halves round away from zero
                      StoredValueCase{"HalfStep", 127.5 / 255}, StoredValueCase{"HalfBelowZero", 99.5 / 200},
                      StoredValueCase{"JustAboveTheMiddle", std::nextafter(0.5, 1.0)},
                      // -100..100 a hair below zero: the whole number 0, not -0
                      StoredValueCase{"JustBelowTheMiddle", std::nextafter(0.5, 0.0)},
                      StoredValueCase{"Tiny", 1e-300}, StoredValueCase{"AboveOne", 1.75},
                      StoredValueCase{"BelowZero", -0.25},
                      // Beyond what a 32-bit whole number holds: the general conversion
                      StoredValueCase{"Huge", 1e12}, StoredValueCase{"HugeNegative", -1e12},
                      StoredValueCase{"Infinite", std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole values on their own unit scale go four at a time; a table keeps only
// those away from their defaults, in id order, whichever of the four they
// are. Eighteen tables give each run of four every pattern of kept values,
// and runs of thirteen end in a few values that are not four.
TEST(BankTables, ValuesAtTheirDefaultsAreLeftOutWhereverTheyFall)
{
    static constexpr std::uint32_t Banks = 6;
    static constexpr std::uint32_t Locals = 13;
    static constexpr double Default = 9;
    auto container = std::make_unique<ParamContainer>(Banks);
    container->setParameterChannels(2);
    for (std::uint32_t local = 0; local < Locals; ++local)
        ASSERT_TRUE(container->setParameterConfig(local, wholeParam(local, 0, 255, Default)));
    container->sortParameters(false);
    container->setChannelCount(2);
    // In id order, as the tables list them: a channel's locals, then the next's.
    std::vector<std::uint32_t> ids = container->getParameterIds();
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 2 * Locals);

    std::map<std::pair<std::uint32_t, std::uint32_t>, Table> expected;
    for (std::uint32_t b = 0; b < Banks; ++b)
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t table = b * 3 + c;
            Table& kept = expected[{b, c}];
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::size_t position = i % Locals;
                const auto four = static_cast<std::uint32_t>(i / Locals * 4 + position / 4);
                const std::uint32_t pattern = (table + four) % 16;
                const bool atDefault = (pattern >> (position % 4) & 1) != 0;
                const double plain = atDefault ? Default : static_cast<double>((ids[i] * 3 + table) % 200 + 20);
                container->setBankValue(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c), ids[i],
                                        plain / 255);
                if (!atDefault)
                    kept.emplace_back(ids[i], plain);
            }
        }
    EXPECT_EQ(bankTables(savedState(*container)), expected);
}

// Eight banks of sixteen channels, each value distinct per bank,
// configuration, channel and parameter, come back exactly: whole plain values
// on their own unit scale lose nothing.
TEST(BankTables, EightBanksOfSixteenChannelsComeBackExactly)
{
    static constexpr std::uint32_t Banks = 8;
    static constexpr std::uint32_t Channels = 16;
    static constexpr std::uint32_t Locals = 40;
    const auto build = [] {
        auto container = std::make_unique<ParamContainer>(Banks);
        container->setParameterChannels(Channels);
        for (std::uint32_t local = 0; local < Locals; ++local)
            EXPECT_TRUE(container->setParameterConfig(local, wholeParam(local, -1000, 1000, 0)));
        container->sortParameters(false);
        container->setChannelCount(Channels);
        return container;
    };
    auto source = build();
    const std::vector<std::uint32_t> ids = source->getParameterIds();
    // A whole number per value, distinct across every bank, configuration and id.
    const auto wholeOf = [&](std::uint32_t b, std::uint32_t c, std::size_t i) {
        return static_cast<double>(static_cast<std::int64_t>((b * 3 + c) * ids.size() + i) % 1999 - 999);
    };
    for (std::uint32_t b = 0; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < ids.size(); ++i)
                source->setBankValue(static_cast<std::uint8_t>(b), c, ids[i], (wholeOf(b, c, i) + 1000) / 2000);

    auto target = build();
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(target.get(), savedState(*source)));
    std::size_t mismatches = 0;
    for (std::uint32_t b = 0; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const double restored = target->getBankValue(static_cast<std::uint8_t>(b), c, ids[i]);
                if (restored != source->getBankValue(static_cast<std::uint8_t>(b), c, ids[i]) && ++mismatches <= 5)
                    ADD_FAILURE() << "bank " << b << ", configuration " << int(c) << ", parameter " << ids[i]
                                  << ": " << restored << " instead of " << (wholeOf(b, c, i) + 1000) / 2000;
            }
    EXPECT_EQ(mismatches, 0u);
    // Saved again, the restored state gives the same bytes.
    EXPECT_EQ(savedState(*target), savedState(*source));
}

} // namespace
