// The state stream: its reported size, growth, reads past the end and reuse.
#include <host/plugin_stream.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using JOX::PluginStream;
using namespace Steinberg;

/// Owns the creator's reference.
struct StreamRef {
    // A new stream starts with one reference, and the destructor gives it back, so a failed ASSERT
    // that leaves the test early still frees the stream.
    PluginStream* s = new PluginStream;
    ~StreamRef()
    {
        if (s != nullptr)
            s->release();
    }
    PluginStream* operator->() const { return s; }
};

// The bytes run 1, 2, 3 and so on, so the first ones differ from the zeros of a fresh buffer. The
// char wraps, so the pattern repeats after 256 bytes, with a zero at index 255.
std::vector<char> counting(std::size_t n)
{
    std::vector<char> bytes(n);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

struct GrowthCase {
    const char* name;
    std::vector<int32> writes;
    std::uint32_t capacity;
    int32 size;
};

TEST(PluginStreamTest, WritesGrowTheBufferInStepsSoThatRoomStaysFree)
{
    // The capacities fit a start of 2048 that grows by 512 until the free space is larger than the
    // write, not just equal to it. For 5000 bytes that takes six steps, 2048 + 6 * 512 = 5120. In
    // the append case 2000 + 47 leaves one byte free, so the last single byte grows the buffer to
    // 2560.
    const GrowthCase cases[] = {
        {"nothing written reports the whole buffer", {}, 2048, 2048},
        {"a small write reports its length", {10}, 2048, 10},
        {"one byte short of full fits", {2047}, 2048, 2047},
        {"exactly the free space grows first", {2048}, 2560, 2048},
        {"a large write grows in several steps", {5000}, 5120, 5000},
        {"appends add up", {2000, 47, 1}, 2560, 2048},
        {"an empty write changes nothing", {0}, 2048, 2048},
    };
    for (const GrowthCase& c : cases) {
        StreamRef stream;
        std::vector<char> all;
        for (const int32 n : c.writes) {
            std::vector<char> bytes = counting(static_cast<std::size_t>(n));
            // The start of -1 makes the write of length 0 prove that it sets the count too.
            int32 written = -1;
            ASSERT_EQ(stream->write(bytes.data(), n, &written), kResultOk) << c.name;
            EXPECT_EQ(written, n) << c.name;
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(stream->capacity(), c.capacity) << c.name;
        int32 size = 0;
        const char* data = stream->getData(&size);
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(stream->getSize(), c.size) << c.name;
        EXPECT_TRUE(std::equal(all.begin(), all.end(), data)) << c.name << ": every byte kept across growth";
    }
}

TEST(PluginStreamTest, ANegativeWriteIsRefusedAndChangesNothing)
{
    StreamRef stream;
    char byte = 7;
    ASSERT_EQ(stream->write(&byte, 1, nullptr), kResultOk);
    int32 written = 99;
    EXPECT_EQ(stream->write(&byte, -5, &written), kInvalidArgument);
    EXPECT_EQ(written, 99);
    EXPECT_EQ(stream->getSize(), 1);
    EXPECT_EQ(stream->capacity(), 2048u);
}

TEST(PluginStreamTest, ReadsAreBoundedByTheCapacityNotTheWrittenLength)
{
    StreamRef stream;
    // The fill of 'x' shows that the zeros found below were copied out by read() and were not
    // there before.
    std::vector<char> out(3000, 'x');
    int32 read = 0;
    ASSERT_EQ(stream->read(out.data(), 100, &read), kResultOk);
    EXPECT_EQ(read, 100);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100, [](char c) { return c == 0; }));
    ASSERT_EQ(stream->read(out.data(), 3000, &read), kResultOk) << "cut to what is left";
    EXPECT_EQ(read, 2048 - 100);
    read = -1;
    EXPECT_EQ(stream->read(out.data(), 1, &read), kResultFalse) << "nothing left";
    EXPECT_EQ(read, -1) << "the count is left as it was";
}

TEST(PluginStreamTest, RewindKeepsTheBytesClearZeroesThem)
{
    StreamRef stream;
    std::vector<char> bytes = counting(10);
    ASSERT_EQ(stream->write(bytes.data(), 10, nullptr), kResultOk);
    char first[10]{};
    // These bytes are not compared. The read moves the position forward, so that rewind() has
    // something to take back.
    ASSERT_EQ(stream->read(first, 10, nullptr), kResultOk);

    // Rewinding also forgets the written length, so the size goes from 10 back to the full 2048
    // while the bytes stay in the buffer.
    ASSERT_EQ(stream->rewind(), kResultOk);
    EXPECT_EQ(stream->getSize(), 2048) << "nothing written since";
    char again[10]{};
    ASSERT_EQ(stream->read(again, 10, nullptr), kResultOk);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again)) << "read from the start again";

    stream->clear();
    int32 size = 0;
    const char* data = stream->getData(&size);
    EXPECT_EQ(size, 2048);
    EXPECT_TRUE(std::all_of(data, data + size, [](char c) { return c == 0; }));
}

TEST(PluginStreamTest, SetCapacityReplacesTheBuffer)
{
    StreamRef stream;
    // The capacity is taken exactly as given, without rounding to a growth step, and it bounds the
    // read of 200 below.
    stream->setCapacity(100);
    EXPECT_EQ(stream->getSize(), 100);
    EXPECT_EQ(stream->capacity(), 100u);
    char out[200];
    int32 read = 0;
    ASSERT_EQ(stream->read(out, 200, &read), kResultOk);
    EXPECT_EQ(read, 100);
}

TEST(PluginStreamTest, CountsReferencesAndOffersNoInterface)
{
    // The test holds a plain pointer because it counts every reference by hand, down to the last
    // release().
    auto* stream = new PluginStream;
    EXPECT_EQ(stream->addRef(), 2u);
    EXPECT_EQ(stream->release(), 1u);
    // Starting from a non-null pointer shows that the refused query sets it to null.
    void* obj = stream;
    EXPECT_EQ(stream->queryInterface(IBStream::iid, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
    int64 pos = 5;
    EXPECT_EQ(stream->seek(0, IBStream::kIBSeekSet, &pos), kResultFalse);
    EXPECT_EQ(stream->tell(&pos), kResultFalse);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(stream->release(), 0u);
}

} // namespace
