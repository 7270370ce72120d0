// Frame blocks: parameter changes build without allocating once the pool is
// warm, frames keep their bytes while built on several threads and released
// on another, past the pool's bound, and at every size; an unloaded module's
// pool leaves nothing behind.
#include <test_support/allocation_counter.h>
#include <unit/frame_pool.h>
#include <unit/frame_writer.h>
#include <unit/message_type.h>
#include <unit/param_change_msg.h>

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

using vexo::test::AllocationCounter;
using ChangeBytes = std::array<std::uint8_t, 17>;

/// The wire bytes of a parameter change (see the byte table of the message
/// kinds): header with the element ID as address A, then {1, 0, id, value}.
ChangeBytes changeBytes(std::uint8_t type, std::uint32_t elementId, std::uint8_t id, std::uint8_t value)
{
    return {0x01,
            type,
            0x04,
            0x00,
            static_cast<std::uint8_t>(elementId),
            static_cast<std::uint8_t>(elementId >> 8),
            static_cast<std::uint8_t>(elementId >> 16),
            static_cast<std::uint8_t>(elementId >> 24),
            0xFC,
            0xFF,
            0x00,
            0x00,
            0x00,
            0x01,
            0x00,
            id,
            value};
}

bool holds(const JOX::FramePtr& frame, const ChangeBytes& expected)
{
    return frame && std::memcmp(frame.get(), expected.data(), expected.size()) == 0;
}

/// The i-th change of a run: element, id and value all vary, every other one
/// of the factory type.
struct NthChange {
    explicit NthChange(std::uint32_t i)
        : elementId(1000 + i)
        , id(static_cast<std::uint8_t>(i % 200))
        , value(static_cast<std::uint8_t>(i * 7))
        , type(i % 2 == 0 ? JOX::MessageType::ParamChange : JOX::MessageType::FactoryParamChange)
    {
    }

    JOX::FramePtr build(std::uint32_t& size) const
    {
        JOX::ParamChangeMsg message(0xFFFC, elementId, id, value);
        message.setMessageType(type);
        return message.serialize(size);
    }

    ChangeBytes bytes() const { return changeBytes(type, elementId, id, value); }

    std::uint32_t elementId;
    std::uint8_t id;
    std::uint8_t value;
    std::uint8_t type;
};

TEST(ParamChangeFrames, ThousandChangesAllocateNothingOnceThePoolIsWarm)
{
    // A sender's queue: the last frames stay alive while new ones are built.
    std::array<JOX::FramePtr, 8> inFlight;
    std::array<ChangeBytes, 8> inFlightBytes{};
    JOX::FramePool::reserve(inFlight.size() + 1);

    std::size_t wrong = 0;
    AllocationCounter counter;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const NthChange change(i);
        std::uint32_t size = 0;
        const std::size_t slot = i % inFlight.size();
        inFlight[slot] = change.build(size);
        inFlightBytes[slot] = change.bytes();
        if (size != 17 || !holds(inFlight[slot], inFlightBytes[slot]))
            ++wrong;
    }
    const std::size_t allocations = counter.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(wrong, 0u);
    for (std::size_t slot = 0; slot < inFlight.size(); ++slot)
        EXPECT_TRUE(holds(inFlight[slot], inFlightBytes[slot])) << "a live frame's block was handed out again";
}

/// Frames handed from builders to one releaser, at most `Bound` waiting.
class FrameQueue {
public:
    static constexpr std::size_t Bound = 64;

    void push(JOX::FramePtr frame, const ChangeBytes& bytes)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queued_.size() < Bound; });
        queued_.push_back({std::move(frame), bytes});
        filled_.notify_one();
    }

    /// False once every builder is done and nothing is left.
    bool pop(JOX::FramePtr& frame, ChangeBytes& bytes)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        filled_.wait(lock, [this] { return !queued_.empty() || builders_ == 0; });
        if (queued_.empty())
            return false;
        frame = std::move(queued_.front().first);
        bytes = queued_.front().second;
        queued_.pop_front();
        room_.notify_one();
        return true;
    }

    void builderStarts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++builders_;
    }

    void builderEnds()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --builders_;
        filled_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable filled_;
    std::deque<std::pair<JOX::FramePtr, ChangeBytes>> queued_;
    int builders_ = 0;
};

TEST(FramePool, FramesBuiltOnSeveralThreadsAndReleasedOnAnotherStayIntact)
{
    constexpr std::uint32_t Builders = 4;
    constexpr std::uint32_t PerBuilder = 5000;
    // Alive at once: the queue, one being built per builder, one being checked.
    JOX::FramePool::reserve(FrameQueue::Bound + Builders + 1);
    const std::size_t capacity = JOX::FramePool::capacity();

    FrameQueue queue;
    for (std::uint32_t b = 0; b < Builders; ++b)
        queue.builderStarts();
    std::vector<std::thread> builders;
    for (std::uint32_t b = 0; b < Builders; ++b) {
        builders.emplace_back([&queue, b] {
            for (std::uint32_t i = 0; i < PerBuilder; ++i) {
                const NthChange change(b * PerBuilder + i);
                std::uint32_t size = 0;
                queue.push(change.build(size), change.bytes());
            }
            queue.builderEnds();
        });
    }
    std::size_t received = 0;
    std::size_t damaged = 0;
    std::thread releaser([&] {
        JOX::FramePtr frame;
        ChangeBytes bytes{};
        while (queue.pop(frame, bytes)) {
            ++received;
            if (!holds(frame, bytes))
                ++damaged;
            frame.reset(); // the last share goes on this thread
        }
    });
    for (auto& builder : builders)
        builder.join();
    releaser.join();

    EXPECT_EQ(received, Builders * PerBuilder);
    EXPECT_EQ(damaged, 0u) << "a block was shared by two live frames";
    EXPECT_EQ(JOX::FramePool::capacity(), capacity) << "released blocks came back to the pool";
}

