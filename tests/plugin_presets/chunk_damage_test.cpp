// Block walk and damaged chunks: every cut, broken guards, huge counts and
// lengths, texts past their bound, fields out of their place and values
// that are no numbers or outside their parameter's range. Each must give a
// defined result without a crash, a hang or a huge allocation; a chunk that
// is refused changes nothing.
#include "golden_chunks.h"

#include <plugin_presets/chunk_format.h>
#include <plugin_presets/memory_preset_manager.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using namespace JOX;
using namespace vexo::test;

// Offsets in the golden version 6 chunk.
constexpr std::size_t MainEnd = 88;
// Each block starts where the previous one ends: its start plus 36 header bytes plus its body,
// whose first word, the size, counts itself. That gives 88, 204, 266 and 332, and an end at 572. A
// body that changes length moves every offset after it, those of the damaged fields further down
// included.
constexpr std::size_t Block1 = MainEnd;          // header, body of 80
constexpr std::size_t Block2 = Block1 + 36 + 80;  // header, body of 26
constexpr std::size_t Block3 = Block2 + 36 + 26;  // header, body of 30
constexpr std::size_t Block4 = Block3 + 36 + 30;  // header, body of 204
constexpr std::size_t ChunkEnd = Block4 + 36 + 204;

// One load target: a fresh golden container with a recording listener attached before the load, so
// that a text announced during it is caught. Tests make a new one per load to keep the results of
// one chunk out of the next.
struct Load {
    std::unique_ptr<ParamContainer> container = goldenContainer();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    Load() { container->setContainerListener(listener); }

    // A new manager serves each call, while the container keeps its state between calls. Tests use
    // that to set values first and look for them after a refused load.
    bool fromMemory(std::span<const std::uint8_t> chunk)
    {
        MemoryPresetManager manager;
        return manager.loadFrom(container.get(), chunk);
    }
};

// The body lengths above are written by hand. This checks their total of 572 bytes against the
// real chunk; when it fails, the results of tests that patch fields by offset mean nothing.
TEST(ChunkDamage, GoldenOffsetsMatchTheChunk)
{
    EXPECT_EQ(goldenChunkV6().size(), ChunkEnd);
}

// A cut inside the main section, inside a block header or inside a block
// body is damage; a cut between blocks ends the walk as the end of a chunk
// does.
bool cutLoads(std::size_t cut)
{
    // A cut at exactly 88 passes this check: a main section with no blocks after it is a complete
    // chunk.
    if (cut < MainEnd)
        return false;
    // Both comparisons are strict, so a cut on a block's first byte or right after its last one
    // still loads. For block 1, cuts 89 to 203 are damage while 88 and 204 are not. The first pair
    // fixes the element type as size and int, hence the cast of the body length.
    for (const auto& [header, body] : {std::pair{Block1, 80}, {Block2, 26}, {Block3, 30}, {Block4, 204}})
        if (cut > header && cut < header + 36 + static_cast<std::size_t>(body))
            return false;
    return true;
}

TEST(ChunkDamage, EveryCutGivesItsDefinedResult)
{
    const auto golden = goldenChunkV6();
    // The range takes in both ends: cut 0 is the empty chunk, which is refused, and the last cut
    // is the whole chunk, which loads.
    for (std::size_t cut = 0; cut <= golden.size(); ++cut) {
        const std::span<const std::uint8_t> part(golden.data(), cut);
        Load memory;
        EXPECT_EQ(memory.fromMemory(part), cutLoads(cut)) << "memory transport, cut at " << cut;
        // A successful load announces one text, even when the cut dropped all blocks; a refused
        // one announces nothing.
        EXPECT_EQ(memory.listener->texts.size(), cutLoads(cut) ? 1u : 0u) << "cut at " << cut;

        Load stream;
        StreamPresetManager manager(part);
        EXPECT_EQ(manager.load(stream.container.get()), cutLoads(cut)) << "stream transport, cut at " << cut;
        // The stream manager counts reads that could not be met. One is how the loader learns of
        // the end; a second would mean that it ignored the first.
        EXPECT_LE(manager.failedReads, 1u) << "reading goes on after the end, cut at " << cut;
    }
}

