#include "panel_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frame_view {

namespace {

struct Colour {
    double r, g, b;
};

// The dark palette of the project's own windows.
constexpr Colour Background{9 / 255.0, 20 / 255.0, 33 / 255.0};
constexpr Colour Panel{22 / 255.0, 32 / 255.0, 46 / 255.0};
constexpr Colour Card{33 / 255.0, 43 / 255.0, 57 / 255.0};
constexpr Colour ControlBackground{43 / 255.0, 53 / 255.0, 68 / 255.0};
constexpr Colour Outline{30 / 255.0, 41 / 255.0, 59 / 255.0};
constexpr Colour TextPrimary{217 / 255.0, 227 / 255.0, 246 / 255.0};
constexpr Colour TextMuted{143 / 255.0, 144 / 255.0, 150 / 255.0};
constexpr Colour AccentOrange{255 / 255.0, 185 / 255.0, 95 / 255.0};
constexpr Colour AccentCyan{93 / 255.0, 230 / 255.0, 255 / 255.0};
constexpr Colour Good{126 / 255.0, 170 / 255.0, 107 / 255.0};
constexpr Colour Bad{217 / 255.0, 122 / 255.0, 107 / 255.0};

constexpr double Pi = 3.14159265358979323846;
// Knobs sweep 270 degrees from lower left to lower right.
constexpr double SweepStart = 0.75 * Pi;
constexpr double Sweep = 1.5 * Pi;

void use(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, const Rect& r, double radius)
{
    const double rad = std::min({radius, r.w / 2, r.h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.w - rad, r.y + rad, rad, -Pi / 2, 0);
    cairo_arc(cr, r.x + r.w - rad, r.y + r.h - rad, rad, 0, Pi / 2);
    cairo_arc(cr, r.x + rad, r.y + r.h - rad, rad, Pi / 2, Pi);
    cairo_arc(cr, r.x + rad, r.y + rad, rad, Pi, 1.5 * Pi);
    cairo_close_path(cr);
}

enum class Align { Left, Centre, Right };

struct TextStyle {
    const char* family;
    double size; ///< panel units
    bool bold;
    Colour colour;
    Align align;
    /// Narrower down to this share of the size before the text is cut.
    double shrinkTo = 1.0;
};

/// Draws `text` in the box (panel units, the cairo matrix already scaled),
/// vertically centred, ellipsized when it does not fit.
void drawText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    if (style.shrinkTo < 1.0) {
        int natural = 0;
        pango_layout_get_size(layout, &natural, nullptr);
        const double fit = box.w * PANGO_SCALE / std::max(1, natural);
        if (fit < 1.0) {
            pango_font_description_set_absolute_size(font, style.size * std::max(fit, style.shrinkTo) * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
        }
    }
    pango_layout_set_width(layout, static_cast<int>(box.w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, style.align == Align::Left    ? PANGO_ALIGN_LEFT
                                       : style.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_CENTER);
    int w = 0;
    int h = 0;
    pango_layout_get_size(layout, &w, &h);
    use(cr, style.colour);
    cairo_move_to(cr, box.x, box.y + (box.h - static_cast<double>(h) / PANGO_SCALE) / 2);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

constexpr const char* UiFont = "Inter, Noto Sans, Sans";
constexpr const char* TitleFont = "Manrope, Inter, Sans";

int optionIndex(const PanelItem& item, float value)
{
    const int count = static_cast<int>(std::max<std::size_t>(1, item.options.size()));
    const double raw = item.indexValue ? value : value * (count - 1);
    return std::clamp(static_cast<int>(std::lround(raw)), 0, count - 1);
}

int stepIndex(const PanelItem& item, float hertz)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(item.hertzSteps.size()); ++i)
        if (std::fabs(item.hertzSteps[i] - hertz) < std::fabs(item.hertzSteps[best] - hertz))
            best = i;
    return best;
}

void paintName(cairo_t* cr, const PanelItem& item, const Rect& r)
{
    drawText(cr, item.name, {r.x, r.y, r.w, 18}, {UiFont, 11, false, TextMuted, Align::Centre, 0.8});
}

void paintValue(cairo_t* cr, const std::string& text, const Rect& r, bool highlighted)
{
    const Rect box{r.x + 6, r.y + r.h - 22, r.w - 12, 20};
    if (highlighted) {
        roundedRect(cr, box, 4);
        use(cr, ControlBackground);
        cairo_fill(cr);
    }
    drawText(cr, text, box, {UiFont, 12.5, true, highlighted ? AccentOrange : TextPrimary, Align::Centre});
}

void paintKnob(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const double radius = std::min(r.w, r.h - 44) / 2 - 4;
    const double cx = r.x + r.w / 2;
    const double cy = r.y + 20 + (r.h - 44) / 2;
    const double at = SweepStart + Sweep * position(item, face.value);
    cairo_new_path(cr); // the text leaves a current point an arc would join
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 4);
    use(cr, ControlBackground);
    cairo_arc(cr, cx, cy, radius, SweepStart, SweepStart + Sweep);
    cairo_stroke(cr);
    use(cr, face.editing ? AccentOrange : AccentCyan);
    cairo_arc(cr, cx, cy, radius, SweepStart, std::max(at, SweepStart + 0.001));
    cairo_stroke(cr);
    if (item.kind == ItemKind::SteppedKnob && item.hertzSteps.size() > 1) {
        use(cr, TextMuted);
        for (std::size_t i = 0; i < item.hertzSteps.size(); ++i) {
            const double a = SweepStart + Sweep * static_cast<double>(i) / (item.hertzSteps.size() - 1);
            cairo_arc(cr, cx + std::cos(a) * (radius + 6), cy + std::sin(a) * (radius + 6), 1.6, 0, 2 * Pi);
            cairo_fill(cr);
        }
    }
    // The cap: a dark disc with a light pointer line.
    use(cr, face.hovered ? ControlBackground : Panel);
    cairo_arc(cr, cx, cy, radius - 7, 0, 2 * Pi);
    cairo_fill(cr);
    use(cr, TextPrimary);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, cx + std::cos(at) * (radius - 18), cy + std::sin(at) * (radius - 18));
    cairo_line_to(cr, cx + std::cos(at) * (radius - 8), cy + std::sin(at) * (radius - 8));
    cairo_stroke(cr);
}

