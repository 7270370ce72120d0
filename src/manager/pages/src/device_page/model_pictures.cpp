/*
 * Paints a front view of a unit model with vector drawing and returns it as a bitmap. A constant
 * table maps a picture name to a label, a look and a count; a name missing from it gives an empty
 * result. draw() looks the name up, prepares a clear image of the normal size times the scale, and
 * drawModel() fills it, with knob() and meter() for the parts. The layout scales with the image
 * height, so the doubled picture is drawn afresh and not stretched. No state is kept between
 * calls.
 */
#include "model_pictures_p.h"

#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cmath>
#include <memory>

namespace JOX::ModelPictures {
namespace {

/// How a model looks from the front.
enum class Look {
    Frame, ///< a chassis with module slots
    Rack,  ///< a one-unit processor with a row of knobs
    Tube,  ///< a tube unit with two meters and knobs
};

struct Model {
    const char* name;
    const char* label;
    Look look;
    // For a Frame this is the number of module slots, with three knobs drawn in each; for the
    // other looks it is the number of knobs in the row. drawModel() divides by it, so an entry
    // needs at least 1.
    int knobs;
};

const Model models[] = {
    {"config_app_vorda", "VORDA", Look::Frame, 4},
    {"config_app_ulvane", "ULVANE", Look::Rack, 6},
    {"config_app_tolvi", "TOLVI", Look::Rack, 4},
    {"config_app_fennik", "FENNIK", Look::Rack, 5},
    {"config_app_jorrel", "JORREL", Look::Rack, 8},
    {"config_app_quenlor", "QUENLOR", Look::Rack, 6},
    {"config_app_vtquorrel", "vtQUORREL", Look::Tube, 4},
    {"config_app_vtrandel", "vtRANDEL", Look::Tube, 3},
    {"config_app_plix", "PLIX", Look::Rack, 3},
    {"config_app_ombrel", "OMBREL", Look::Rack, 5},
    {"config_app_vt52", "vt52", Look::Tube, 2},
    {"config_app_vtluvern", "vtLUVERN", Look::Tube, 4},
    {"config_app_vt54", "vt54", Look::Tube, 3},
    {"config_app_zarnet", "ZARNET", Look::Rack, 7},
    {"config_app_vtposkal", "vtPOSKAL", Look::Tube, 5},
    {"config_app_vtmeldra", "vtMELDRA", Look::Tube, 6},
    {"config_app_vtcrestor", "vtCRESTOR", Look::Tube, 4},
};

// The match is exact and case-sensitive. The pointer goes into the constant table, so it stays
// valid for the whole run; null means no picture.
const Model* find(const std::string& name)
{
    for (const Model& m : models)
        if (name == m.name)
            return &m;
    return nullptr;
}

void knob(wxGraphicsContext& gc, double cx, double cy, double r)
{
    // The cast cuts the pen width to whole pixels and max keeps it visible: r = 9 gives 1, while r
    // = 4 would give 0 and is raised to 1.
    gc.SetPen(wxPen(JOXColours::accentOrange(), std::max(1, static_cast<int>(r / 6))));
    gc.SetBrush(wxBrush(wxColour(28, 32, 38)));
    gc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    gc.SetPen(wxPen(JOXColours::textPrimary(), std::max(1, static_cast<int>(r / 5))));
    gc.StrokeLine(cx, cy, cx - r * 0.55, cy - r * 0.55);
}

void meter(wxGraphicsContext& gc, double x, double y, double w, double h)
{
    gc.SetPen(wxPen(wxColour(90, 80, 60), 1));
    gc.SetBrush(wxBrush(wxColour(232, 220, 188)));
    gc.DrawRoundedRectangle(x, y, w, h, h / 8);
    gc.SetPen(wxPen(wxColour(60, 50, 40), std::max(1, static_cast<int>(h / 30))));
    gc.StrokeLine(x + w / 2, y + h * 0.9, x + w * 0.32, y + h * 0.25);
}

void drawModel(wxGraphicsContext& gc, const Model& model, double width, double height)
{
    // The fixed lengths below are written for a height of 182: unit is 1 there, 2 at double scale,
    // and about 1.25 for a height of 228.
    const double unit = height / 182.0;
    const double margin = 10 * unit;
    // Rack and tube bodies take the middle 56% of the height, with 22% left above and below; a
    // frame fills it up to the margin.
    const double bodyTop = model.look == Look::Frame ? margin : height * 0.22;
    const double bodyHeight = model.look == Look::Frame ? height - 2 * margin : height * 0.56;
    const double bodyX = margin;
    const double bodyW = width - 2 * margin;

    gc.SetPen(wxPen(wxColour(110, 120, 135), std::max(1, static_cast<int>(unit))));
    gc.SetBrush(gc.CreateLinearGradientBrush(0, bodyTop, 0, bodyTop + bodyHeight, wxColour(74, 82, 96),
                                             wxColour(38, 44, 54)));
    gc.DrawRoundedRectangle(bodyX, bodyTop, bodyW, bodyHeight, 6 * unit);

    // Rack ears with their screw holes.
    gc.SetBrush(wxBrush(JOXColours::background()));
    gc.SetPen(*wxTRANSPARENT_PEN);
    // The far holes start 14 units from the edge: 8 of gap plus the 6 of the hole itself, which
    // mirrors the near side.
    for (const double hx : {bodyX + 8 * unit, bodyX + bodyW - 14 * unit})
        for (const double hy : {bodyTop + 8 * unit, bodyTop + bodyHeight - 14 * unit})
            gc.DrawEllipse(hx, hy, 6 * unit, 6 * unit);

    const double innerX = bodyX + 26 * unit;
    const double innerW = bodyW - 52 * unit;
    if (model.look == Look::Frame) {
        // Module slots, each with a column of knobs.
        const double slotW = innerW / model.knobs;
        for (int s = 0; s < model.knobs; ++s) {
            const double sx = innerX + s * slotW + 3 * unit;
            gc.SetPen(wxPen(wxColour(20, 24, 30), 1));
            gc.SetBrush(wxBrush(wxColour(52, 58, 70)));
            gc.DrawRoundedRectangle(sx, bodyTop + 12 * unit, slotW - 6 * unit, bodyHeight - 44 * unit, 3 * unit);
            for (int k = 0; k < 3; ++k)
                knob(gc, sx + (slotW - 6 * unit) / 2, bodyTop + (34 + k * 34) * unit, 9 * unit);
        }
    } else {
        double knobsX = innerX;
        double knobsW = innerW;
        if (model.look == Look::Tube) {
            const double mw = 40 * unit;
            const double mh = 28 * unit;
            meter(gc, innerX, bodyTop + 10 * unit, mw, mh);
            meter(gc, innerX + mw + 6 * unit, bodyTop + 10 * unit, mw, mh);
            knobsX = innerX + 2 * mw + 14 * unit;
            knobsW = innerW - (2 * mw + 14 * unit);
        }
        const double step = knobsW / model.knobs;
        // The radius follows the spacing so that neighbours do not touch. At unit 1 and width 269
        // a tube with 4 knobs has 103 / 4 = 25.75 per knob and r = 9.27; a rack with 3 has 65.7
        // per knob and is capped at 11.
        const double r = std::min(step * 0.36, 11 * unit);
        for (int k = 0; k < model.knobs; ++k)
            knob(gc, knobsX + step * (k + 0.5), bodyTop + 26 * unit, r);
    }

    // The model's name on the front.
    const int points = std::max(6, static_cast<int>(std::lround(9 * unit)));
    gc.SetFont(JOXHelper::makeFont(points, JOXHelper::faceOrFallback(JOXHelper::FACE_SPACE_GROTESK), 700),
               JOXColours::accentOrange());
    double textW = 0;
    double textH = 0;
    // Measured first because DrawText takes the top left corner, while the label has to end 8
    // units above the body's lower edge.
    gc.GetTextExtent(wxString::FromUTF8(model.label), &textW, &textH);
    gc.DrawText(wxString::FromUTF8(model.label), innerX, bodyTop + bodyHeight - textH - 8 * unit);
}

} // namespace

wxSize normalSize(const std::string& name)
{
    if (find(name) == nullptr)
        return {0, 0};
    return name == "config_app_vtmeldra" ? wxSize(336, 228) : wxSize(269, 182);
}

wxBitmap draw(const std::string& name, int scale)
{
    const Model* model = find(name);
    if (model == nullptr || scale < 1)
        return {};
    const wxSize size = normalSize(name) * scale;
    wxImage image(size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
    {
        // The context copies its pixels back into the image when it is destroyed, so this block
        // must close before the image is turned into a bitmap.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (!gc)
            return {};
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        drawModel(*gc, *model, size.x, size.y);
    }
    return wxBitmap(image);
}

bool modelImages(const std::string& name, wxBitmap& normal, wxBitmap& doubled)
{
    // Both pictures go to locals first, so a failure of either leaves the caller's bitmaps as they
    // were.
    wxBitmap one = draw(name, 1);
    wxBitmap two = draw(name, 2);
    if (!one.IsOk() || !two.IsOk())
        return false;
    normal = one;
    doubled = two;
    return true;
}

} // namespace JOX::ModelPictures
