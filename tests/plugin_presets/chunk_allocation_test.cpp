// Saving the state chunk into room that is already there allocates nothing
// once the manager has saved a chunk of that shape: hosts ask for the state
// on every project save and some on every undo step.
#include "preset_fixtures.h"

#include <plugin_presets/memory_preset_manager.h>
#include <test_support/allocation_counter.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace JOX;
using namespace vexo::test;

/// Sixteen channels and four banks, every value away from its default, texts
/// longer than a string keeps without the heap, a mapper and an exclusion:
/// every block of the chunk is written.
std::unique_ptr<ParamContainer> busyContainer()
{
    auto container = productContainer(16, 4);
    for (std::uint8_t b = 0; b < 4; ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (const std::uint32_t id : container->getParameterIds())
                container->setBankValue(b, c, id, 0.1 + 0.01 * ((id + b + c) % 80));
            container->setPresetInfo(b, c, "A preset name longer than a short string " + std::to_string(c),
                                     "A category longer than a short string");
        }
    for (std::uint32_t k = 0; k < 16; ++k)
        container->setChannelName(k, "A channel name longer than a short string " + std::to_string(k));
    container->setIncludedInBankRecall(Gain, false);
    return container;
}

enum class Transport { ReusedVector, FixedBuffer };

class WarmedSave : public ::testing::TestWithParam<Transport> {
protected:
    bool save()
    {
        if (GetParam() == Transport::ReusedVector)
            return memory.saveTo(container.get(), chunk);
        fixed.clear();
        return fixed.savePreset(container.get());
    }
    std::vector<std::uint8_t> saved() const
    {
        return GetParam() == Transport::ReusedVector ? chunk : fixed.written();
    }
    DefaultPresetManager& manager()
    {
        return GetParam() == Transport::ReusedVector ? memory : fixed;
    }

    std::unique_ptr<ParamContainer> container = busyContainer();
    MemoryPresetManager memory;
    std::vector<std::uint8_t> chunk;
    /// Bounded like a host's fixed chunk buffer, which holds the bytes.
    MemoryPresetManager fixed{std::size_t{1} << 20};
};

TEST_P(WarmedSave, AllocatesNothing)
{
    ASSERT_TRUE(save());
    const std::vector<std::uint8_t> first = saved();

    bool ok = false;
    EXPECT_EQ(allocationsDuring([&] { ok = save(); }), 0u);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved(), first) << "the same state gives the same bytes";

    // Other values and texts of the same shape fit the same room.
    container->setBankValue(2, 1, 2000 + Fine, 0.77);
    container->setPresetInfo(3, 2, "Another name of the same kind", "Another category");
    EXPECT_EQ(allocationsDuring([&] { ok = save(); }), 0u);
    ASSERT_TRUE(ok);
    EXPECT_NE(saved(), first);
}

TEST_P(WarmedSave, SizeQueryAllocatesNothing)
{
    ASSERT_TRUE(save());
    std::uint32_t size = 0;
    EXPECT_EQ(allocationsDuring([&] { size = manager().chunkSize(container.get()); }), 0u);
    EXPECT_GE(size, saved().size());
}

INSTANTIATE_TEST_SUITE_P(Transports, WarmedSave, ::testing::Values(Transport::ReusedVector, Transport::FixedBuffer),
                         [](const auto& info) {
                             return info.param == Transport::ReusedVector ? std::string("IntoAReusedVector")
                                                                          : std::string("IntoAHostsFixedBuffer");
                         });

TEST(ChunkAllocation, TheCounterSeesAllocations)
{
    std::unique_ptr<std::vector<int>> kept;
    EXPECT_EQ(allocationsDuring([&] { kept = std::make_unique<std::vector<int>>(100); }), 2u);
    ASSERT_EQ(kept->size(), 100u);
    MemoryPresetManager fresh;
    auto container = busyContainer();
    std::vector<std::uint8_t> chunk;
    EXPECT_GT(allocationsDuring([&] { (void)fresh.saveTo(container.get(), chunk); }), 0u)
        << "a manager's first chunk takes its room";
}

} // namespace