void paintSwitch(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const bool on = optionIndex(item, face.value) != 0;
    const Rect pill{r.x + r.w / 2 - 26, r.y + 24 + (r.h - 68) / 2, 52, 24};
    roundedRect(cr, pill, 12);
    use(cr, on ? (face.editing ? AccentOrange : AccentCyan) : ControlBackground);
    cairo_fill(cr);
    const double knobX = on ? pill.x + pill.w - 12 : pill.x + 12;
    use(cr, on ? Background : TextMuted);
    cairo_arc(cr, knobX, pill.y + 12, 8, 0, 2 * Pi);
    cairo_fill(cr);
}

void paintSelector(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const int selected = optionIndex(item, face.value);
    const int count = static_cast<int>(item.options.size());
    for (int i = 0; i < count; ++i) {
        const Rect cell = optionRect(item, r, i);
        roundedRect(cr, cell, 4);
        use(cr, i == selected ? (face.editing ? AccentOrange : AccentCyan) : ControlBackground);
        cairo_fill(cr);
        drawText(cr, item.options[i], cell,
                 {UiFont, 10, i == selected, i == selected ? Background : TextPrimary, Align::Centre});
    }
}

Rect barOf(const Rect& r)
{
    return {r.x + r.w / 2 + 2, r.y + 22, 14, r.h - 50};
}

/// The meter's bar alone: the only part a meter tick changes.
void paintBar(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const Rect bar = barOf(r);
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    use(cr, Card);
    cairo_fill(cr);
    roundedRect(cr, bar, 3);
    use(cr, Background);
    cairo_fill(cr);
    const double level = position(item, face.value) * bar.h;
    if (level > 0.5) {
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, bar.y + bar.h, 0, bar.y);
        cairo_pattern_add_color_stop_rgb(ramp, 0.0, Good.r, Good.g, Good.b);
        cairo_pattern_add_color_stop_rgb(ramp, 0.75, AccentOrange.r, AccentOrange.g, AccentOrange.b);
        cairo_pattern_add_color_stop_rgb(ramp, 1.0, Bad.r, Bad.g, Bad.b);
        cairo_rectangle(cr, bar.x + 2, bar.y + bar.h - level, bar.w - 4, level);
        cairo_set_source(cr, ramp);
        cairo_fill(cr);
        cairo_pattern_destroy(ramp);
    }
}

void paintMeter(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    paintBar(cr, item, r, face);
    const Rect bar = barOf(r);
    const std::size_t ticks = item.scale.size();
    for (std::size_t i = 0; i < ticks; ++i) {
        const double y = bar.y + bar.h - bar.h * static_cast<double>(i) / std::max<std::size_t>(1, ticks - 1);
        use(cr, TextMuted);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, bar.x - 6, y);
        cairo_line_to(cr, bar.x - 1, y);
        cairo_stroke(cr);
        drawText(cr, item.scale[i], {r.x, y - 7, bar.x - r.x - 9, 14}, {UiFont, 9.5, false, TextMuted, Align::Right});
    }
}

} // namespace

