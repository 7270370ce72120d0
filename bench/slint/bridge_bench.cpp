// The bridge as a view drives it: a property set until the interpreter
// process has handled it (and let the toolkit run), a model of 20 or 500
// rows replaced whole against the same rows updated in place, and the
// start of a process until its root is loaded and ready.
#include "test_root.h"

#include <slint/model.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vexo::test::DeviceRow;
using vexo::test::TestRoot;

slint::ComponentHandle<TestRoot> shownRoot()
{
    auto root = TestRoot::create();
    root->window().set_screen_geometry({100, 100, 240, 180});
    root->window().show();
    root->sync();
    return root;
}

std::vector<DeviceRow> rows(int count, int stamp)
{
    std::vector<DeviceRow> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i, slint::SharedString("unit " + std::to_string(i) + "/" + std::to_string(stamp))});
    return out;
}

void BM_SetToEcho(benchmark::State& state)
{
    auto root = shownRoot();
    int n = 0;
    for (auto _ : state) {
        root->set_caption(slint::SharedString(std::to_string(++n)));
        if (!root->sync()) {
            state.SkipWithError("no answer");
            break;
        }
    }
    slint::ComponentBase::hide_all_windows();
}

void BM_RowsReplaced(benchmark::State& state)
{
    auto root = shownRoot();
    const int count = static_cast<int>(state.range(0));
    int stamp = 0;
    for (auto _ : state) {
        root->set_rows(std::make_shared<slint::VectorModel<DeviceRow>>(rows(count, ++stamp)));
        root->sync();
    }
    slint::ComponentBase::hide_all_windows();
}

void BM_RowsUpdatedInPlace(benchmark::State& state)
{
    auto root = shownRoot();
    const int count = static_cast<int>(state.range(0));
    auto model = std::make_shared<slint::VectorModel<DeviceRow>>(rows(count, 0));
    root->set_rows(model);
    int stamp = 0;
    for (auto _ : state) {
        const auto next = rows(count, ++stamp);
        for (int i = 0; i < count; ++i)
            model->set_row_data(static_cast<std::size_t>(i), next[static_cast<std::size_t>(i)]);
        root->sync();
    }
    slint::ComponentBase::hide_all_windows();
}

void BM_StartToReady(benchmark::State& state)
{
    for (auto _ : state) {
        auto root = TestRoot::create();
        benchmark::DoNotOptimize(root->bridgePid());
        state.PauseTiming();
        root = {};
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SetToEcho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowsReplaced)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowsUpdatedInPlace)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartToReady)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
