// The state chunk byte for byte: the writer against hand-written bytes, and
// the reader on chunks of every version.
#include "golden_chunks.h"

#include <plugin_presets/memory_preset_manager.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using namespace vexo::test;

/// A golden container with a listener attached.
struct Loaded {
    std::unique_ptr<ParamContainer> container = goldenContainer();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    Loaded() { container->setContainerListener(listener); }
};

TEST(ChunkWriter, WritesTheGoldenVersion6ChunkByteForByte)
{
    auto container = goldenContainer();
    setGoldenState(*container);
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    ASSERT_TRUE(manager.saveTo(container.get(), chunk));
    EXPECT_EQ(chunk, goldenChunkV6());
    // Block 4 counts its estimate (368) instead of its 204 body bytes.
    EXPECT_EQ(manager.chunkSize(container.get()), chunk.size() + 368 - 204);
}

TEST(ChunkWriter, SavingWhatWasLoadedGivesTheSameBytes)
{
    const auto golden = goldenChunkV6();
    Loaded loaded;
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(loaded.container.get(), golden));
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(manager.saveTo(loaded.container.get(), again));
    EXPECT_EQ(again, golden);
}

TEST(ChunkWriter, WritesBlock5OnlyForExcludedParameters)
{
    auto container = goldenContainer();
    setGoldenState(*container);
    container->setIncludedInBankRecall(1, false);
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    ASSERT_TRUE(manager.saveTo(container.get(), chunk));
    const auto block5 = hexBytes("FFFFFFFF 00000004 00000009 0000000E 00000005 00000001 00000006 0000000B 00000010"
                                 " 00000014 00000001 00000001" // size 20, one id: 1
                                 " 000000FF 00000000");
    ASSERT_EQ(chunk.size(), goldenChunkV6().size() + block5.size());
    EXPECT_EQ(std::vector<std::uint8_t>(chunk.end() - static_cast<std::ptrdiff_t>(block5.size()), chunk.end()), block5);
    EXPECT_EQ(manager.chunkSize(container.get()), chunk.size() + 368 - 204);
}

TEST(ChunkWriter, ReportsATransportThatCannotTakeTheChunk)
{
    auto container = goldenContainer();
    MemoryPresetManager bounded(100);
    std::vector<std::uint8_t> chunk;
    EXPECT_FALSE(bounded.saveTo(container.get(), chunk));
    EXPECT_TRUE(chunk.empty());
    EXPECT_FALSE(bounded.savePreset(nullptr));
    EXPECT_EQ(bounded.chunkSize(nullptr), 0u);
}

// A manager bounded like a host's fixed chunk buffer appends each chunk to
// what it holds: up to its bound exactly, and a chunk that would pass it
// adds nothing.
TEST(ChunkWriter, AFixedBufferTakesChunksUpToItsBoundAndNothingPast)
{
    auto container = goldenContainer();
    setGoldenState(*container);
    const auto golden = goldenChunkV6();
    std::vector<std::uint8_t> twice = golden;
    twice.insert(twice.end(), golden.begin(), golden.end());

    MemoryPresetManager bounded(twice.size());
    ASSERT_TRUE(bounded.savePreset(container.get()));
    EXPECT_EQ(bounded.written(), golden);
    ASSERT_TRUE(bounded.savePreset(container.get())) << "the second chunk ends exactly at the bound";
    EXPECT_EQ(bounded.written(), twice);
    EXPECT_FALSE(bounded.savePreset(container.get()));
    EXPECT_EQ(bounded.written(), twice) << "the refused chunk added nothing";

    MemoryPresetManager tooSmall(golden.size() - 1);
    EXPECT_FALSE(tooSmall.savePreset(container.get()));
    EXPECT_TRUE(tooSmall.written().empty());
}

// Reading every version --------------------------------------------------------------

struct VersionCase {
    const char* name;
    std::vector<std::uint8_t> chunk;
    bool valuesApplied;
    bool presetNamesRead;
    bool channelNamesRead;
    bool loadAnnounced;
    const char* versionText;
};

