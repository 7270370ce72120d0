// What a saved state means for the parameter container: the values chosen on
// save and applied on load, banks, names and bank recall exclusions.
#include "preset_fixtures.h"

#include <core/logger/logger_jox.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>
#include <plugin_presets/memory_preset_manager.h>
#include <test_support/log_capture.h>

#include <plugin_model/iparam_mapper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace {

using namespace JOX;
using namespace vexo::test;

std::vector<std::uint8_t> save(IParamContainer& container)
{
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    EXPECT_TRUE(manager.saveTo(&container, chunk));
    return chunk;
}

bool load(IParamContainer& container, const std::vector<std::uint8_t>& chunk)
{
    MemoryPresetManager manager;
    return manager.loadFrom(&container, chunk);
}

/// The main section of a saved state alone, as a version 1 chunk: block 4
/// carries every banked value again and would hide the main section's rules.
std::vector<std::uint8_t> mainSectionOnly(IParamContainer& container)
{
    auto chunk = save(container);
    const std::size_t entries = std::size_t{container.getConfigCount()} * container.getParameterIds().size();
    chunk.resize(16 + 12 * entries);
    putU32(chunk, 0, 1);
    return chunk;
}

/// The unit-side value of a stored value: what a round trip through the plain
/// values of block 4 keeps.
std::uint16_t unitValue(const IParamContainer& container, std::uint8_t bank, std::uint8_t configuration,
                        std::uint32_t id)
{
    DefaultParameterConfig d;
    EXPECT_TRUE(container.getParameterConfig(id, d));
    const double value = container.getBankValue(bank, configuration, id);
    return d.hasParamMapper() ? ParamConverter::localToRemote(normalizedToPlain(d, value, true, true), d)
                              : normalizedToRemote(value, d);
}

/// A two-channel instance with three config banks in a state that touches
/// every part of the chunk.
class StateRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::uint8_t c = 0; c < 3; ++c) {
            source->setBankValue(0, c, Gain, 0.1 + 0.1 * c);
            source->setBankValue(0, c, 2000 + Gain, 0.6 + 0.1 * c);
            source->setBankValue(0, c, Freq, 0.3);
            source->setBankValue(0, c, Fine, 0.123);
        }
        source->setBankValue(1, 2, Gain, 0.37);  // banks other than 0 travel in block 4 only
        source->setBankValue(2, 1, 2000 + Freq, 0.8);
        source->setBankValue(0, 0, ResetLevel, 0.9);
        source->setBankValue(0, 0, Meter, 0.9);
        source->setBankValue(0, 0, Locked, 0.9);
        source->setBankValue(0, 0, PluginIdParam, 0.9);
        source->setCurrentPresetInfo(0, "Lead", "Vocals");
        source->setCurrentPresetInfo(2, "Room", "Drums");
        source->setPresetInfo(1, 2, "Bank1Preset", "Keys");
        source->setChannelName(0, "Left");
        source->setChannelName(1, "Right: side");
        source->setIncludedInBankRecall(Trim, true);
        source->setIncludedInBankRecall(2000 + Trim, true);
        source->setIncludedInBankRecall(Gain, false);
        source->setBankConfig(2, 1);
        (void)source->selectConfiguration(2, false);

        target->setBankValue(0, 0, Meter, 0.4);
        target->setBankValue(0, 0, Locked, 0.4);
        target->setBankValue(0, 0, PluginIdParam, 0.4);
        target->setBankValue(0, 0, ResetLevel, 0.4);
    }

    std::unique_ptr<ParamContainer> source = productContainer(2, 3);
    std::unique_ptr<ParamContainer> target = productContainer(2, 3);
};

