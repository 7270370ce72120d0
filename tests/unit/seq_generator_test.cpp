// The 8-bit request counter: order, wrap, never 0, unique under contention.
#include <unit/simple_seq_generator.h>

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

TEST(SimpleSeqGenerator, RunsFromTwoThroughTheWrapAndSkipsZero)
{
    JOX::SimpleSeqGenerator generator;
    std::vector<int> seen;
    for (int i = 0; i < 600; ++i)
        seen.push_back(generator.next());
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[253], 255);
    EXPECT_EQ(seen[254], 1) << "after 255 comes 1";
    EXPECT_EQ(seen[255], 2);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        ASSERT_NE(seen[i], 0) << "at call " << i;
        ASSERT_EQ(seen[i], seen[i - 1] == 255 ? 1 : seen[i - 1] + 1) << "at call " << i;
    }
}

TEST(SimpleSeqGenerator, ProcessCounterStartsAtTwo)
{
    // Each test case runs in its own process, so this is the process's first draw.
    EXPECT_EQ(JOX::SimpleSeqGenerator::getInstance()->next(), 2);
    EXPECT_EQ(JOX::SimpleSeqGenerator::getInstance()->next(), 3);
}

TEST(SimpleSeqGenerator, ConcurrentCallersShareOneCycleWithoutDuplicates)
{
    // 64 full cycles of 255 numbers drawn by 8 threads: a lost or doubled
    // increment shows up as a value that does not appear exactly 64 times.
    constexpr int threads = 8;
    constexpr int cycles = 64;
    constexpr int perThread = 255 * cycles / threads;
    JOX::SimpleSeqGenerator generator;
    std::vector<std::array<int, 256>> counts(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            counts[t].fill(0);
            for (int i = 0; i < perThread; ++i)
                ++counts[t][generator.next()];
        });
    for (auto& worker : workers)
        worker.join();

    std::array<int, 256> total{};
    for (const auto& c : counts)
        for (int v = 0; v < 256; ++v)
            total[v] += c[v];
    EXPECT_EQ(total[0], 0);
    for (int v = 1; v < 256; ++v)
        EXPECT_EQ(total[v], cycles) << "value " << v;
}

TEST(SimpleSeqGenerator, DrawsFromItsSourceUntilTheSourceIsTakenAway)
{
    JOX::SimpleSeqGenerator source;
    JOX::SimpleSeqGenerator drawing;
    for (int i = 0; i < 40; ++i)
        (void)source.next(); // 2 to 41
    drawing.drawFrom(&source);
    EXPECT_EQ(int{drawing.next()}, 42);
    EXPECT_EQ(int{source.next()}, 43);
    EXPECT_EQ(int{drawing.next()}, 44);

    // Itself as its source would loop for ever: it counts on its own.
    drawing.drawFrom(&drawing);
    EXPECT_EQ(int{drawing.next()}, 2);
    drawing.drawFrom(&source);
    EXPECT_EQ(int{drawing.next()}, 45);
    drawing.drawFrom(nullptr);
    EXPECT_EQ(int{drawing.next()}, 3);
    EXPECT_EQ(int{source.next()}, 46);
}

} // namespace
