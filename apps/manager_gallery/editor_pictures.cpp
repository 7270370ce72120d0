// Pictures of the plug-in editor's front panel for the gallery: each
// product's panel at 1x and 2x, with a unit paired and without, showing
// typical values. The window opens in a parent window of its own.
#include "editor_pictures.h"

#include <frame_view/app_view.h>
#include <frame_view/ijox_gui_listeners.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <utility>

namespace {

struct Shown {
    std::uint32_t control;
    float value;
    const char* text;
};

// A plausible setting of the product's controls (values as the plug-in
// shows them: 0..1, or the option index where the control takes one).
constexpr std::array<Shown, 23> crestorControls{{
    {22, 0.55f, "1.50"}, {59, 0, "0"},    {71, 1, "1"},      {58, 0, "0"},     {18, 0.4f, "-4.0"},
    {17, 0.8f, "80"},    {72, 0.3f, "6.00"}, {15, 1, "1"},    {19, 0, "0"},     {16, 3, "3"},
    {20, 1, "1"},        {70, 1, "1"},    {23, 0.35f, "35"}, {67, 1, "100"},   {66, 1, "1"},
    {24, 0.2f, "20"},    {68, 0, "0"},    {55, 0.25f, "25"}, {69, 1, "1"},     {4, 0.5f, "0.00"},
    {60, 0, "0"},        {61, 0, "0"},    {2, 0, "0"},
}};

/// The band texts the plug-in's decorator would give (the filters' and
/// gains' readings at the pictured positions).
struct BandTexts : JOX::IJOXEQParamDisplayDecorator {
    bool getBandValueText(std::uint32_t, std::uint32_t band, std::uint32_t kind, double normalized,
                          std::string& text) override
    {
        char buffer[32];
        if (kind == 1)
            std::snprintf(buffer, sizeof buffer, "%.2f", normalized * 30 - 15);
        else
            std::snprintf(buffer, sizeof buffer, "%.0f", band == 2 ? 11 + normalized * 189 : normalized * 1000);
        text = buffer;
        return true;
    }
    bool getBandNormalized(std::uint32_t, std::uint32_t, std::uint32_t, double, float&) override { return false; }
};

} // namespace

void showCrestorPanel(AppView& view, bool paired)
{
    static BandTexts texts;
    view.registerEQDisplayDecorator(&texts);
    for (const Shown& s : crestorControls)
        view.setControlValue(0, s.control, s.value, s.text);
    const std::array<std::pair<std::array<std::uint32_t, 2>, float>, 9> bands{{
        {{0, 1}, 0.6f}, {{0, 0}, 150.0f}, {{0, 3}, 1.0f}, {{1, 1}, 0.45f}, {{1, 0}, 8200.0f},
        {{1, 3}, 1.0f}, {{2, 0}, 0.3f},   {{2, 3}, 1.0f}, {{3, 0}, 0.5f},
    }};
    for (const auto& [at, value] : bands)
        view.setBandValue(0, at[0], at[1], value);
    const std::array<std::pair<std::array<std::uint32_t, 2>, float>, 9> meters{{
        {{0, 0}, 0.72f}, {{0, 1}, 0.68f}, {{5, 0}, 0.6f}, {{11, 0}, 0.3f}, {{6, 0}, 0.55f},
        {{12, 0}, 0.4f}, {{12, 1}, 0.1f}, {{1, 0}, 0.75f}, {{1, 1}, 0.7f},
    }};
    for (const auto& [at, value] : meters)
        view.setMeterValue(at[1], at[0], value);
    if (paired)
        view.setUnitStatus(true, "Crestor Mix Bus", 1207);
    view.registerEQDisplayDecorator(nullptr);
}

namespace {

bool shootOne(Display* display, const std::string& path, float scale, bool paired)
{
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(1306 * scale), static_cast<unsigned>(740 * scale),
                                              0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    auto view = AppView::create();
    bool written = false;
    if (view->initializeAppWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), 16, false,
                                  1306 * scale, 740 * scale, scale)) {
        showCrestorPanel(*view, paired);
        view->refreshGUI(true);
        written = view->savePicture(path);
        view->destroyWindow();
    }
    XDestroyWindow(display, parent);
    XSync(display, False);
    return written;
}

} // namespace

void writeEditorPictures(const std::string& folder)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "warning: no display, no editor pictures\n");
        return;
    }
    for (const float scale : {1.0f, 2.0f})
        for (const bool paired : {true, false}) {
            const std::string path = folder + "editor_vtCrestor_" + (scale > 1.5f ? "2x" : "1x") +
                                     (paired ? "_paired" : "_unpaired") + ".png";
            if (shootOne(display, path, scale, paired))
                std::printf("%s\n", path.c_str());
            else
                std::fprintf(stderr, "warning: %s not written\n", path.c_str());
        }
    XCloseDisplay(display);
}
