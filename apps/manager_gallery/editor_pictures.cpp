// Pictures of the plug-in editors' front panels for the gallery: each
// product's panel (as the product describes it) at 1x and 2x, with a unit
// paired and without, showing typical values. The window opens in a parent
// window of its own.
#include "editor_pictures.h"

#include <frame_view/app_view.h>
#include <frame_view/ijox_gui_listeners.h>

#include <products_crestor/crestor_panel.h>
#include <products_meldra/meldra_panel.h>
#include <products_meldra/slint_initializer.h>

#include <X11/Xlib.h>

#include <array>
#include <cmath>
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
    {17, 0.8f, "80"},    {72, 0.3f, "6.00"}, {19, 1, "1"},    {15, 0, "0"},     {16, 3, "3"},
    {20, 1, "1"},        {70, 1, "1"},    {23, 0.35f, "35"}, {67, 1, "100"},   {66, 1, "1"},
    {24, 0.2f, "20"},    {68, 0, "0"},    {55, 0.25f, "25"}, {69, 1, "1"},     {4, 0.5f, "0.00"},
    {60, 0, "0"},        {61, 0, "0"},    {2, 0, "0"},
}};

/// The band texts the plug-in's decorator gives: the gains in dB, the
/// high-pass filters on their logarithmic steps ("OFF" at the first).
struct BandTexts : JOX::IJOXEQParamDisplayDecorator {
    bool getBandValueText(std::uint32_t, std::uint32_t band, std::uint32_t kind, double normalized,
                          std::string& text) override
    {
        char buffer[32];
        // Band 2 runs from 11 to 200 in 41 steps, every other band from 47 to 1000 in 50. On band
        // 2 a normalized 0.3 gives 12.3, rounded to step 12, and 11 * (200 / 11)^(12 / 41) prints
        // as "26". Kind 1 skips the steps: 0.6 * 30 - 15 prints as "3.00".
        const double lo = band == 2 ? 11 : 47;
        const double hi = band == 2 ? 200 : 1000;
        const double steps = band == 2 ? 41 : 50;
        const double step = std::floor(normalized * steps + 0.5);
        if (kind == 1)
            std::snprintf(buffer, sizeof buffer, "%.2f", normalized * 30 - 15);
        else if (step <= 0)
            std::snprintf(buffer, sizeof buffer, "OFF");
        else
            std::snprintf(buffer, sizeof buffer, "%.0f", lo * std::pow(hi / lo, step / steps));
        text = buffer;
        return true;
    }
    // The way back from a typed value to a normalized one is refused, and the output argument
    // stays unwritten.
    bool getBandNormalized(std::uint32_t, std::uint32_t, std::uint32_t, double, float&) override { return false; }
};

/// A value with its text as the plug-in formats it: `decimals` of the
/// plain value over [lo, hi].
void showKnob(AppView& view, std::uint32_t channel, std::uint32_t control, float normalized, double lo, double hi,
              int decimals)
{
    char text[32];
    // Maps 0..1 linearly onto [lo, hi]: 0.75 over [-10, 5] with two decimals gives "1.25". Control
    // 22 at exactly 0 reads "MUTE" instead of its lower end.
    std::snprintf(text, sizeof text, "%.*f", decimals, lo + (hi - lo) * normalized);
    view.setControlValue(channel, control, normalized, normalized == 0.0f && control == 22 ? "MUTE" : text);
}

} // namespace

