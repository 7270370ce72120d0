/*
 * Turns a panel layout and the momentary face of each item into cairo drawing. The public paint
 * functions save the context, apply the Placement and then draw in panel units, which is the scale
 * the internal helpers expect to find. For an item, control runs from paintItem through paintFace
 * to a painter chosen by kind, while position and optionIndex translate the raw value into an
 * angle, a height or an option. Each painter's answer on whether its content fitted is combined on
 * the way up, with the drawing call placed first in the && so that an earlier misfit does not stop
 * later drawing. Nothing is remembered between calls.
 */
#include "panel_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frame_view {

namespace {

// Channels from 0 to 1 as cairo wants them, hence the division of the byte values by 255.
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
// Cairo's y axis points down, so angles grow clockwise: the sweep starts at 135 degrees, points
// straight up at 270 for a position of 0.5, and ends at 405.
constexpr double Sweep = 1.5 * Pi;

void use(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Leaves a closed path for the caller to fill or stroke.
void roundedRect(cairo_t* cr, const Rect& r, double radius)
{
    // Held to half the shorter side so opposite corners cannot overlap; a 52 by 24 box with radius
    // 12 gets fully round ends.
    const double rad = std::min({radius, r.w / 2, r.h / 2});
    // Without a fresh sub-path the first arc would be joined by a line to whatever current point
    // earlier drawing left behind.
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
/// vertically centred, ellipsized when it does not fit. True when it shows
/// whole.
bool drawText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Unhinted metrics: a text takes the same share of its box at every
    // scale, so what fits at 1x fits at 2x.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The layout caches what it measured, so it has to be told that its context's font options
    // changed.
    pango_layout_context_changed(layout);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    // An absolute size is in the units of the cairo context rather than in points, so the text
    // does not depend on the screen's DPI setting.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    if (style.shrinkTo < 1.0) {
        // Measured while no width is set, so this is the full length of the text, unwrapped and
        // uncut.
        int natural = 0;
        pango_layout_get_size(layout, &natural, nullptr);
        // The floor of 1 keeps an empty text, which measures 0, from dividing by zero.
        const double fit = box.w * PANGO_SCALE / std::max(1, natural);
        if (fit < 1.0) {
            // Example with size 11 and shrinkTo 0.8: a text of 44 units in a box of 40 gives fit
            // 0.91 and size 10. A text of 60 gives 0.67, is held at 0.8, so size 8.8, and the
            // ellipsis cuts the rest.
            pango_font_description_set_absolute_size(font, style.size * std::max(fit, style.shrinkTo) * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
        }
    }
    // Set only after the natural width was taken. Both the ellipsis and the alignment need a width
    // to work against.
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
    // A line taller than its box runs over what lies above and below it.
    const bool whole = !pango_layout_is_ellipsized(layout) && static_cast<double>(h) / PANGO_SCALE <= box.h + 1;
    // The layout keeps its own copy of the description, so both are released here separately.
    pango_font_description_free(font);
    g_object_unref(layout);
    return whole;
}

constexpr const char* UiFont = "Inter, Noto Sans, Sans";
constexpr const char* TitleFont = "Manrope, Inter, Sans";

// The least room a face needs to be read and hit (panel units).
constexpr double MinKnobRadius = 10;
constexpr double MinOptionHeight = 13;
constexpr double MinBarHeight = 20;

// Rounds the value to an option and clamps it to the list. With three options and indexValue off,
// 0.5 becomes 0.5 * 2 = 1; with indexValue on, 2 stays 2. An empty list also answers 0, so a
// caller must check for options before using the result as a subscript.
int optionIndex(const PanelItem& item, float value)
{
    const int count = static_cast<int>(std::max<std::size_t>(1, item.options.size()));
    const double raw = item.indexValue ? value : value * (count - 1);
    return std::clamp(static_cast<int>(std::lround(raw)), 0, count - 1);
}

// The step nearest in hertz. The strict comparison keeps the earlier step on a tie, and the list
// need not be sorted for this search. An empty list answers 0.
int stepIndex(const PanelItem& item, float hertz)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(item.hertzSteps.size()); ++i)
        if (std::fabs(item.hertzSteps[i] - hertz) < std::fabs(item.hertzSteps[best] - hertz))
            best = i;
    return best;
}

/// The bands of an item: its name on top, its value text at the foot, the
/// control's face between them.
struct Bands {
    Rect name;
    Rect value;
    double nameSize;
    double valueSize;
};

