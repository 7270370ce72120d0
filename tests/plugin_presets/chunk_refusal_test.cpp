// A refused state chunk changes nothing: whatever a chunk's damaged tail
// holds, a load that answers false leaves every value, name and setting as
// it was, tells no listener and the next save writes the same bytes.
#include "preset_fixtures.h"

#include <plugin_presets/memory_preset_manager.h>

#include <test_support/allocation_counter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace JOX;
using namespace vexo::test;

/// Every block of the chunk is written: four banks, texts, an exclusion.
void makeBusy(ParamContainer& container, double offset)
{
    for (std::uint8_t b = 0; b < 4; ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (const std::uint32_t id : container.getParameterIds())
                container.setBankValue(b, c, id, offset + 0.01 * ((id + b + c) % 50));
            container.setPresetInfo(b, c, "Preset " + std::to_string(b) + std::to_string(c),
                                    "A category longer than a short string");
        }
    for (std::uint32_t k = 0; k < 4; ++k)
        container.setChannelName(k, "Channel " + std::to_string(k) + " " + std::to_string(offset));
    container.setIncludedInBankRecall(Gain, false);
    (void)container.selectConfigBank(2);
}

std::vector<std::uint8_t> saved(ParamContainer& container)
{
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    EXPECT_TRUE(manager.saveTo(&container, chunk));
    return chunk;
}

enum class Tail { Cut, Random, Flipped };

/// The chunk up to `at`, then: nothing, random bytes, or its own tail with
/// one byte changed.
std::vector<std::uint8_t> damaged(const std::vector<std::uint8_t>& chunk, std::size_t at, Tail tail, std::mt19937& random)
{
    std::vector<std::uint8_t> bytes(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(at));
    std::uniform_int_distribution<int> byte(0, 255);
    switch (tail) {
    case Tail::Cut: break;
    case Tail::Random:
        for (int n = std::uniform_int_distribution<int>(1, 64)(random); n > 0; --n)
            bytes.push_back(static_cast<std::uint8_t>(byte(random)));
        break;
    case Tail::Flipped:
        bytes = chunk;
        bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1 + byte(random) % 255));
        break;
    }
    return bytes;
}

enum class Transport { Memory, Stream };

class RandomTails : public ::testing::TestWithParam<Transport> {
protected:
    bool load(ParamContainer& container, std::span<const std::uint8_t> chunk)
    {
        if (GetParam() == Transport::Memory) {
            MemoryPresetManager manager;
            return manager.loadFrom(&container, chunk);
        }
        StreamPresetManager manager(chunk);
        return manager.load(&container);
    }
};

TEST_P(RandomTails, NoRefusedLoadChangesAnything)
{
    auto source = productContainer(4, 4);
    makeBusy(*source, 0.2);
    const auto chunk = saved(*source);
    // Past the main section: a cut in the blocks used to apply what came
    // before it.
    const std::size_t mainEnd = 16 + 3 * source->getParameterIds().size() * 12;
    ASSERT_GT(chunk.size(), mainEnd + 100);

    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> where(0, chunk.size() - 1);
    int refused = 0;
    int accepted = 0;
    for (int round = 0; round < 600; ++round) {
        auto target = productContainer(4, 4);
        makeBusy(*target, 0.5);
        auto listener = std::make_shared<RecordingListener>();
        target->setContainerListener(listener);
        const auto before = saved(*target);
        const std::size_t at = round % 3 == 0 ? where(random) % mainEnd : where(random);
        const auto tail = static_cast<Tail>(round % 3);
        const auto bytes = damaged(chunk, at, tail, random);
        if (load(*target, bytes)) {
            ++accepted;
            continue;
        }
        ++refused;
        EXPECT_EQ(saved(*target), before) << "round " << round << ", tail " << round % 3 << " at " << at;
        EXPECT_TRUE(listener->texts.empty()) << "round " << round;
        EXPECT_EQ(target->getCurrentBank(), 2) << "round " << round;
        EXPECT_FALSE(target->isIncludedInBankRecall(Gain)) << "round " << round;
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 10);
}

