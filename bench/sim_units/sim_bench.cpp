// Cost of one simulated unit answering frames, and of the unit list that the
// service sends on every change.
#include <sim_units/scenario.h>
#include <sim_units/service_protocol.h>
#include <sim_units/sim_unit.h>
#include <sim_units/sim_unit_host.h>
#include <unit/default_send_msg.h>
#include <unit/param_change_msg.h>

#include <benchmark/benchmark.h>

namespace {

using namespace JOX;

// Returns a copy that owns its bytes, so a benchmark can send it again and again without holding
// on to the buffer that serialize handed out; serialize sets the length through size.
std::vector<std::uint8_t> bytesOf(IMessage& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return {p, p + size};
}

void BM_HwConfigQuery(benchmark::State& state)
{
    sim::SimUnit unit(sim::SimUnitDescription::forModel(static_cast<std::uint16_t>(state.range(0)), 1234));
    DefaultSendMsg query;
    // The request follows the model under test: 61 when its description is wide, 48 otherwise. It
    // carries the same 1234 that the unit was created with.
    if (!query.buildRequest(1234, 0, unit.description().wide ? 61 : 48, true)) {
        state.SkipWithError("the query cannot be built");
        return;
    }
    // Built once ahead of the loop, so the timing covers handleFrame and not the serializing.
    const auto frame = bytesOf(query);
    for (auto _ : state)
        benchmark::DoNotOptimize(unit.handleFrame(frame));
}
BENCHMARK(BM_HwConfigQuery)->Arg(3)->Arg(17)->Arg(24);

void BM_ParamChangeThroughHost(benchmark::State& state)
{
    sim::SimUnitHost host(sim::Scenario::defaultScenario());
    std::size_t replies = 0;
    // The sink counts the frames and drops them, which keeps its own share of the time small.
    host.setFrameSink([&](std::uint32_t, std::vector<std::uint8_t>) { ++replies; });
    ParamChangeMsg change(0xFFFC, 1002, 7, 9);
    const auto frame = bytesOf(change);
    for (auto _ : state)
        benchmark::DoNotOptimize(host.submit(1002, frame));
    // A total for the run, not an average per iteration; replies starts at 0 on each call of this
    // function.
    state.counters["replies"] = static_cast<double>(replies);
}
BENCHMARK(BM_ParamChangeThroughHost);

void BM_UnitListRoundTrip(benchmark::State& state)
{
    sim::SimUnitHost host(sim::Scenario::defaultScenario());
    const auto entries = host.entries();
    for (auto _ : state) {
        // Fresh in each iteration, so no entries or capacity carry over and filling an empty
        // vector is part of the measured cost.
        std::vector<ConnectionEntry> back;
        benchmark::DoNotOptimize(sim::decodeUnitList(sim::encodeUnitList(entries), back));
    }
}
BENCHMARK(BM_UnitListRoundTrip);

} // namespace

BENCHMARK_MAIN();