// The face painters measure their room from these bands, so a change here moves the dial and the
// pill as well. In a full-size item 100 units high the name takes 0 to 18 and the value 78 to 98,
// leaving 60 between them.
Bands bandsOf(const PanelItem& item, const Rect& r)
{
    if (item.compact)
        return {{r.x, r.y, r.w, 13}, {r.x + 1, r.y + r.h - 15, r.w - 2, 15}, 10, 10.5};
    return {{r.x, r.y, r.w, 18}, {r.x + 6, r.y + r.h - 22, r.w - 12, 20}, 11, 12.5};
}

bool paintName(cairo_t* cr, const PanelItem& item, const Rect& r)
{
    const Bands b = bandsOf(item, r);
    return drawText(cr, item.name, b.name, {UiFont, b.nameSize, false, TextMuted, Align::Centre, 0.8});
}

bool paintValue(cairo_t* cr, const PanelItem& item, const std::string& text, const Rect& r, bool highlighted)
{
    const Bands b = bandsOf(item, r);
    if (highlighted) {
        roundedRect(cr, b.value, 4);
        use(cr, ControlBackground);
        cairo_fill(cr);
    }
    return drawText(cr, text, b.value,
                    {UiFont, b.valueSize, true, highlighted ? AccentOrange : TextPrimary, Align::Centre, 0.85});
}

// In a full-size item of 100 by 100 the room is 78 - 2 - 20 = 56, so the radius is 56 / 2 - 4 =
// 24, or 16 for a stepped knob.
bool paintKnob(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const Bands b = bandsOf(item, r);
    // The dial lies between the name and the value text, the stepped
    // knob's dots included.
    const double dots = item.kind == ItemKind::SteppedKnob ? 8 : 0;
    const double top = b.name.y + b.name.h + 2;
    const double room = b.value.y - 2 - top;
    const double radius = std::min(r.w - 8, room) / 2 - dots - (item.compact ? 1 : 4);
    // Too small to read: no dial is drawn and the misfit is reported. The test also stops a
    // negative radius from reaching cairo.
    if (radius < MinKnobRadius)
        return false;
    const double cx = r.x + r.w / 2;
    const double cy = top + room / 2;
    const double at = SweepStart + Sweep * position(item, face.value);
    cairo_new_path(cr); // the text leaves a current point an arc would join
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, item.compact ? 3 : 4);
    use(cr, ControlBackground);
    cairo_arc(cr, cx, cy, radius, SweepStart, SweepStart + Sweep);
    cairo_stroke(cr);
    use(cr, face.editing ? AccentOrange : AccentCyan);
    // The small minimum keeps the arc from having no length, so a knob at zero still shows a dot
    // from the round line cap.
    cairo_arc(cr, cx, cy, radius, SweepStart, std::max(at, SweepStart + 0.001));
    cairo_stroke(cr);
    // With a single step the division below would be by zero.
    if (item.kind == ItemKind::SteppedKnob && item.hertzSteps.size() > 1) {
        use(cr, TextMuted);
        for (std::size_t i = 0; i < item.hertzSteps.size(); ++i) {
            // The same fraction position() gives for step i, so the pointer lines up with the dot
            // of the chosen step. Four steps lie at 0, 1/3, 2/3 and 1 of the sweep.
            const double a = SweepStart + Sweep * static_cast<double>(i) / (item.hertzSteps.size() - 1);
            // Six units out plus the dot's own 1.6 stays within the 8 units taken off the radius
            // above.
            cairo_arc(cr, cx + std::cos(a) * (radius + 6), cy + std::sin(a) * (radius + 6), 1.6, 0, 2 * Pi);
            cairo_fill(cr);
        }
    }
    // The cap: a dark disc with a light pointer line.
    const double cap = radius - (item.compact ? 5 : 7);
    use(cr, face.hovered ? ControlBackground : Panel);
    cairo_arc(cr, cx, cy, cap, 0, 2 * Pi);
    cairo_fill(cr);
    use(cr, TextPrimary);
    cairo_set_line_width(cr, item.compact ? 2 : 2.5);
    // The pointer starts at 35 percent of the cap's radius and stops a unit short of its edge.
    cairo_move_to(cr, cx + std::cos(at) * cap * 0.35, cy + std::sin(at) * cap * 0.35);
    cairo_line_to(cr, cx + std::cos(at) * (cap - 1), cy + std::sin(at) * (cap - 1));
    cairo_stroke(cr);
    return true;
}