TEST_F(StateRoundTrip, RestoresPersistentValuesNamesAndBanks)
{
    ASSERT_TRUE(load(*target, save(*source)));
    // Gain and Fine have plain values that hold them exactly; the log scale
    // of Freq comes back to within its unit value.
    for (std::uint8_t c = 0; c < 3; ++c)
        for (const std::uint32_t id : {std::uint32_t{Gain}, 2000u + Gain, std::uint32_t{Fine}})
            EXPECT_DOUBLE_EQ(target->getBankValue(0, c, id), source->getBankValue(0, c, id)) << id << " in " << int(c);
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (const std::uint32_t id : {std::uint32_t{Gain}, std::uint32_t{Freq}, 2000u + Freq})
                EXPECT_EQ(unitValue(*target, b, c, id), unitValue(*source, b, c, id))
                    << id << " in bank " << int(b) << ", configuration " << int(c);
    EXPECT_EQ(unitValue(*target, 1, 2, Gain), 37);
    EXPECT_EQ(target->getCurrentConfig(), 2);
    EXPECT_EQ(target->getBankConfig(2), 1);

    std::string name;
    std::string category;
    target->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name + "/" + category, "Lead/Vocals");
    target->getCurrentPresetInfo(2, name, category);
    EXPECT_EQ(name + "/" + category, "Room/Drums");
    target->getPresetInfo(1, 2, name, category);
    EXPECT_EQ(name + "/" + category, "Bank1Preset/Keys");
    EXPECT_EQ(target->getChannelName(0), "Left");
    EXPECT_EQ(target->getChannelName(1), "Right: side");
    EXPECT_EQ(target->getExcludedFromBankRecall(), (std::vector<std::uint32_t>{Gain}));
}

TEST_F(StateRoundTrip, TheMainSectionAppliesEachParameterAsItsFlagsSay)
{
    ASSERT_TRUE(load(*target, mainSectionOnly(*source)));
    DefaultParameterConfig reset;
    ASSERT_TRUE(target->getParameterConfig(ResetLevel, reset));
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, ResetLevel), plainToNormalized(reset, 30, false))
        << "not persistent, reset to its default on load";
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, Meter), 0.4) << "not persistent: left alone";
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, Locked), 0.4) << "ignored on preset change";
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, PluginIdParam), 0.4) << "the plug-in id is never loaded";
}

TEST_F(StateRoundTrip, RestoresTheCurrentBank)
{
    (void)source->selectConfigBank(2);
    ASSERT_EQ(source->getCurrentBank(), 2);
    ASSERT_TRUE(load(*target, save(*source)));
    EXPECT_EQ(target->getCurrentBank(), 2);
    EXPECT_EQ(target->getCurrentConfig(), 1);
}

TEST_F(StateRoundTrip, AChunkWithoutExclusionsIncludesEveryParameterAgain)
{
    source->setIncludedInBankRecall(Gain, true);
    source->setIncludedInBankRecall(Trim, true);
    source->setIncludedInBankRecall(2000 + Trim, true);
    target->setIncludedInBankRecall(Freq, false);
    ASSERT_TRUE(load(*target, save(*source)));
    EXPECT_TRUE(target->getExcludedFromBankRecall().empty());
}

TEST_F(StateRoundTrip, ChunkSizeIsNeverBelowWhatASaveWrites)
{
    MemoryPresetManager manager;
    EXPECT_GE(manager.chunkSize(source.get()), save(*source).size());
}

TEST_F(StateRoundTrip, AManagerFollowsChangedDescriptionsAndOtherContainers)
{
    // One manager keeps what it derived from a container's descriptions
    // between calls; each save must still equal a fresh manager's.
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    const auto expectFreshBytes = [&](IParamContainer& container, const char* after) {
        ASSERT_TRUE(manager.saveTo(&container, chunk)) << after;
        EXPECT_EQ(chunk, save(container)) << after;
        EXPECT_EQ(manager.chunkSize(&container), MemoryPresetManager().chunkSize(&container)) << after;
    };
    expectFreshBytes(*source, "the first save");
    ASSERT_TRUE(source->setDefaultValue(Gain, 55));
    expectFreshBytes(*source, "a changed default");
    source->setIncludedInBankRecall(Freq, false);
    expectFreshBytes(*source, "a changed bank recall exclusion");
    expectFreshBytes(*target, "a save of another container");
    auto wide = productContainer(16, 2);
    expectFreshBytes(*wide, "a save of a container of other descriptions");
    expectFreshBytes(*source, "a save of the first container again");
}