TEST(ChunkDamage, ACutChunkChangesNothingThatWasReadBeforeTheCut)
{
    const auto golden = goldenChunkV6();
    Load load;
    // These values differ from those of a new container (0.0 and empty names), so the checks below
    // can tell kept state from state that was reset.
    load.container->setBankValue(0, 0, 0, 0.125);
    load.container->setCurrentPresetInfo(0, "Old", "Kept");
    // Block2 + 40 is byte 244: the main section, the whole of block 1 and the header and size word
    // of block 2 are there, and the cut falls inside block 2's body. Everything before it was
    // readable, so this shows that nothing is applied until the whole chunk has been read.
    ASSERT_FALSE(load.fromMemory(std::span(golden.data(), Block2 + 40)));
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 0, 0), 0.125) << "the main section is not applied";
    std::string name;
    std::string category;
    load.container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "Old") << "nor block 1 before the cut";
    EXPECT_EQ(category, "Kept");
    EXPECT_EQ(load.container->getChannelName(0), "") << "no default names after a failure";
}

// Block walk -----------------------------------------------------------------------

std::vector<std::uint8_t> unknownBlock(std::uint32_t id)
{
    // The nine header words are guards around the id: four of k * id - 1, the id at byte 16, then
    // four of k * id + 1, with k from 0 to 3. For id 9 that is 0xFFFFFFFF (0 - 1 wraps), 8, 17,
    // 26, then 9, then 1, 10, 19, 28. With a wrong guard the block would be refused as damage
    // instead of skipped.
    std::vector<std::uint8_t> block(36 + 12, 0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        putU32(block, 4 * k, k * id - 1);
        putU32(block, 20 + 4 * k, k * id + 1);
    }
    putU32(block, 16, id);
    putU32(block, 36, 12); // size 12: the 8 bytes after the size word are skipped
    putU32(block, 40, 0xDEADBEEF);
    putU32(block, 44, 0xFFFFFFFF);
    return block;
}

std::vector<std::uint8_t> chunkWithUnknownBlocks(int count)
{
    // The unknown blocks stand between block 1 and block 2, so what arrives from blocks 2 to 4
    // shows whether the walk got past them. Their ids count up from 9.
    std::vector<std::uint8_t> chunk = concat({goldenMainSection("00000006"), goldenBlock1()});
    for (int i = 0; i < count; ++i) {
        const auto block = unknownBlock(9 + static_cast<std::uint32_t>(i));
        chunk.insert(chunk.end(), block.begin(), block.end());
    }
    return concat({chunk, goldenBlock2(), goldenBlock3(), goldenBlock4()});
}

struct UnknownCase {
    const char* name;
    int unknownBlocks;
    const char* channelName;
};

class UnknownBlocks : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownBlocks, AreSkippedUntilTheFifteenth)
{
    Load load;
    // Running into the fifteenth unknown block ends the walk without failing the load. What
    // follows is then not taken: channel 0 gets the default name instead of "A", and the announced
    // text is empty.
    ASSERT_TRUE(load.fromMemory(chunkWithUnknownBlocks(GetParam().unknownBlocks)));
    EXPECT_EQ(load.container->getChannelName(0), GetParam().channelName);
    EXPECT_EQ(load.listener->texts, std::vector<std::string>{GetParam().unknownBlocks < 15 ? "19.0.5973" : ""});
}

INSTANTIATE_TEST_SUITE_P(Walk, UnknownBlocks,
                         ::testing::Values(UnknownCase{"One", 1, "A"}, UnknownCase{"Fourteen", 14, "A"},
                                           UnknownCase{"FifteenEndTheWalk", 15, "UNIT NAME"}),
                         [](const auto& info) { return std::string(info.param.name); });