bool paintSwitch(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    // Any option but the first counts as on. An item without options is therefore shown as off.
    const bool on = optionIndex(item, face.value) != 0;
    const Colour lit = face.editing ? AccentOrange : AccentCyan;
    if (item.compact) {
        // A button captioned with its name, lit while on.
        const Rect button{r.x + 2, r.y + 1, r.w - 4, r.h - 2};
        roundedRect(cr, button, 4);
        use(cr, on ? lit : (face.hovered ? Outline : ControlBackground));
        cairo_fill(cr);
        const bool named = drawText(cr, item.name, {button.x + 2, button.y, button.w - 4, button.h},
                                    {UiFont, 10, true, on ? Background : TextPrimary, Align::Centre, 0.8});
        return named && button.h >= MinOptionHeight;
    }
    const Bands b = bandsOf(item, r);
    const double room = b.value.y - (b.name.y + b.name.h);
    // The pill is 24 units high and needs one more above and below.
    if (room < 26)
        return false;
    const Rect pill{r.x + r.w / 2 - 26, b.name.y + b.name.h + (room - 24) / 2, 52, 24};
    roundedRect(cr, pill, 12);
    use(cr, on ? lit : ControlBackground);
    cairo_fill(cr);
    // Twelve units in from the end, half the pill's height, which centres the disc of radius 8 in
    // the round end with 4 units around it.
    const double knobX = on ? pill.x + pill.w - 12 : pill.x + 12;
    use(cr, on ? Background : TextMuted);
    cairo_arc(cr, knobX, pill.y + 12, 8, 0, 2 * Pi);
    cairo_fill(cr);
    return true;
}

/// A compact selector: its option in one box between the two arrows that
/// a click on either half follows.
bool paintStepper(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    // Starts just under the 13-unit name band. As the box is 15 units shorter than the item, an
    // item must be at least 28 high to pass the height test at the end.
    const Rect box{r.x + 1, r.y + 14, r.w - 2, r.h - 15};
    roundedRect(cr, box, 4);
    use(cr, face.hovered ? Outline : ControlBackground);
    cairo_fill(cr);
    const int selected = optionIndex(item, face.value);
    const int count = static_cast<int>(item.options.size());
    constexpr double Arrow = 7;
    const TextStyle arrow{UiFont, 10, true, TextMuted, Align::Centre};
    // An arrow appears only where there is an option to step to, so the first option has no left
    // arrow and the last no right one.
    if (selected > 0)
        (void)drawText(cr, "\u2039", {box.x, box.y, Arrow, box.h}, arrow);
    if (selected + 1 < count)
        (void)drawText(cr, "\u203A", {box.x + box.w - Arrow, box.y, Arrow, box.h}, arrow);
    // Without options there is nothing to subscript, so the text supplied with the face is shown
    // instead.
    const std::string text = count > 0 ? item.options[static_cast<std::size_t>(selected)] : face.text;
    const bool shown = drawText(cr, text, {box.x + Arrow, box.y, box.w - 2 * Arrow, box.h},
                                {UiFont, 10.5, true, face.editing ? AccentOrange : AccentCyan, Align::Centre, 0.75});
    return shown && box.h >= MinOptionHeight;
}

bool paintSelector(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    if (item.compact)
        return paintStepper(cr, item, r, face);
    const int selected = optionIndex(item, face.value);
    const int count = static_cast<int>(item.options.size());
    bool fits = true;
    for (int i = 0; i < count; ++i) {
        // The cell must come from optionRect, the public function for an option's place, so that
        // what is drawn agrees with what other callers compute.
        const Rect cell = optionRect(item, r, i);
        roundedRect(cr, cell, 4);
        use(cr, i == selected ? (face.editing ? AccentOrange : AccentCyan) : ControlBackground);
        cairo_fill(cr);
        // The height test allows 2 units less than MinOptionHeight because optionRect already
        // takes 2 off each cell as a gap.
        fits = drawText(cr, item.options[i], cell,
                        {UiFont, 10, i == selected, i == selected ? Background : TextPrimary, Align::Centre}) &&
               cell.h >= MinOptionHeight - 2 && fits;
    }
    return fits;
}

// The one source for the bar's place, used by the full paint, the level repaint and meterBar,
// which must agree. A full-size bar starts right of the centre to leave room for labels on its
// left; a compact one is centred.
Rect barOf(const PanelItem& item, const Rect& r)
{
    if (item.compact)
        return {r.x + r.w / 2 - 5, r.y + 15, 10, r.h - 17};
    return {r.x + r.w / 2 + 2, r.y + 22, 14, r.h - 50};
}