std::vector<VersionCase> versionCases()
{
    const auto blocks = concat({goldenBlock1(), goldenBlock2(), goldenBlock3(), goldenBlock4()});
    // Versions 3 and 4 are of older builds: "18.0.5973".
    auto olderBlock3 = goldenBlock3();
    olderBlock3.at(36 + 4 + 8 + 1) = '8';
    const auto olderBlocks = concat({goldenBlock1(), goldenBlock2(), olderBlock3, goldenBlock4()});
    return {
        {"Version0HoldsNoPreset", concat({hexBytes("00000000"), blocks}), false, false, false, false, ""},
        {"Version1IsTheMainSectionOnly", goldenMainSection("00000001"), true, false, false, true, ""},
        {"Version2AddsThePresetSectionWithoutHeader",
         concat({goldenMainSection("00000002"), goldenPresetSection()}), true, true, false, true, ""},
        {"Version3ReadsBlocks", concat({goldenMainSection("00000003"), olderBlocks}), true, true, true, true,
         "18.0.5973"},
        {"Version4ReadsBlocks", concat({goldenMainSection("00000004"), olderBlocks}), true, true, true, true,
         "18.0.5973"},
        {"Version5IsTheMainSectionOnly", goldenMainSection("00000005"), true, false, false, true, ""},
        {"Version6ReadsBlocks", concat({goldenMainSection("00000006"), blocks}), true, true, true, true,
         "19.0.5973"},
        {"Version7IsTheMainSectionOnly", goldenMainSection("00000007"), true, false, false, true, ""},
        {"ZeroBytesAfterTheLastBlockAreRoom", concat({goldenMainSection("00000006"), blocks, hexBytes("00 00 00")}),
         true, true, true, true, "19.0.5973"},
    };
}

// A version whose reader stops after its main section (or, for version 2,
// its preset section) takes no more bytes: anything but zero bytes after
// that is no part of such a chunk, as the blocks of a version 6 chunk whose
// version word changed; nor does a chunk that names this build in block 3
// hold another version than 6. Such a chunk is refused and changes nothing.
TEST(ChunkVersions, BytesAfterWhatTheVersionHoldsOrAnotherVersionOfThisBuildAreRefused)
{
    const auto blocks = concat({goldenBlock1(), goldenBlock2(), goldenBlock3(), goldenBlock4()});
    const std::vector<std::uint8_t> chunks[] = {
        concat({goldenMainSection("00000001"), blocks}), concat({goldenMainSection("00000005"), blocks}),
        concat({goldenMainSection("00000007"), blocks}), concat({goldenMainSection("80000006"), blocks}),
        concat({goldenMainSection("00000002"), goldenPresetSection(), goldenBlock2()}),
        concat({goldenMainSection("00000006"), blocks, hexBytes("00 00 01")}),
        // This build writes version 6 only.
        concat({goldenMainSection("00000004"), blocks})};
    for (std::size_t i = 0; i < std::size(chunks); ++i) {
        Loaded loaded;
        loaded.container->setBankValue(0, 0, 0, 0.75);
        MemoryPresetManager manager;
        EXPECT_FALSE(manager.loadFrom(loaded.container.get(), chunks[i])) << "chunk " << i;
        EXPECT_DOUBLE_EQ(loaded.container->getBankValue(0, 0, 0), 0.75) << "chunk " << i;
        EXPECT_TRUE(loaded.listener->texts.empty()) << "chunk " << i;
    }
}

class ChunkVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ChunkVersions, ReadsWhatTheVersionHolds)
{
    const VersionCase& c = GetParam();
    Loaded loaded;
    auto& container = *loaded.container;
    container.setBankValue(0, 0, 0, 0.75); // changed only when values are applied
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(&container, c.chunk));

    EXPECT_DOUBLE_EQ(container.getBankValue(0, 0, 0), c.valuesApplied ? 0.5 : 0.75);
    EXPECT_DOUBLE_EQ(container.getBankValue(0, 1, 1), c.valuesApplied ? 0.25 : 0.0);
    std::string name;
    std::string category;
    container.getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, c.presetNamesRead ? "N" : "");
    EXPECT_EQ(category, c.presetNamesRead ? "C" : "");
    // Without a channel block a single channel is named after the unit.
    EXPECT_EQ(container.getChannelName(0), c.channelNamesRead ? "A" : (c.valuesApplied ? "UNIT NAME" : ""));
    if (c.loadAnnounced)
        EXPECT_EQ(loaded.listener->texts, std::vector<std::string>{c.versionText});
    else
        EXPECT_TRUE(loaded.listener->texts.empty());
}

INSTANTIATE_TEST_SUITE_P(AllVersions, ChunkVersions, ::testing::ValuesIn(versionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Parameter 119 held the plain virtual id divided by 249 before version 4.
struct VirtualIdCase {
    const char* name;
    const char* chunk;
    double expected;
};

class VirtualIdConversion : public ::testing::TestWithParam<VirtualIdCase> {};

TEST_P(VirtualIdConversion, ConvertsOnlyOldChunks)
{
    auto container = productContainer(1);
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(container.get(), hexBytes(GetParam().chunk)));
    EXPECT_NEAR(container->getParameterValue(VirtualIdParam), GetParam().expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VirtualIdConversion,
    ::testing::Values(
        // 0.5 x 249 = 124.5 rounds away from zero to 125, which is 0.5 of 0..250
        VirtualIdCase{"HalfRoundsAwayFromZero", "00000003 00000000 00000001 00000001 00000077 3FE0000000000000", 0.5},
        VirtualIdCase{"OneIs249", "00000003 00000000 00000001 00000001 00000077 3FF0000000000000", 249.0 / 250},
        VirtualIdCase{"NinetyPercentIs224", "00000003 00000000 00000001 00000001 00000077 3FECCCCCCCCCCCCD",
                      224.0 / 250},
        VirtualIdCase{"Version4TakesTheValue", "00000004 00000000 00000001 00000001 00000077 3FECCCCCCCCCCCCD", 0.9}),
    [](const auto& info) { return std::string(info.param.name); });

// Block 4 values are plain: version 3 converts them linearly, later versions
// through the parameter's mapper (a log scale 20..20000 here, on which 200 is
// a third: 20 x 1000^(1/3)).
struct BankConversionCase {
    const char* name;
    const char* versionWord;
    double expected;
};

class BankValueConversion : public ::testing::TestWithParam<BankConversionCase> {};

TEST_P(BankValueConversion, FollowsTheVersion)
{
    auto container = productContainer(1, 2);
    const auto chunk = concat({hexBytes(std::string(GetParam().versionWord) + " 00000000 00000003 00000000"),
                               hexBytes("FFFFFFFF 00000003 00000007 0000000B 00000004 00000001 00000005 00000009 0000000D"
                                        " 00000088 00000000 00000002" // size estimate 136, current bank 0, two banks
                                        " 0000FFFF 00000001 00000001 408F400000000000 000000FE 00000000" // Freq 1000
                                        " 00000000 00000000 00000000 000000FE 00000000" // bank 0, no entries
                                        " 00000001 00000001 00000000" // bank 1, one entry, configuration 0
                                        " 00000001 00000000 00000002 00000000 000000FF 00000000"
                                        " 00000000 00000001 00000001 4069000000000000" // Freq = 200
                                        " 000000FE 00000000 000000FF 00000000")});
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(container.get(), chunk));
    EXPECT_NEAR(container->getBankValue(1, 0, Freq), GetParam().expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Versions, BankValueConversion,
                         ::testing::Values(BankConversionCase{"Version3IsLinear", "00000003", (200.0 - 20) / 19980},
                                           BankConversionCase{"Version4UsesTheMapper", "00000004", 1.0 / 3},
                                           BankConversionCase{"Version6UsesTheMapper", "00000006", 1.0 / 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
