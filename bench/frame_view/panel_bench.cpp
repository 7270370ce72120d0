// The editor window's drawing as the editor host drives it: a meter tick
// (the nine meters of the product move, the window draws what moved) and a
// full redraw (the window shown again from the current values), at the
// standard size (1x) and at twice it (2x), with every control showing a
// value; and drawing every item anew (a size or scale change).
#include "x_parent.h"

#include <frame_view/app_view.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

constexpr int ProductType = 16;
constexpr std::array<std::uint32_t, 26> Controls{2,  4,  7,  8,  15, 16, 17, 18, 19, 20, 22, 23, 24,
                                                 41, 55, 58, 59, 60, 61, 66, 67, 68, 69, 70, 71, 72};
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 9> Meters{
    {{0, 0}, {0, 1}, {5, 0}, {11, 0}, {6, 0}, {12, 0}, {12, 1}, {1, 0}, {1, 1}}};

std::shared_ptr<AppView> openPanel(vexo::test::XParent& parent, float scale)
{
    auto view = AppView::create();
    if (!view->initializeAppWindow(parent.handle(), ProductType, false, 1306 * scale, 740 * scale, scale))
        return nullptr;
    for (const std::uint32_t c : Controls)
        view->setControlValue(0, c, 0.5f, "0.00");
    for (std::uint32_t band = 0; band < 4; ++band)
        for (std::uint32_t kind : {0u, 1u, 3u})
            view->setBandValue(0, band, kind, 0.5f);
    view->refreshGUI(true);
    return view;
}

void BM_MeterTick(benchmark::State& state)
{
    vexo::test::XParent parent;
    auto view = openPanel(parent, static_cast<float>(state.range(0)));
    if (!view) {
        state.SkipWithError("no window");
        return;
    }
    float level = 0.0f;
    for (auto _ : state) {
        level = level > 0.9f ? 0.0f : level + 0.01f;
        for (const auto& [id, entry] : Meters)
            view->setMeterValue(entry, id, level);
        view->refreshGUITimer();
    }
    view->destroyWindow();
}
BENCHMARK(BM_MeterTick)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state)
{
    vexo::test::XParent parent;
    auto view = openPanel(parent, static_cast<float>(state.range(0)));
    if (!view) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state)
        view->refreshGUI(true);
    view->destroyWindow();
}
BENCHMARK(BM_FullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every item drawn again, as after a change of size or scale.
void BM_Rerender(benchmark::State& state)
{
    vexo::test::XParent parent;
    const auto scale = static_cast<float>(state.range(0));
    auto view = openPanel(parent, scale);
    if (!view) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        view->setScaleFactor(scale);
        view->refreshGUI(true);
    }
    view->destroyWindow();
}
BENCHMARK(BM_Rerender)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