/// The meter's bar alone: the only part a meter tick changes.
void paintBar(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    const Rect bar = barOf(item, r);
    // The square under the rounded bar is put back to the section colour first. Otherwise repeated
    // level repaints would blend the corners' soft edges over older ones.
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    use(cr, Card);
    cairo_fill(cr);
    roundedRect(cr, bar, 3);
    use(cr, Background);
    cairo_fill(cr);
    const double level = position(item, face.value) * bar.h;
    // Below half a unit there is nothing worth seeing, so the bar stays empty.
    if (level > 0.5) {
        // The ramp spans the whole bar and not just the lit part, so a given height keeps its
        // colour at any level: orange is reached at three quarters and red only at the top.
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

/// The height of a tick on the bar, from its foot.
double tickHeight(const PanelItem& item, const Tick& tick, double barHeight)
{
    // Without a usable full scale the ticks count as 0..1. With a full scale of 0.5, a tick at
    // 0.25 stands halfway up.
    const double full = item.fullScale > 0 ? item.fullScale : 1.0;
    return std::clamp(tick.at / full, 0.0, 1.0) * barHeight;
}

bool paintMeter(cairo_t* cr, const PanelItem& item, const Rect& r, const ItemFace& face)
{
    paintBar(cr, item, r, face);
    const Rect bar = barOf(item, r);
    bool fits = bar.h >= MinBarHeight;
    use(cr, TextMuted);
    cairo_set_line_width(cr, 1);
    for (const Tick& tick : item.ticks) {
        const double y = bar.y + bar.h - tickHeight(item, tick, bar.h);
        cairo_move_to(cr, bar.x - 5, y);
        cairo_line_to(cr, bar.x - 1, y);
        // A compact meter has no room for labels, so it gets a mark on both sides of the bar
        // instead.
        if (item.compact) {
            cairo_move_to(cr, bar.x + bar.w + 1, y);
            cairo_line_to(cr, bar.x + bar.w + 5, y);
        }
        cairo_stroke(cr);
        // The label box is centred on the tick and ends 4 units to the left of its mark.
        if (!item.compact && !tick.label.empty())
            fits = drawText(cr, tick.label, {r.x, y - 7, bar.x - r.x - 9, 14},
                            {UiFont, 9.5, false, TextMuted, Align::Right}) &&
                   fits;
        use(cr, TextMuted);
    }
    return fits;
}

} // namespace

// Three options in 120 by 100 make two columns and two rows: cells of 56 by 22, starting at 22 +
// (52 - 44) / 2 = 26. Option 2 is the first of the second row, at x 5 and y 49, sized 54 by 20.
// The 48 units held back are 22 for the name and 26 for the value.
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
    if (item.kind == ItemKind::Meter && item.fullScale > 0)
        return std::clamp(static_cast<double>(value) / item.fullScale, 0.0, 1.0);
    return std::clamp(static_cast<double>(value), 0.0, 1.0);
}

int stepperDirection(const Rect& r, double x)
{
    // The exact middle belongs to the right half.
    return x < r.x + r.w / 2 ? -1 : 1;
}

std::string unitLine(const HeaderFace& header)
{
    // Only a negative id means that none is paired; 0 is shown as an ID like any other.
    if (header.unitId < 0)
        return "No unit paired";
    std::string line = header.unitName.empty() ? std::string("Unit") : header.unitName;
    return line + "  \u00b7  ID " + std::to_string(header.unitId);
}

// The smaller ratio wins, so the panel fits both ways and the spare room is split evenly. A 1247
// by 684 panel in a 2494 by 1500 window gets scale 2, dx 0 and dy 66. The layout's sizes are
// divisors and must be above zero.
Placement placementFor(const PanelLayout& layout, int width, int height)
{
    Placement at;
    // The floor keeps the scale above zero for a window without size, since cairo puts a context
    // into an error state when scaled by 0.
    at.scale = std::max(0.05, std::min(width / layout.width, height / layout.height));
    at.dx = (width - layout.width * at.scale) / 2;
    at.dy = (height - layout.height * at.scale) / 2;
    return at;
}

Rect headerRect(const PanelLayout& layout)
{
    return {0, 0, layout.width, HeaderHeight};
}

bool paintBackground(cairo_t* cr, const PanelLayout& layout, const Placement& at, int width, int height)
{
    // Done before the transform, in window pixels, so the margins around the centred panel are
    // cleared too.
    use(cr, Background);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    bool fits = true;
    for (const Section& section : layout.sections) {
        roundedRect(cr, section.rect, 8);
        use(cr, Card);
        // Keeps the path, so the outline below follows the same shape.
        cairo_fill_preserve(cr);
        use(cr, Outline);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Narrow sections (a channel strip) centre a short title.
        const bool narrow = section.rect.w < 80;
        const Rect title = narrow ? Rect{section.rect.x + 2, section.rect.y + 3, section.rect.w - 4, 18}
                                  : Rect{section.rect.x + 12, section.rect.y + 6, section.rect.w - 24, 20};
        fits = drawText(cr, section.title, title,
                        {TitleFont, 12, true, AccentOrange, narrow ? Align::Centre : Align::Left}) &&
               fits;
    }
    cairo_restore(cr);
    return fits;
}

