// Cost of the unit message path: building and serialising a parameter change
// (on one thread, on four at once, and released on another thread as a
// sender does), and decoding a received frame. Each benchmark reports its heap allocations
// per message ("allocs/op"), frames' malloc() blocks included.
#include <unit/hw_config.h>
#include <unit/param_change_msg.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <bench_support/allocation_counter.h>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using vexo::bench::allocationCount;
using vexo::bench::reportAllocations;

void BM_ParamChangeBuildAndSerialize(benchmark::State& state)
{
    std::uint8_t value = 0;
    const std::size_t before = allocationCount();
    for (auto _ : state) {
        JOX::ParamChangeMsg message(0xFFFC, 1234, 7, value++);
        std::uint32_t size = 0;
        JOX::FramePtr frame = message.serialize(size);
        benchmark::DoNotOptimize(frame.get());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ParamChangeBuildAndSerialize);
// Four threads building at once: contention on where frame blocks come from.
BENCHMARK(BM_ParamChangeBuildAndSerialize)->Threads(4)->UseRealTime();

/// Frames handed from the building thread to a releasing thread, as to a
/// sender that drops its share after writing (single producer, single
/// consumer).
class FrameRing {
public:
    bool push(JOX::FramePtr& frame)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == slots_.size())
            return false;
        slots_[head % slots_.size()] = std::move(frame);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    /// Releases every frame queued so far; false when there was none.
    bool drain()
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        for (std::size_t i = tail; i != head; ++i)
            slots_[i % slots_.size()].reset();
        tail_.store(head, std::memory_order_release);
        return head != tail;
    }

private:
    std::array<JOX::FramePtr, 256> slots_;
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

void BM_ParamChangeReleasedOnAnotherThread(benchmark::State& state)
{
    FrameRing ring;
    std::atomic<bool> stop{false};
    std::thread releaser([&] {
        while (!stop.load(std::memory_order_acquire))
            if (!ring.drain())
                std::this_thread::yield();
        ring.drain();
    });
    std::uint8_t value = 0;
    const std::size_t before = allocationCount();
    for (auto _ : state) {
        JOX::ParamChangeMsg message(0xFFFC, 1234, 7, value++);
        std::uint32_t size = 0;
        JOX::FramePtr frame = message.serialize(size);
        while (!ring.push(frame))
            std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    releaser.join();
    reportAllocations(state, before);
}
BENCHMARK(BM_ParamChangeReleasedOnAnotherThread)->UseRealTime();

void BM_HwConfigSerialize(benchmark::State& state)
{
    std::vector<JOX::WideParam> entries(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::int16_t>(i * 3)};
    const std::size_t before = allocationCount();
    for (auto _ : state) {
        JOX::HWConfig message(0xFFFC, 1234, 2, entries.data(), static_cast<std::uint8_t>(entries.size()));
        std::uint32_t size = 0;
        JOX::FramePtr frame = message.serialize(size);
        benchmark::DoNotOptimize(frame.get());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_HwConfigSerialize)->Arg(16)->Arg(255);

void BM_ParseReceivedParamChange(benchmark::State& state)
{
    JOX::ParamChangeMsg message(0xFFFC, 1234, 7, 9);
    std::uint32_t size = 0;
    const JOX::FramePtr frame = message.serialize(size);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(frame.get()), size);
    const std::size_t before = allocationCount();
    for (auto _ : state) {
        JOX::UnitFrame parsed;
        JOX::ParamListView list;
        if (JOX::UnitFrameParser::parseExact(bytes, parsed) != JOX::FrameStatus::Ok ||
            JOX::ParamListView::parse(parsed.body, false, list) != JOX::FrameStatus::Ok)
            state.SkipWithError("frame did not parse");
        benchmark::DoNotOptimize(list.narrowAt(0));
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ParseReceivedParamChange);

} // namespace

BENCHMARK_MAIN();
