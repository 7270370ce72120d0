// The sender queue of the unit link: writers on several threads and one or
// two readers lose nothing, repeat nothing, and each writer's items come out
// in the order it wrote them; a full queue refuses a write and takes writes
// again once read.
#include "../../platform/runtime/src/link_queue_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using JOX::detail::LinkQueue;

/// Writer number in the high half, the writer's own count in the low half.
std::uint64_t tagOf(std::uint64_t writer, std::uint64_t count)
{
    return (writer << 32) | count;
}

struct ConcurrentCase {
    const char* name;
    std::size_t capacity;
    int writers;
    std::uint64_t perWriter;
    int readers;
};

TEST(LinkQueue, ConcurrentWritersAndReadersLoseAndRepeatNothingAndKeepEachWritersOrder)
{
    const ConcurrentCase cases[] = {
        {"OneWriterOneReader", 64, 1, 20000, 1},
        {"FourWritersOneReader", 64, 4, 20000, 1},
        // A full queue on most writes: refusals are retried by the writer.
        {"FourWritersTinyQueue", 2, 4, 5000, 1},
        // The sender and a stop drain at once.
        {"ThreeWritersTwoReaders", 16, 3, 10000, 2},
    };
    for (const auto& c : cases) {
        LinkQueue<std::uint64_t> queue(c.capacity);
        const std::uint64_t total = static_cast<std::uint64_t>(c.writers) * c.perWriter;
        std::atomic<std::uint64_t> taken{0};
        std::vector<std::vector<std::uint64_t>> seen(static_cast<std::size_t>(c.readers));
        std::vector<std::thread> threads;
        for (int r = 0; r < c.readers; ++r)
            threads.emplace_back([&, r] {
                while (taken.load() < total) {
                    std::uint64_t value = 0;
                    if (queue.pop([&](std::uint64_t& item) { value = item; })) {
                        seen[static_cast<std::size_t>(r)].push_back(value);
                        taken.fetch_add(1);
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        for (int w = 0; w < c.writers; ++w)
            threads.emplace_back([&, w] {
                for (std::uint64_t n = 0; n < c.perWriter; ++n)
                    while (!queue.push([&](std::uint64_t& item) { item = tagOf(static_cast<std::uint64_t>(w), n); }))
                        std::this_thread::yield();
            });
        for (auto& t : threads)
            t.join();

        std::vector<std::vector<std::uint8_t>> count(static_cast<std::size_t>(c.writers),
                                                     std::vector<std::uint8_t>(c.perWriter, 0));
        for (const auto& reader : seen) {
            // One reader sees each writer's items in the writer's order.
            std::vector<std::int64_t> last(static_cast<std::size_t>(c.writers), -1);
            for (const std::uint64_t value : reader) {
                const auto writer = static_cast<std::size_t>(value >> 32);
                const auto n = static_cast<std::int64_t>(value & 0xFFFFFFFFu);
                ASSERT_LT(writer, count.size()) << c.name;
                EXPECT_GT(n, last[writer]) << c.name << ": writer " << writer << " out of order";
                last[writer] = n;
                ++count[writer][static_cast<std::size_t>(n)];
            }
        }
        std::uint64_t once = 0;
        for (const auto& perWriter : count)
            for (const std::uint8_t times : perWriter)
                once += times == 1 ? 1 : 0;
        EXPECT_EQ(once, total) << c.name << ": every item exactly once";
        EXPECT_FALSE(queue.ready()) << c.name;
        EXPECT_EQ(queue.claimed(), total) << c.name;
    }
}

TEST(LinkQueue, AFullQueueRefusesAndTakesWritesAgainOnceRead)
{
    LinkQueue<int> queue(4);
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(queue.push([&](int& item) { item = lap * 10 + i; })) << lap << " " << i;
        bool filled = false;
        EXPECT_FALSE(queue.push([&](int&) { filled = true; })) << "lap " << lap;
        EXPECT_FALSE(filled) << "a refused write touches no slot";
        EXPECT_TRUE(queue.ready());
        for (int i = 0; i < 4; ++i) {
            int value = -1;
            ASSERT_TRUE(queue.pop([&](int& item) { value = item; }));
            EXPECT_EQ(value, lap * 10 + i);
        }
        EXPECT_FALSE(queue.ready());
        EXPECT_FALSE(queue.pop([](int&) {})) << "empty";
    }
}

} // namespace