bool paintHeader(cairo_t* cr, const PanelLayout& layout, const Placement& at, const HeaderFace& header)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    const Rect r = headerRect(layout);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    use(cr, Panel);
    cairo_fill(cr);
    bool fits = drawText(cr, header.product, {20, 8, 300, 40}, {TitleFont, 24, true, TextPrimary, Align::Left});
    // Ends 20 units from the right edge. The product name's box ends at 320, so the two stay apart
    // on panels at least 880 units wide.
    const Rect status{r.w - 560, 8, 540, 40};
    // The 150 units held back on the right are for the dot, centred 134 from the box's end, and
    // the connection text, which takes the last 122.
    fits = drawText(cr, unitLine(header), {status.x, status.y, status.w - 150, status.h},
                    {UiFont, 14, true, TextPrimary, Align::Right}) &&
           fits;
    use(cr, header.connected ? Good : Bad);
    cairo_arc(cr, status.x + status.w - 134, status.y + 20, 6, 0, 2 * Pi);
    cairo_fill(cr);
    fits = drawText(cr, header.connected ? "Connected" : "Not connected", {status.x + status.w - 122, status.y, 122, 40},
                    {UiFont, 13, false, header.connected ? Good : TextMuted, Align::Left}) &&
           fits;
    cairo_restore(cr);
    return fits;
}

Rect meterBar(const PanelItem& item)
{
    return barOf(item, item.rect);
}

// Uses the same transform and bar as paintItem, so the new level lands exactly on the old one. The
// marks end a unit outside the bar and survive. It does not look at face.present, so it draws a
// bar even for an item that paintItem would leave blank.
void paintMeterLevel(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    paintBar(cr, item, item.rect, face);
    cairo_restore(cr);
}

namespace {

/// The item's face over its background; whether it fitted.
bool paintFace(cairo_t* cr, const PanelItem& item, const ItemFace& face)
{
    const Rect& r = item.rect;
    // A compact switch carries its name on the button, a compact meter's
    // name is its own short band.
    bool fits = true;
    // A misfit of the name is carried along in fits, and the face and value below are still
    // painted.
    if (!(item.compact && item.kind == ItemKind::Switch))
        fits = item.compact && item.kind == ItemKind::Meter
                   ? drawText(cr, item.name, {r.x, r.y, r.w, 13}, {UiFont, 9.5, false, TextMuted, Align::Centre, 0.8})
                   : paintName(cr, item, r);
    switch (item.kind) {
    case ItemKind::Knob:
    case ItemKind::SteppedKnob: fits = paintKnob(cr, item, r, face) && fits; break;
    case ItemKind::Switch: fits = paintSwitch(cr, item, r, face) && fits; break;
    case ItemKind::Selector: fits = paintSelector(cr, item, r, face) && fits; break;
    case ItemKind::Meter: fits = paintMeter(cr, item, r, face) && fits; break;
    }
    // Compact switches and selectors show their state on their face.
    const bool valueLine = item.kind != ItemKind::Meter &&
                           !(item.compact && (item.kind == ItemKind::Switch || item.kind == ItemKind::Selector));
    // Hovering or editing gives the value text its own background and accent colour.
    if (valueLine)
        fits = paintValue(cr, item, shownText(item, face), r, face.hovered || face.editing) && fits;
    // Painted last so nothing covers it, and far enough inside the item's rectangle that the next
    // repaint of the item alone erases it completely.
    if (face.focused) {
        use(cr, AccentOrange, 0.8);
        cairo_set_line_width(cr, 1.5);
        cairo_rectangle(cr, r.x + 1.5, r.y + 1.5, r.w - 3, r.h - 3);
        cairo_stroke(cr);
    }
    return fits;
}

} // namespace

bool paintItem(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face)
{
    cairo_save(cr);
    cairo_translate(cr, at.dx, at.dy);
    cairo_scale(cr, at.scale, at.scale);
    const Rect& r = item.rect;
    // Covers whatever the item showed before, which is what lets one item be repainted without the
    // rest of its section.
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    use(cr, Card);
    cairo_fill(cr);
    // An item without a value stops at its background and counts as fitting. Both outcomes go on
    // to the restore, which keeps the caller's context balanced.
    const bool fits = !face.present || paintFace(cr, item, face);
    cairo_restore(cr);
    return fits;
}

} // namespace frame_view