TEST_F(StateRoundTrip, ALoadFollowsChangedDescriptions)
{
    const auto chunk = mainSectionOnly(*source);
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(target.get(), chunk));
    ASSERT_TRUE(target->setDefaultValue(ResetLevel, 70));
    ASSERT_TRUE(manager.loadFrom(target.get(), chunk));
    DefaultParameterConfig reset;
    ASSERT_TRUE(target->getParameterConfig(ResetLevel, reset));
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, ResetLevel), plainToNormalized(reset, 70, false))
        << "reset to the default it has now";

    // A container of other descriptions, loaded by the same manager, ends as
    // with a fresh one.
    auto wide = productContainer(16, 3);
    auto fresh = productContainer(16, 3);
    const auto full = save(*source);
    ASSERT_TRUE(manager.loadFrom(wide.get(), full));
    ASSERT_TRUE(load(*fresh, full));
    EXPECT_EQ(save(*wide), save(*fresh));
}

TEST(ChunkSize, EvaluatesBankValuesAsTheSaveDoes)
{
    // Freq at its default read linearly, far from it on its log scale: only
    // an evaluation through the mapper, as the save makes, stores these 48
    // values, more than the estimate's slack covers.
    auto container = productContainer(16);
    DefaultParameterConfig freq;
    ASSERT_TRUE(container->getParameterConfig(Freq, freq));
    const double linearDefault = plainToNormalized(freq, freq.getDefault(), false);
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        for (std::uint8_t c = 0; c < 3; ++c)
            container->setBankValue(0, c, channel * 2000 + Freq, linearDefault);
    MemoryPresetManager fresh; // has neither saved nor loaded
    EXPECT_GE(fresh.chunkSize(container.get()), save(*container).size());
}