/// What a load leaves in a golden container, as text to compare.
std::string stateOf(const ParamContainer& container)
{
    // Covers bank 0 alone: two parameters and the preset name and category for each of three
    // configurations, then the first channel's name and the active configuration. Values are
    // written with the six decimals of std::to_string, so 0.25 reads 0.250000.
    std::string state;
    for (std::uint8_t c = 0; c < 3; ++c) {
        for (const std::uint32_t id : {0u, 1u})
            state += std::to_string(container.getBankValue(0, c, id)) + " ";
        std::string name;
        std::string category;
        container.getCurrentPresetInfo(c, name, category);
        state += name + "/" + category + " ";
    }
    return state + container.getChannelName(0) + " " + std::to_string(container.getCurrentConfig());
}

// A chunk in memory is read in place; the same bytes through a transport
// that knows their length but hands them out field by field give the same
// container and are taken as far, whole or damaged.
TEST(ChunkDamage, ReadingInPlaceEqualsReadingFieldByField)
{
    std::vector<std::vector<std::uint8_t>> chunks;
    const auto golden = goldenChunkV6();
    // The index of these first 573 chunks is the length of the cut, so a failure reported for
    // chunk 200 means a cut at byte 200.
    for (std::size_t cut = 0; cut <= golden.size(); ++cut)
        chunks.emplace_back(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut));
    // The fields are counts and lengths: the parameter count of the main section, the first name
    // length of block 1, the template count of block 4 and the value count of its first bank
    // entry. Each is tried as nothing, too small or too large, and as the largest word.
    for (const std::size_t offset : {std::size_t{12}, Block1 + 44, Block4 + 36 + 16, Block4 + 36 + 52 + 12 + 28 + 4})
        for (const std::uint32_t value : {0u, 1u, 7u, 0xFFFFFFFFu}) {
            chunks.push_back(golden);
            putU32(chunks.back(), offset, value);
        }
    chunks.push_back(chunkWithUnknownBlocks(3));

    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto& chunk = chunks[i];
        Load memory;
        MemoryPresetManager inMemory;
        inMemory.setReadData(chunk);
        // The data is set and loaded in two steps because the manager is asked afterwards how far
        // it read.
        const bool memoryLoaded = inMemory.loadPreset(memory.container.get());

        Load stream;
        StreamPresetManager streamed(chunk, true);
        EXPECT_EQ(memoryLoaded, streamed.load(stream.container.get())) << "chunk " << i;
        // The positions must agree for refused chunks too: both transports have to give up at the
        // same byte, not merely both fail.
        EXPECT_EQ(inMemory.readPosition(), streamed.position()) << "chunk " << i;
        EXPECT_EQ(stateOf(*memory.container), stateOf(*stream.container)) << "chunk " << i;
        EXPECT_EQ(memory.listener->texts, stream.listener->texts) << "chunk " << i;
    }
}

TEST(ChunkBlockWalk, ReadsBlocksInAnyOrderAndAgain)
{
    // Block 2 comes twice, before and after block 1. A repeated block must be read again without
    // being taken for damage, and the results must not depend on blocks arriving by number.
    const auto chunk = concat({goldenMainSection("00000006"), goldenBlock4(), goldenBlock3(), goldenBlock2(),
                               goldenBlock1(), goldenBlock2()});
    Load load;
    ASSERT_TRUE(load.fromMemory(chunk));
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 1, 1), 0.25);
    EXPECT_EQ(load.container->getChannelName(0), "A");
    std::string name;
    std::string category;
    load.container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "N");
}

class BrokenGuard : public ::testing::TestWithParam<int> {};

// Nine words that fail their guards are no block: the chunk is refused
// whole, the block before them included.
TEST_P(BrokenGuard, RefusesTheChunk)
{
    auto chunk = goldenChunkV6();
    // The parameter picks one of the nine header words, bytes 204 to 236 in steps of four. Index 4
    // is the id itself: changing it breaks the chunk as well, because the guards around it are
    // multiples of the old id.
    const std::size_t word = Block2 + 4 * static_cast<std::size_t>(GetParam());
    putU32(chunk, word, 0x12345678);
    Load load;
    ASSERT_FALSE(load.fromMemory(chunk));
    std::string name;
    std::string category;
    load.container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "") << "block 1 before the broken header is not applied";
    EXPECT_TRUE(load.listener->texts.empty());
}