Rect optionRect(const PanelItem& item, const Rect& r, int option)
{
    const int count = static_cast<int>(std::max<std::size_t>(1, item.options.size()));
    // Two options side by side when they fit, else stacked; more in two
    // columns.
    const int columns = count > 2 ? 2 : (r.w >= 100 ? count : 1);
    const int rows = (count + columns - 1) / columns;
    const double cellW = (r.w - 8) / columns;
    const double cellH = std::min(22.0, (r.h - 48) / rows);
    const double top = r.y + 22 + (r.h - 48 - cellH * rows) / 2;
    return {r.x + 4 + (option % columns) * cellW + 1, top + (option / columns) * cellH + 1, cellW - 2, cellH - 2};
}

std::string shownText(const PanelItem& item, const ItemFace& face)
{
    switch (item.kind) {
    case ItemKind::Switch:
    case ItemKind::Selector:
        return item.options.empty() ? face.text : item.options[optionIndex(item, face.value)];
    case ItemKind::SteppedKnob: {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f Hz", item.hertzSteps.empty() ? 0.0 : face.value);
        return text;
    }
    default:
        return face.text;
    }
}

double position(const PanelItem& item, float value)
{
    if (item.kind == ItemKind::SteppedKnob && item.hertzSteps.size() > 1)
        return static_cast<double>(stepIndex(item, value)) / (item.hertzSteps.size() - 1);
    if (item.indexValue && item.options.size() > 1)
        return static_cast<double>(optionIndex(item, value)) / (item.options.size() - 1);
    return std::clamp(static_cast<double>(value), 0.0, 1.0);
}

std::string unitLine(const HeaderFace& header)
{
    if (header.unitId < 0)
        return "No unit paired";
    std::string line = header.unitName.empty() ? std::string("Unit") : header.unitName;
    return line + "  \u00b7  ID " + std::to_string(header.unitId);
}

Placement placementFor(const PanelLayout& layout, int width, int height)
{
    Placement at;
    at.scale = std::max(0.05, std::min(width / layout.width, height / layout.height));
    at.dx = (width - layout.width * at.scale) / 2;
    at.dy = (height - layout.height * at.scale) / 2;
    return at;
}

Rect headerRect(const PanelLayout& layout)
{
    return {0, 0, layout.width, 56};
}

void paintBackground(cairo_t* cr, const PanelLayout& layout, const Placement& at, int width, int height)
{
    use(cr, Background);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    for (const Section& section : layout.sections) {
        roundedRect(cr, section.rect, 8);
        use(cr, Card);
        cairo_fill_preserve(cr);
        use(cr, Outline);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        drawText(cr, section.title, {section.rect.x + 12, section.rect.y + 6, section.rect.w - 24, 20},
                 {TitleFont, 12, true, AccentOrange, Align::Left});
    }
    cairo_restore(cr);
}

void paintHeader(cairo_t* cr, const PanelLayout& layout, const Placement& at, const HeaderFace& header)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    const Rect r = headerRect(layout);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    use(cr, Panel);
    cairo_fill(cr);
    drawText(cr, header.product, {20, 8, 300, 40}, {TitleFont, 24, true, TextPrimary, Align::Left});
    const Rect status{r.w - 560, 8, 540, 40};
    drawText(cr, unitLine(header), {status.x, status.y, status.w - 150, status.h},
             {UiFont, 14, true, TextPrimary, Align::Right});
    use(cr, header.connected ? Good : Bad);
    cairo_arc(cr, status.x + status.w - 134, status.y + 20, 6, 0, 2 * Pi);
    cairo_fill(cr);
    drawText(cr, header.connected ? "Connected" : "Not connected", {status.x + status.w - 122, status.y, 122, 40},
             {UiFont, 13, false, header.connected ? Good : TextMuted, Align::Left});
    cairo_restore(cr);
}

Rect meterBar(const PanelItem& item)
{
    return barOf(item.rect);
}

void paintMeterLevel(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    paintBar(cr, item, item.rect, face);
    cairo_restore(cr);
}

void paintItem(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    const Rect& r = item.rect;
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    use(cr, Card);
    cairo_fill(cr);
    if (face.present) {
        paintName(cr, item, r);
        switch (item.kind) {
        case ItemKind::Knob:
        case ItemKind::SteppedKnob: paintKnob(cr, item, r, face); break;
        case ItemKind::Switch: paintSwitch(cr, item, r, face); break;
        case ItemKind::Selector: paintSelector(cr, item, r, face); break;
        case ItemKind::Meter: paintMeter(cr, item, r, face); break;
        }
        if (item.kind != ItemKind::Meter)
            paintValue(cr, shownText(item, face), r, face.hovered || face.editing);
        if (face.focused) {
            use(cr, AccentOrange, 0.8);
            cairo_set_line_width(cr, 1.5);
            cairo_rectangle(cr, r.x + 1.5, r.y + 1.5, r.w - 3, r.h - 3);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace frame_view