TEST(ChunkValues, AMonoStateFillsTheSecondChannelFromTheFirst)
{
    auto mono = productContainer(1);
    for (std::uint8_t c = 0; c < 3; ++c)
        mono->setBankValue(0, c, Gain, 0.2 * (c + 1));
    auto stereo = productContainer(2);
    ASSERT_TRUE(load(*stereo, save(*mono)));
    for (std::uint8_t c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(stereo->getBankValue(0, c, 2000 + Gain), 0.2 * (c + 1)) << int(c);
}

TEST(ChunkValues, ASolitaryParameterKeepsTheFirstChannelsValue)
{
    auto source = productContainer(2);
    source->setBankValue(0, 0, Link, 0.3);
    source->setBankValue(0, 0, 2000 + Link, 0.8);
    auto target = productContainer(2);
    target->setBankValue(0, 0, Link, 0.6);
    ASSERT_TRUE(load(*target, mainSectionOnly(*source)));
    EXPECT_DOUBLE_EQ(target->getBankValue(0, 0, 2000 + Link), 0.3) << "the first channel's value as loaded";
}

// A bank the container lacks cannot come from this container's writer:
// the chunk is refused and the container keeps what it had.
TEST(ChunkValues, BanksTheContainerLacksRefuseTheChunk)
{
    auto wide = productContainer(1, 40);
    wide->setBankValue(39, 0, Gain, 0.7);
    wide->setBankValue(3, 0, Gain, 0.6);
    wide->setPresetInfo(39, 0, "Far", "Away");
    auto narrow = productContainer(1, 8);
    narrow->setBankValue(3, 0, Gain, 0.2);
    EXPECT_FALSE(load(*narrow, save(*wide)));
    EXPECT_NEAR(narrow->getBankValue(3, 0, Gain), 0.2, 1e-12);
}

// Whole values on a range wider than 32 bits: a bank value is stored when
// both its plain value and its unit value (the plain value clamped into 32
// bits, low 16 bits) differ from the default's; else the template's default
// of the entry comes back on load.
struct WideWholeCase {
    const char* name;
    double plain;
    bool stored;
};

class WideWholeValue : public ::testing::TestWithParam<WideWholeCase> {};

TEST_P(WideWholeValue, IsStoredOnlyWhenPlainAndUnitValueDiffer)
{
    constexpr double Limit = 8589934592.0; // 2^33
    auto make = [] {
        auto container = std::make_unique<ParamContainer>(2);
        container->setParameterChannels(1);
        EXPECT_TRUE(container->setParameterConfig(
            0, DefaultParameterConfig(0, "Wide", "", true, 0, -Limit, Limit, 0, 1, 0, -Limit, Limit, 0, 1, true)));
        // Always stored, so that the entry is never empty.
        EXPECT_TRUE(container->setParameterConfig(
            1, DefaultParameterConfig(0, "Other", "", true, 1, 0, 255, 0, 1, 0, 0, 255, 0, 1, true)));
        container->sortParameters(false);
        container->setChannelCount(1);
        return container;
    };
    const WideWholeCase& c = GetParam();
    const double normalized = (c.plain + Limit) / (2 * Limit);
    auto source = make();
    source->setBankValue(1, 0, 0, normalized);
    source->setBankValue(1, 0, 1, 1.0);
    auto target = make();
    target->setBankValue(1, 0, 0, 0.125);
    ASSERT_TRUE(load(*target, save(*source)));
    EXPECT_DOUBLE_EQ(target->getBankValue(1, 0, 0), c.stored ? normalized : 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    ChunkValues, WideWholeValue,
    ::testing::Values(WideWholeCase{"TwoToThe32ClampsToAnotherUnitValue", 4294967296.0, true},
                      WideWholeCase{"AboveTheUnitRange", 5000000000.0, true},
                      WideWholeCase{"MinusTwoToThe32ClampsToTheDefaultsUnitValue", -4294967296.0, false},
                      WideWholeCase{"AWholeNumberInRange", 1234.0, true},
                      WideWholeCase{"TheDefault", 0.0, false},
                      WideWholeCase{"SixtyFiveThousandFiveHundredThirtySixSharesTheUnitValue", 65536.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Block 4 tables are applied in id order, a repeated id keeping its last
// value, whichever order the chunk lists them in and whichever transport
// carries them.
// The writer lists a bank entry's values in id order, each once: an entry
// out of that order is refused, through either transport.
TEST(ChunkValues, ABankTableOutOfOrderRefusesTheChunk)
{
    const auto chunk = hexBytes("00000006 00000000 00000003 00000000"
                                "FFFFFFFF 00000003 00000007 0000000B 00000004 00000001 00000005 00000009 0000000D"
                                " 00000100 00000000 00000001 0000FFFF 00000002"
                                " 00000000 0000000000000000 00000007 0000000000000000 000000FE 00000000"
                                " 00000000 00000001 00000000" // bank 0, one entry
                                " 00000001 00000000 00000002 00000000 000000FF 00000000"
                                " 00000000 00000003"         // configuration 0, three values
                                " 00000007 4014000000000000" // Fine = 5
                                " 00000000 4039000000000000" // Gain = 25
                                " 00000007 4004000000000000" // Fine = 2.5
                                " 000000FE 00000000 000000FF 00000000");
    auto inMemory = productContainer(1, 2);
    EXPECT_FALSE(load(*inMemory, chunk));
    auto streamed = productContainer(1, 2);
    StreamPresetManager stream(chunk);
    EXPECT_FALSE(stream.load(streamed.get()));
    for (const IParamContainer* container : {inMemory.get(), streamed.get()}) {
        EXPECT_DOUBLE_EQ(container->getBankValue(0, 0, Gain), 0.0);
        EXPECT_DOUBLE_EQ(container->getBankValue(0, 0, Fine), 0.0);
    }
}

/// A mapper whose scale follows the mode its driving parameter sets:
/// plain = normalized x 100 x (mode + 1).
class ModeScaledMapper : public IParamMapper {
public:
    explicit ModeScaledMapper(std::shared_ptr<int> mode) : mode_(std::move(mode)) {}
    double toPlain(double normalized, bool) const override { return normalized * 100 * (*mode_ + 1); }
    double toNormalized(double plain, bool) const override { return plain / (100.0 * (*mode_ + 1)); }
    bool hasText() const override { return false; }
    void setMode(int mapperId, int value) override
    {
        if (mapperId == 3)
            *mode_ = value;
    }
    std::unique_ptr<IParamMapper> clone() const override { return std::make_unique<ModeScaledMapper>(mode_); }

private:
    std::shared_ptr<int> mode_;
};

/// One channel: a parameter on a mode-scaled mapper (0) and the parameter
/// that drives the mode (1, 0..4).
std::unique_ptr<ParamContainer> modeScaledContainer(const std::shared_ptr<int>& mode)
{
    auto container = std::make_unique<ParamContainer>(1);
    auto scaled = percentParam(0, "Scaled");
    scaled.setParamMapper(std::make_shared<ModeScaledMapper>(mode));
    scaled.setParamMapperEnabled(true);
    auto shape = rangeParam(1, "Shape", 0, 4, 0);
    shape.triggeredMapperId = 3;
    EXPECT_TRUE(container->setParameterConfig(0, scaled));
    EXPECT_TRUE(container->setParameterConfig(1, shape));
    container->sortParameters(false);
    container->setChannelCount(1);
    return container;
}

std::vector<std::uint8_t> valueEntry(std::uint32_t id, double value)
{
    std::vector<std::uint8_t> bytes(12);
    putU32(bytes, 0, id);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    putU32(bytes, 4, static_cast<std::uint32_t>(bits >> 32));
    putU32(bytes, 8, static_cast<std::uint32_t>(bits));
    return bytes;
}

// Bank values are plain values through the mapper in the mode each
// configuration's own driving value sets, on the way out and on the way in;
// afterwards the mode is the one of the values in use again.
TEST(ChunkValues, MappersFollowEachConfigurationsDrivingValue)
{
    const auto sourceMode = std::make_shared<int>(0);
    auto source = modeScaledContainer(sourceMode);
    const double shapes[3] = {0.25, 0.75, 0.5}; // modes 1, 3 and 2
    for (std::uint8_t c = 0; c < 3; ++c) {
        source->setBankValue(0, c, 1, shapes[c]);
        source->setBankValue(0, c, 0, 0.5);
    }
    const auto chunk = save(*source);
    for (const double plain : {100.0, 200.0, 150.0}) {
        const auto entry = valueEntry(0, plain);
        EXPECT_NE(std::search(chunk.begin(), chunk.end(), entry.begin(), entry.end()), chunk.end())
            << "plain " << plain << " in block 4";
    }
    EXPECT_EQ(*sourceMode, 1) << "the mode of the configuration in use";

    const auto targetMode = std::make_shared<int>(0);
    auto target = modeScaledContainer(targetMode);
    ASSERT_TRUE(load(*target, chunk));
    for (std::uint8_t c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(target->getBankValue(0, c, 0), 0.5) << int(c);
        EXPECT_DOUBLE_EQ(target->getBankValue(0, c, 1), shapes[c]) << int(c);
    }
    EXPECT_EQ(*targetMode, 1);
}

// Bank entries that list every parameter of the template are stored by the
// template's plan straight from a chunk in memory; a host's stream is read
// value by value. Both must store the same bits, whatever a value holds:
// whole numbers, fractions, -0, values beyond the range or no number at all.
TEST(ChunkValues, ABankEntryInMemoryStoresWhatAStreamedOneStores)
{
    constexpr std::uint32_t Banks = 3;
    auto source = productContainer(2, Banks);
    const std::vector<std::uint32_t> ids = source->getBankParameterIds();
    for (std::uint8_t b = 0; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (const std::uint32_t id : ids)
                source->setBankValue(b, c, id, 0.05 + 0.1 * b + 0.02 * c + 0.003 * (id % 7));
    // Gain (0..100) is saved as a whole number per bank and configuration;
    // some of them are replaced in the chunk (not of bank 0, which the
    // main section holds too).
    for (std::uint8_t b = 0; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            source->setBankValue(b, c, Gain, (10.0 + 10 * b + 3 * c) / 100.0);
    auto chunk = save(*source);
    const double replacements[] = {55.0, 100.0, 1.0, 99.0, 42.0, 7.0};
    std::size_t replaced = 0;
    for (std::uint8_t b = 1; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            const auto entry = valueEntry(Gain, 10.0 + 10 * b + 3 * c);
            const auto at = std::search(chunk.begin(), chunk.end(), entry.begin(), entry.end());
            ASSERT_NE(at, chunk.end()) << "bank " << int(b) << ", configuration " << int(c);
            const auto replacement = valueEntry(Gain, replacements[replaced++]);
            std::copy(replacement.begin(), replacement.end(), at);
        }
    ASSERT_EQ(replaced, std::size(replacements));

    auto inMemory = productContainer(2, Banks);
    ASSERT_TRUE(load(*inMemory, chunk));
    auto streamed = productContainer(2, Banks);
    StreamPresetManager stream(chunk);
    ASSERT_TRUE(stream.load(streamed.get()));
    for (std::uint8_t b = 0; b < Banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (const std::uint32_t id : inMemory->getParameterIds())
                EXPECT_EQ(std::bit_cast<std::uint64_t>(inMemory->getBankValue(b, c, id)),
                          std::bit_cast<std::uint64_t>(streamed->getBankValue(b, c, id)))
                    << "id " << id << " in bank " << int(b) << ", configuration " << int(c) << ": "
                    << inMemory->getBankValue(b, c, id) << " against " << streamed->getBankValue(b, c, id);
    EXPECT_EQ(inMemory->getBankValue(1, 1, Gain), 1.0) << "the top of the range";
    EXPECT_EQ(inMemory->getBankValue(1, 2, Gain), 0.01);
}

/// Two channels of eight parameters of 0..255, three banks; with a mapper
/// on the sixth (a value the plan leaves to the reader).
std::unique_ptr<ParamContainer> wholeRangeContainer(bool withMapper)
{
    auto container = std::make_unique<ParamContainer>(3);
    container->setParameterChannels(2);
    for (std::uint32_t local = 0; local < 8; ++local) {
        auto d = rangeParam(local, "P" + std::to_string(local), 0, 255, 0);
        if (withMapper && local == 5) {
            d = rangeParam(local, "Mapped", 20, 20000, 1000);
            d.setParamMapper(std::make_shared<SimpleLogParamMapper>(d));
            d.setParamMapperEnabled(true);
        }
        EXPECT_TRUE(container->setParameterConfig(local, d));
    }
    container->sortParameters(false);
    container->setChannelCount(2);
    return container;
}

/// A saved state of `wholeRangeContainer` to alter: every banked value set,
/// the first parameter's plain value in block 4 a whole number unique to
/// each bank and configuration, so that each entry's table can be found.
struct AlteredChunk {
    std::vector<std::uint8_t> bytes;
    std::size_t parameters = 0;

    /// The offset of the main section's entry `i` of configuration `c`.
    std::size_t mainEntry(std::uint32_t c, std::size_t i) const { return 16 + 12 * (c * parameters + i); }
    /// The offset of the first entry (Gain) of block 4's table of bank `b`,
    /// configuration `c`, and the table's count.
    std::size_t bankTable(std::uint8_t b, std::uint8_t c, std::uint32_t& count) const
    {
        const auto entry = valueEntry(Gain, 10.0 + 10 * b + 3 * c);
        const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
        EXPECT_NE(at, bytes.end()) << "bank " << int(b) << ", configuration " << int(c);
        const auto offset = static_cast<std::size_t>(at - bytes.begin());
        count = 0;
        for (std::size_t i = offset - 4; i < offset; ++i)
            count = count << 8 | bytes[i];
        return offset;
    }
    void put(std::size_t offset, std::uint32_t id, double value)
    {
        const auto entry = valueEntry(id, value);
        std::copy(entry.begin(), entry.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void swapEntries(std::size_t a, std::size_t b)
    {
        std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(a), bytes.begin() + static_cast<std::ptrdiff_t>(a + 12),
                         bytes.begin() + static_cast<std::ptrdiff_t>(b));
    }
};

AlteredChunk savedToAlter(bool withMapper)
{
    auto source = wholeRangeContainer(withMapper);
    const std::vector<std::uint32_t> ids = source->getBankParameterIds();
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (const std::uint32_t id : ids)
                source->setBankValue(b, c, id, ((id * 7 + b * 3 + c) % 255 + 1) / 255.0);
            source->setBankValue(b, c, Gain, (10.0 + 10 * b + 3 * c) / 255.0);
        }
    return {save(*source), source->getParameterIds().size()};
}

struct AlteredCase {
    const char* name;
    void (*alter)(AlteredChunk&);
    bool withMapper = false;
    bool loads = true;
};

void PrintTo(const AlteredCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlteredChunks : public ::testing::TestWithParam<AlteredCase> {};

// A load stores a table in bulk while it checks the table's ids; while
// every value is traced, it goes entry by entry. Whatever a table holds
// (ids in another order, an id the container lacks, a repeated id, a value
// out of range), both must refuse the same chunks and leave every value
// with the same bits.
TEST_P(AlteredChunks, LoadInBulkWhatATracedLoadLoadsEntryByEntry)
{
    AlteredChunk chunk = savedToAlter(GetParam().withMapper);
    GetParam().alter(chunk);
    // The bulk load first, while nothing is traced.
    if (DefaultLogger* logger = LoggerJOX::getInstance())
        logger->close();
    auto inMemory = wholeRangeContainer(GetParam().withMapper);
    EXPECT_EQ(load(*inMemory, chunk.bytes), GetParam().loads);
    auto traced = wholeRangeContainer(GetParam().withMapper);
    {
        const LogCapture log;
        EXPECT_EQ(load(*traced, chunk.bytes), GetParam().loads);
        LoggerJOX::getInstance()->close();
    }
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            for (const std::uint32_t id : inMemory->getParameterIds())
                EXPECT_EQ(std::bit_cast<std::uint64_t>(inMemory->getBankValue(b, c, id)),
                          std::bit_cast<std::uint64_t>(traced->getBankValue(b, c, id)))
                    << "id " << id << " in bank " << int(b) << ", configuration " << int(c) << ": "
                    << inMemory->getBankValue(b, c, id) << " against " << traced->getBankValue(b, c, id);
}

constexpr std::uint32_t NoSuchId = 1999;

/// The same change in the tables of all three configurations.
template <class Change>
void inEveryConfiguration(Change change)
{
    for (std::uint32_t c = 0; c < 3; ++c)
        change(c);
}

INSTANTIATE_TEST_SUITE_P(
    ChunkValues, AlteredChunks,
    ::testing::Values(
        AlteredCase{"Unaltered", [](AlteredChunk&) {}},
        AlteredCase{"UnalteredWithAMappedValue", [](AlteredChunk&) {}, true},
        // Another order and an id the container lacks (a parameter of an
        // older build), the same in every configuration: a chunk that loads.
        AlteredCase{"MainSectionIdsInAnotherOrder",
                    [](AlteredChunk& k) {
                        inEveryConfiguration([&](std::uint32_t c) { k.swapEntries(k.mainEntry(c, 0), k.mainEntry(c, 1)); });
                    }},
        AlteredCase{"MainSectionLastIdUnknown",
                    [](AlteredChunk& k) {
                        inEveryConfiguration([&](std::uint32_t c) { k.put(k.mainEntry(c, k.parameters - 1), NoSuchId, 0.5); });
                    }},
        AlteredCase{"MainSectionIdsOfOneConfigurationInAnotherOrder",
                    [](AlteredChunk& k) { k.swapEntries(k.mainEntry(0, 0), k.mainEntry(0, 1)); }, false, false},
        AlteredCase{"MainSectionValueAboveOne", [](AlteredChunk& k) { k.put(k.mainEntry(2, 0), Gain, 1.5); }, false,
                    false},
        AlteredCase{"MainSectionRepeatedId",
                    [](AlteredChunk& k) {
                        inEveryConfiguration([&](std::uint32_t c) { k.put(k.mainEntry(c, 3), Gain, 0.75); });
                    },
                    false, false},
        AlteredCase{"BankTableLastIdUnknown",
                    [](AlteredChunk& k) {
                        std::uint32_t count = 0;
                        const std::size_t table = k.bankTable(1, 1, count);
                        k.put(table + 12 * (count - 1), NoSuchId, 3.0);
                    },
                    false, false},
        AlteredCase{"BankTableIdsInAnotherOrder",
                    [](AlteredChunk& k) {
                        std::uint32_t count = 0;
                        const std::size_t table = k.bankTable(2, 0, count);
                        k.swapEntries(table, table + 12);
                    },
                    false, false},
        AlteredCase{"BankTableRepeatsItsFirstIdWithAValue",
                    [](AlteredChunk& k) {
                        std::uint32_t count = 0;
                        const std::size_t table = k.bankTable(1, 2, count);
                        k.put(table + 12 * (count - 1), Gain, 77.0);
                    },
                    false, false},
        AlteredCase{"BankTableWithAMappedValueHoldsNoNumber",
                    [](AlteredChunk& k) {
                        std::uint32_t count = 0;
                        const std::size_t table = k.bankTable(2, 1, count);
                        k.put(table, Gain, std::numeric_limits<double>::quiet_NaN());
                    },
                    true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkValues, DefaultChannelNamesNumberTheChannelsAfterTheUnit)
{
    auto container = productContainer(2);
    MemoryPresetManager manager;
    // A version 5 chunk: main section only.
    ASSERT_TRUE(manager.loadFrom(container.get(), hexBytes("00000005 00000000 00000003 00000000")));
    EXPECT_EQ(container->getChannelName(0), "UNIT1");
    EXPECT_EQ(container->getChannelName(1), "UNIT2");
}

} // namespace