// The end of Range is exclusive, so the indices are 0 to 8, while the test names count from Word1
// to Word9.
INSTANTIATE_TEST_SUITE_P(EveryHeaderWord, BrokenGuard, ::testing::Range(0, 9),
                         [](const auto& info) { return "Word" + std::to_string(info.param + 1); });

// Damaged fields -------------------------------------------------------------------

struct FieldCase {
    const char* name;
    // Counted in bytes from the start of the whole chunk; the four bytes there are replaced by the
    // value.
    std::size_t offset;
    std::uint32_t value;
    bool loads;
};

class DamagedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DamagedField, GivesItsDefinedResultWithoutHugeReads)
{
    auto chunk = goldenChunkV6();
    putU32(chunk, GetParam().offset, GetParam().value);
    Load memory;
    EXPECT_EQ(memory.fromMemory(chunk), GetParam().loads);

    Load stream;
    StreamPresetManager manager(chunk);
    EXPECT_EQ(manager.load(stream.container.get()), GetParam().loads);
    // A length word taken from the chunk must be checked before it is used as the size of a read.
    // If 0xFFFFFFFF were passed on, it would show up here as a request above the limit.
    EXPECT_LE(manager.largestRequest, ChunkFormat::MaxTextLength);
    EXPECT_LE(manager.failedReads, 1u);
}

// Offsets of fields in the golden chunk (headers are 36 bytes long).
constexpr std::size_t Body1 = Block1 + 36;
constexpr std::size_t Body2 = Block2 + 36;
// Block 4's body, by offset: size 0, current bank 4, bank count 8, default bank id 12, template
// count 16, two templates of 12 bytes from 20, an empty tagged text at 44. The first bank record
// starts at 52 with index, entry count and configuration; its first entry has 28 bytes of texts
// from 64, its configuration at 92, its value count at 96, the first parameter id at 100 and that
// parameter's value at 104.
constexpr std::size_t Body4 = Block4 + 36;