TEST(FramePool, SmallFramesPastTheBoundAreHeapBlocks)
{
    std::vector<JOX::FramePtr> frames;
    std::vector<ChangeBytes> bytes;
    const std::size_t count = JOX::FramePool::MaxPooledFrames + 16;
    frames.reserve(count);
    bytes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const NthChange change(i);
        std::uint32_t size = 0;
        frames.push_back(change.build(size));
        bytes.push_back(change.bytes());
    }
    EXPECT_EQ(JOX::FramePool::capacity(), JOX::FramePool::MaxPooledFrames);
    std::size_t damaged = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!holds(frames[i], bytes[i]))
            ++damaged;
    EXPECT_EQ(damaged, 0u);

    frames.clear();
    AllocationCounter counter;
    std::uint32_t size = 0;
    const JOX::FramePtr again = NthChange(7).build(size);
    EXPECT_EQ(counter.count(), 0u) << "pooled blocks came back, heap ones were freed";
    EXPECT_TRUE(holds(again, NthChange(7).bytes()));
}

/// Loads the pool module, lets it build `frames` frames at once and unloads
/// it; the capacity its pool had, 0 when it did not load.
std::size_t buildFramesInTheModule(unsigned frames)
{
    void* module = ::dlopen(VEXO_UNIT_POOL_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << ::dlerror();
        return 0;
    }
    using BuildFrames = std::size_t (*)(unsigned);
    std::size_t capacity = 0;
    if (const auto buildFrames = reinterpret_cast<BuildFrames>(::dlsym(module, "poolModuleBuildFrames")))
        capacity = buildFrames(frames);
    else
        ADD_FAILURE() << ::dlerror();
    EXPECT_EQ(::dlclose(module), 0) << ::dlerror();
    return capacity;
}

// Every plug-in carries a pool of its own, and a host unloads a plug-in once
// its frames are released: the pool's blocks must go with the module.
TEST(FramePool, AnUnloadedModuleTakesItsBlocksAlong)
{
    // The first load makes what the loader keeps for the rest of the process.
    ASSERT_GE(buildFramesInTheModule(200), 200u);
    const std::size_t before = vexo::test::heapBytesInUse();
    ASSERT_GE(buildFramesInTheModule(200), 200u) << "the module's pool grew";
    EXPECT_LT(vexo::test::heapBytesInUse(), before + 8192) << "less than one slab of 64 blocks stays behind";
}

struct SizeCase {
    const char* name;
    std::uint32_t payloadLength;
    std::size_t allocationsOnceWarm;
};

class FrameSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameSizes, KeepEveryByteAndAllocateAsTheirSizeSays)
{
    const auto& k = GetParam();
    const JOX::MessageHeader header{.type = 33, .addressA = 0x01020304, .sequence = 9};
    auto write = [&](JOX::FrameWriter& writer) {
        for (std::uint32_t i = 0; i < k.payloadLength; ++i)
            writer.u8(static_cast<std::uint8_t>(i * 31 + 7));
    };
    {
        JOX::FrameWriter warm(header, k.payloadLength);
        write(warm);
        (void)warm.finish();
    }
    AllocationCounter counter;
    JOX::FrameWriter writer(header, k.payloadLength);
    write(writer);
    const JOX::FramePtr frame = writer.finish();
    EXPECT_EQ(counter.count(), k.allocationsOnceWarm);

    ASSERT_EQ(writer.size(), 13 + k.payloadLength);
    ASSERT_TRUE(frame);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    const std::uint8_t head[] = {0x01, 33, static_cast<std::uint8_t>(k.payloadLength),
                                 static_cast<std::uint8_t>(k.payloadLength >> 8), 0x04, 0x03, 0x02, 0x01, 0xFC, 0xFF,
                                 0x00, 0x00, 9};
    EXPECT_EQ(std::memcmp(p, head, sizeof head), 0);
    std::size_t wrong = 0;
    for (std::uint32_t i = 0; i < k.payloadLength; ++i)
        if (p[13 + i] != static_cast<std::uint8_t>(i * 31 + 7))
            ++wrong;
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSizes,
                         ::testing::Values(SizeCase{"HeaderOnly", 0, 0}, SizeCase{"LargestPooled", 51, 0},
                                           SizeCase{"SmallestHeapBlock", 52, 1}, SizeCase{"Kilobyte", 1000, 1},
                                           SizeCase{"LargestFrame", 0xFFFF, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameSizes, UnframeableLengthTakesNoBlock)
{
    AllocationCounter counter;
    JOX::FrameWriter writer(JOX::MessageHeader{}, 0x10000);
    writer.u8(1);
    EXPECT_EQ(writer.size(), 0u);
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
