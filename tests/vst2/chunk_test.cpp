// The wrapper's chunk layout: the one parser of both sizes, and the chunk
// the wrapper writes.
#include <vst2/kit/chunk.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vst2;

// Writes both sizes as 64-bit little-endian numbers, `c` in bytes 0 to 7 and `k` in bytes 8 to 15,
// followed by `bodySize` filler bytes. The sizes need not match the body, which is what several
// refusal cases use.
std::vector<std::uint8_t> chunkOf(std::int64_t c, std::int64_t k, std::size_t bodySize)
{
    std::vector<std::uint8_t> bytes(16 + bodySize, 0xAB);
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c) >> (8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(k) >> (8 * i));
    }
    return bytes;
}

TEST(Vst2Chunk, SizesMustFitTheChunk)
{
    // Bytes left over are accepted: 2 + 3 uses five of nine. 3 + 3 needs six where five exist and
    // is refused, though each size alone would fit. In the overflow case a wrapped 64-bit sum
    // would be -2 and look small enough.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
        std::size_t component;
        std::size_t controller;
    } cases[] = {
        {"BothEmpty", chunkOf(0, 0, 0), true, 0, 0},
        {"ControllerOnly", chunkOf(0, 5, 5), true, 0, 5},
        {"BothWithSlack", chunkOf(2, 3, 9), true, 2, 3},
        {"ShorterThanHeader", std::vector<std::uint8_t>(15, 0), false, 0, 0},
        {"Nothing", {}, false, 0, 0},
        {"ControllerBeyondEnd", chunkOf(0, 6, 5), false, 0, 0},
        {"ComponentBeyondEnd", chunkOf(6, 0, 5), false, 0, 0},
        {"SumBeyondEnd", chunkOf(3, 3, 5), false, 0, 0},
        {"NegativeComponent", chunkOf(-1, 2, 5), false, 0, 0},
        {"NegativeController", chunkOf(0, -16, 5), false, 0, 0},
        {"SumOverflows", chunkOf(0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 5), false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto layout = parseChunk(c.bytes);
        ASSERT_EQ(layout.has_value(), c.accepted) << c.name;
        if (!layout)
            continue;
        EXPECT_EQ(layout->componentState.size(), c.component) << c.name;
        EXPECT_EQ(layout->controllerState.size(), c.controller) << c.name;
        // The states are views into the chunk and not copies, with the controller's starting where
        // the component's ends, so the bytes must outlive the layout.
        EXPECT_EQ(layout->componentState.data(), c.bytes.data() + 16) << c.name;
        EXPECT_EQ(layout->controllerState.data(), c.bytes.data() + 16 + c.component) << c.name;
    }
}

TEST(Vst2Chunk, BuildThenParseGivesTheStatesBack)
{
    const std::vector<std::uint8_t> component{1, 2};
    const std::vector<std::uint8_t> controller{3, 4, 5, 6};
    std::vector<std::uint8_t> chunk(kChunkHeaderSize + component.size() + controller.size());
    buildChunk(component, controller, chunk.data());
    // The low byte of each size field, at the same places that chunkOf fills.
    EXPECT_EQ(chunk[0], 2);
    EXPECT_EQ(chunk[8], 4);
    const auto layout = parseChunk(chunk);
    ASSERT_TRUE(layout);
    EXPECT_EQ(std::vector<std::uint8_t>(layout->componentState.begin(), layout->componentState.end()), component);
    EXPECT_EQ(std::vector<std::uint8_t>(layout->controllerState.begin(), layout->controllerState.end()), controller);
}

} // namespace