// Several cases sit one step past a limit: active configuration 3 where the indices are 0 to 2,
// size word 81 for a body of 80, and 25 for a body of 26. The last case changes the id in the
// third 12-byte record of the main section, at byte 40.
INSTANTIATE_TEST_SUITE_P(
    Chunk, DamagedField,
    ::testing::Values(
        FieldCase{"HugeConfigurationCount", 8, 0xFFFFFFFF, false},
        FieldCase{"HugeParameterCount", 12, 0xFFFFFFFF, false},
        FieldCase{"TableLargerThanTheChunk", 12, 60000, false},
        FieldCase{"NameLengthPastTheSizeWord", Body1 + 8, 200, false},
        FieldCase{"HugeNameLength", Body1 + 8, 0xFFFFFFFF, false},
        FieldCase{"CategoryTagWhereNameIsExpected", Body1 + 4, 2, false},
        FieldCase{"BlockSizeTooSmallForItsTexts", Body1, 12, false},
        FieldCase{"HugeChannelCount", Body2 + 4, 0xFFFFFFFF, false},
        FieldCase{"ChannelCountPastTheData", Body2 + 4, 200, false},
        FieldCase{"HugeBankCount", Body4 + 8, 0xFFFFFFFF, false},
        FieldCase{"WrongDefaultBankId", Body4 + 12, 0xFFFE, false},
        FieldCase{"HugeTemplateCount", Body4 + 16, 0xFFFFFFFF, false},
        FieldCase{"HugeBankEntryCount", Body4 + 52 + 4, 0xFFFFFFFF, false},
        FieldCase{"HugeValueCount", Body4 + 52 + 12 + 28 + 4, 0xFFFFFFFF, false},
        FieldCase{"BankIndexTheContainerLacks", Body4 + 52, 40, false},
        FieldCase{"ConfigurationIndexAboveTwo", Body4 + 52 + 12 + 28, 3, false},
        FieldCase{"ConfigurationIndexOutOfItsPlace", Body4 + 52 + 12 + 28, 1, false},
        FieldCase{"BankCurrentConfigurationAboveTwo", Body4 + 52 + 8, 7, false},
        FieldCase{"CurrentBankTheContainerLacks", Body4 + 4, 300, false},
        FieldCase{"ActiveConfigurationAboveTheCount", 4, 3, false},
        FieldCase{"PresetSizeWordLargerThanItsBody", Body1, 81, false},
        FieldCase{"ChannelSizeWordSmallerThanItsBody", Body2, 25, false},
        FieldCase{"BankSizeWordAboveItsEstimate", Body4, 369, false},
        FieldCase{"EndMarkCarryingText", Body1 + 28, 1, false},
        FieldCase{"TemplateIdTheContainerLacks", Body4 + 32, 9, false},
        FieldCase{"TemplateIdsOutOfOrder", Body4 + 20, 5, false},
        FieldCase{"MainSectionIdOfOneConfiguration", 16 + 12 * 2, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkDamage, ALengthThatWouldWrapIn32BitsIsRefused)
{
    // Size word 0xFFFFFFFF and a name length of 0xFFFFFFFC: with 32-bit
    // arithmetic 4 + 0xFFFFFFFC wraps to 0 and passes the bound.
    auto chunk = goldenChunkV6();
    putU32(chunk, Body1, 0xFFFFFFFF);
    putU32(chunk, Body1 + 8, 0xFFFFFFFC);
    Load load;
    StreamPresetManager manager(chunk);
    EXPECT_FALSE(manager.load(load.container.get()));
    EXPECT_LE(manager.largestRequest, ChunkFormat::MaxTextLength);
}

TEST(ChunkDamage, ADamagedValueTableStopsAtItsFirstFailedRead)
{
    // 255 x 65535 entries fit the limits but not the 16 bytes that follow.
    const auto chunk = hexBytes("00000006 00000000 000000FF 0000FFFF 00000000 3FE0000000000000 0000");
    Load load;
    StreamPresetManager manager(chunk);
    EXPECT_FALSE(manager.load(load.container.get()));
    // The first entry, id 0 with 0.5, is complete, and two bytes of the next id follow. Reading
    // that id fails, and the loop must stop there instead of trying the remaining sixteen million
    // or so entries.
    EXPECT_EQ(manager.failedReads, 1u);
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 0, 0), 0.0) << "entries before the damage are not applied";
}

TEST(ChunkDamage, WrongDefaultBankIdChangesNothingAndSkipsTheAnnouncement)
{
    auto chunk = goldenChunkV6();
    // The default bank's id is in the last block, so the main section and blocks 1 to 3 have
    // already been read without error when the chunk is refused.
    putU32(chunk, Body4 + 12, 0);
    Load load;
    ASSERT_FALSE(load.fromMemory(chunk));
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 0, 0), 0.0);
    EXPECT_EQ(load.container->getChannelName(0), "");
    EXPECT_TRUE(load.listener->texts.empty());
}

// A text's length counts its one closing zero: a text without it, or with a
// zero inside, is damage.
TEST(ChunkDamage, ATextNotEndedByItsOneZeroByteIsRefused)
{
    // Byte 16 of the body is the name's "A" and byte 17 its closing zero. The first change leaves
    // "AB" with no end, the second puts a zero inside the counted length.
    for (const auto& [at, byte] : {std::pair{Body2 + 17, 'B'}, std::pair{Body2 + 16, '\0'}}) {
        auto chunk = goldenChunkV6();
        chunk[at] = static_cast<std::uint8_t>(byte);
        Load load;
        EXPECT_FALSE(load.fromMemory(chunk)) << "byte " << at;
        EXPECT_EQ(load.container->getChannelName(0), "");
    }
}