void showCrestorPanel(AppView& view, bool paired)
{
    // Static, because the view is handed a bare pointer to it. It is registered before the band
    // values are set and taken out again at the end, so the view does not keep the pointer after
    // this call.
    static BandTexts texts;
    view.setPanelLayout(JOX::crestorPanel());
    view.registerEQDisplayDecorator(&texts);
    for (const Shown& s : crestorControls)
        view.setControlValue(0, s.control, s.value, s.text);
    // Each entry holds the band, the kind of value and the value. Bands 0 and 1 take plain numbers
    // for kind 0 (150 and 8200), bands 2 and 3 a fraction (0.3 and 0.5).
    const std::array<std::pair<std::array<std::uint32_t, 2>, float>, 9> bands{{
        {{0, 1}, 0.6f}, {{0, 0}, 150.0f}, {{0, 3}, 1.0f}, {{1, 1}, 0.45f}, {{1, 0}, 8200.0f},
        {{1, 3}, 1.0f}, {{2, 0}, 0.3f},   {{2, 3}, 1.0f}, {{3, 0}, 0.5f},
    }};
    for (const auto& [at, value] : bands)
        view.setBandValue(0, at[0], at[1], value);
    // The pairs hold the meter kind first and the channel second, the reverse of setMeterValue's
    // arguments, which is why the loop below passes at[1] before at[0].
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

void showMeldraPanel(AppView& view, bool paired)
{
    view.setPanelLayout(JOX::meldraPanel());
    for (std::uint32_t c = 0; c < 16; ++c) {
        // Repeats 0, 0.25, 0.5, 0.75, 1 over the channels so that neighbouring strips differ.
        // Channel 4 has spread 1, so its level is 46/65, which showKnob prints as "-4.00".
        const float spread = static_cast<float>(c % 5) / 4.0f;
        // Level: 0 dB at 50/65, the first channels a little under it, the
        // last one at the bottom (muted).
        showKnob(view, c, 22, c == 15 ? 0.0f : (50.0f - 4.0f * spread) / 65.0f, -50, 15, 2);
        showKnob(view, c, 25, 0.5f + 0.25f * spread, -10, 5, 2);
        showKnob(view, c, 1, 0.1f * static_cast<float>(c % 4), 0, 100, 0);
        view.setControlValue(c, 35, c % 3 == 0 ? 1.0f : 0.0f, "");
        view.setControlValue(c, 52, c == 4 ? 1.0f : 0.0f, "");
        view.setControlValue(c, 3, c == 15 ? 1.0f : 0.0f, "");
        view.setControlValue(c, 53, c == 0 ? 1.0f : 0.0f, "");
        view.setControlValue(c, 58, c >= 12 ? 1.0f : 0.0f, "");
        view.setControlValue(c, 6, c < 8 ? 2.0f : 0.0f, "");
        // Channels 0 to 3 get 1, channels 4 to 7 get 2 and the remaining eight get 0.
        view.setControlValue(c, 56, static_cast<float>(c < 8 ? 1 + c / 4 : 0), "");
        view.setControlValue(c, 62, static_cast<float>(c % 5), "");
        view.setMeterValue(c, 0, 0.35f + 0.4f * spread);
    }
    showKnob(view, 0, 55, 0.3f, 0, 100, 0);
    showKnob(view, 0, 4, 0.5f, -15, 15, 2);
    showKnob(view, 0, 13, 0.6f, -15, 15, 2);
    for (const auto& [control, value] : std::array<std::pair<std::uint32_t, float>, 6>{
             {{2, 0}, {11, 1}, {10, 3}, {59, 1}, {60, 0}, {61, 0}}})
        view.setControlValue(0, control, value, "");
    for (const auto& [kind, value] : std::array<std::pair<std::uint32_t, float>, 2>{{{1, 0.7f}, {6, 0.66f}}}) {
        view.setMeterValue(0, kind, value);
        view.setMeterValue(1, kind, value - 0.04f);
    }
    view.setClipState(1, 1, true);
    view.setClipState(0, 1, false);
    if (paired)
        view.setUnitStatus(true, "Meldra Summing", 3003);
}

namespace {

/// One product's editor as the gallery shows it.
struct Product {
    const char* name;
    // Width and height are the panel's size at scale 1; shootOne multiplies both, so 1306 by 740
    // becomes 2612 by 1480 at 2x.
    int width;
    int height;
    int windowType;
    void (*show)(AppView&, bool paired);
};

// Opens the editor inside a bare X window, fills it, and saves it after a forced refresh. Answers
// false when the editor does not open or the picture is not saved; the parent window is removed in
// either case.
bool shootOne(Display* display, const Product& product, const std::string& path, float scale, bool paired)
{
    const auto width = static_cast<unsigned>(static_cast<float>(product.width) * scale);
    const auto height = static_cast<unsigned>(static_cast<float>(product.height) * scale);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, parent);
    // Waits until the server has created and mapped the parent, so its id is valid for the editor
    // even over another connection.
    XSync(display, False);
    auto view = AppView::create();
    bool written = false;
    if (view->initializeAppWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), product.windowType,
                                  false, static_cast<float>(width), static_cast<float>(height), scale)) {
        product.show(*view, paired);
        view->refreshGUI(true);
        written = view->savePicture(path);
        // The editor's window goes before its parent, because X destroys child windows together
        // with their parent.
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
    const std::array<Product, 2> products{{
        {"vtCrestor", 1306, 740, 16, showCrestorPanel},
        {"vtMeldra", 1247, 684, JOX::MeldraWindowType, showMeldraPanel},
    }};
    // Two products, two scales and two pairing states make eight pictures, with names such as
    // editor_vtCrestor_2x_unpaired.png. Each gets a fresh window, so nothing of a paired picture
    // carries over to the unpaired one. A picture that fails is reported and the rest go on.
    for (const Product& product : products)
        for (const float scale : {1.0f, 2.0f})
            for (const bool paired : {true, false}) {
                const std::string path = folder + "editor_" + product.name + "_" + (scale > 1.5f ? "2x" : "1x") +
                                         (paired ? "_paired" : "_unpaired") + ".png";
                if (shootOne(display, product, path, scale, paired))
                    std::printf("%s\n", path.c_str());
                else
                    std::fprintf(stderr, "warning: %s not written\n", path.c_str());
            }
    XCloseDisplay(display);
}