INSTANTIATE_TEST_SUITE_P(Transports, RandomTails, ::testing::Values(Transport::Memory, Transport::Stream),
                         [](const auto& info) {
                             return info.param == Transport::Memory ? std::string("InMemory")
                                                                    : std::string("ThroughAStream");
                         });

/// Offsets of the guarded block headers in a chunk.
std::vector<std::size_t> headerOffsets(const std::vector<std::uint8_t>& chunk)
{
    std::vector<std::size_t> offsets;
    for (std::uint32_t id = 1; id <= 5; ++id) {
        std::vector<std::uint8_t> header(36);
        for (std::uint32_t k = 0; k < 4; ++k) {
            putU32(header, 4 * k, k * id - 1u);
            putU32(header, 20 + 4 * k, k * id + 1u);
        }
        putU32(header, 16, id);
        for (auto at = std::search(chunk.begin(), chunk.end(), header.begin(), header.end()); at != chunk.end();
             at = std::search(at + 1, chunk.end(), header.begin(), header.end()))
            offsets.push_back(static_cast<std::size_t>(at - chunk.begin()));
    }
    return offsets;
}

TEST(ChunkRefusal, ACutInsideABlockHeaderIsRefusedAndDoesNotGrowTheNextChunk)
{
    auto source = productContainer(4, 4);
    makeBusy(*source, 0.2);
    const auto chunk = saved(*source);
    const auto headers = headerOffsets(chunk);
    ASSERT_EQ(headers.size(), 5u) << "blocks 1 to 5";
    for (const std::size_t header : headers)
        for (std::size_t cut = header + 1; cut < header + 36; cut += 7) {
            auto target = productContainer(4, 4);
            const auto before = saved(*target);
            const std::span<const std::uint8_t> part(chunk.data(), cut);
            MemoryPresetManager memory;
            EXPECT_FALSE(memory.loadFrom(target.get(), part)) << "cut at " << cut;
            StreamPresetManager stream(part);
            EXPECT_FALSE(stream.load(target.get())) << "cut at " << cut << ", through a stream";
            EXPECT_EQ(saved(*target), before) << "cut at " << cut;
        }
    // Cut right before a header, the chunk ends there as a shorter one does.
    auto target = productContainer(4, 4);
    MemoryPresetManager memory;
    EXPECT_TRUE(memory.loadFrom(target.get(), std::span(chunk.data(), headers[1])));
}

// Loading the same chunk again, as a host does on every project open and
// undo step, takes its room once.
TEST(ChunkLoad, WarmedLoadAllocatesNothing)
{
    auto source = productContainer(16, 8);
    makeBusy(*source, 0.2);
    // Texts a string holds without the heap: longer ones are handed to the
    // container as new strings.
    for (std::uint8_t b = 0; b < 8; ++b)
        for (std::uint8_t c = 0; c < 3; ++c)
            source->setPresetInfo(b, c, "Preset", "Mixing");
    for (std::uint32_t k = 0; k < 16; ++k)
        source->setChannelName(k, "Channel " + std::to_string(k));
    const auto chunk = saved(*source);
    auto target = productContainer(16, 8);
    MemoryPresetManager manager;
    ASSERT_TRUE(manager.loadFrom(target.get(), chunk));
    const auto first = saved(*target);
    bool loaded = false;
    EXPECT_EQ(allocationsDuring([&] { loaded = manager.loadFrom(target.get(), chunk); }), 0u);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(saved(*target), first) << "the same chunk gives the same state";

    StreamPresetManager stream(chunk);
    ASSERT_TRUE(stream.load(target.get()));
    stream.rewind();
    EXPECT_EQ(allocationsDuring([&] { loaded = stream.load(target.get()); }), 0u) << "through a stream";
    EXPECT_TRUE(loaded);
}

} // namespace