// A stored value outside 0..1, or no number, refuses the chunk.
struct ValueCase {
    const char* name;
    const char* bits;
    bool loads;
    // The normalized value in the container after the load. For a refused chunk it is the one from
    // before: 0.75 where the test sets it first, 0.0 in a new container.
    double expected;
};

class StoredValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StoredValue, IsTakenOrRefusesTheChunk)
{
    // The smallest chunk with a value: version 1, active configuration 0, one configuration, one
    // parameter, id 0 and then the eight bytes under test, with no blocks behind it.
    const auto chunk = hexBytes(std::string("00000001 00000000 00000001 00000001 00000000 ") + GetParam().bits);
    Load load;
    load.container->setBankValue(0, 0, 0, 0.75);
    EXPECT_EQ(load.fromMemory(chunk), GetParam().loads);
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 0, 0), GetParam().expected);
}

// As doubles, the last two bit patterns are 1.5 and -0.5. Both ends of the range belong to it, so
// 1.0 loads.
INSTANTIATE_TEST_SUITE_P(Chunk, StoredValue,
                         ::testing::Values(ValueCase{"InRange", "3FE0000000000000", true, 0.5},
                                           ValueCase{"One", "3FF0000000000000", true, 1.0},
                                           ValueCase{"NotANumber", "7FF8000000000000", false, 0.75},
                                           ValueCase{"Infinity", "7FF0000000000000", false, 0.75},
                                           ValueCase{"AboveOne", "3FF8000000000000", false, 0.75},
                                           ValueCase{"BelowZero", "BFE0000000000000", false, 0.75}),
                         [](const auto& info) { return std::string(info.param.name); });

// Block 4 holds plain values: whole numbers of 0..100 for parameter 0 of
// the golden chunk. Anything else refuses the chunk: its main section is not
// applied either.
class StoredBankValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StoredBankValue, IsTakenOrRefusesTheChunk)
{
    auto chunk = goldenChunkV6();
    const auto bits = hexBytes(GetParam().bits);
    std::copy(bits.begin(), bits.end(), chunk.begin() + static_cast<std::ptrdiff_t>(Body4 + 104));
    // Bank 0 is the main section's too: there its value is the normalized one.
    const auto normalized = std::bit_cast<std::uint64_t>(GetParam().expected);
    // Writes the eight bytes big-endian, highest first, into the first value of the main section,
    // which follows 16 bytes of counts and a 4-byte id. For 25 in block 4 this is 0.25, so both
    // places describe the same value.
    for (int k = 0; k < 8; ++k)
        chunk[20 + k] = static_cast<std::uint8_t>(normalized >> (56 - 8 * k));
    Load load;
    EXPECT_EQ(load.fromMemory(chunk), GetParam().loads);
    EXPECT_DOUBLE_EQ(load.container->getBankValue(0, 0, 0), GetParam().expected);
}

// The patterns are plain values: 25 becomes 0.25 and 100 becomes 1.0, while negative infinity,
// 1000, -3 and 25.5 are refused, the last because the parameter takes whole numbers.
INSTANTIATE_TEST_SUITE_P(Chunk, StoredBankValue,
                         ::testing::Values(ValueCase{"InRange", "4039000000000000", true, 0.25},
                                           ValueCase{"TheTop", "4059000000000000", true, 1.0},
                                           ValueCase{"NotANumber", "7FF8000000000000", false, 0.0},
                                           ValueCase{"Infinity", "FFF0000000000000", false, 0.0},
                                           ValueCase{"AboveTheRange", "408F400000000000", false, 0.0},
                                           ValueCase{"BelowTheRange", "C008000000000000", false, 0.0},
                                           ValueCase{"OffItsDecimals", "4039800000000000", false, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkDamage, EmptyAndNullInputsAreRefused)
{
    Load load;
    EXPECT_FALSE(load.fromMemory({}));
    MemoryPresetManager manager;
    EXPECT_FALSE(manager.loadPreset(nullptr));
}

} // namespace
