/*
 * Draws stretched bitmaps and supplies colours and font faces for owner-drawn windows. The
 * nine-slice drawing computes four seams per axis in the bitmap and in the target, then scales and
 * draws the cells between them one by one. The face functions each look up their face on the first
 * call and return that same answer afterwards.
 */
#include "jox_helper_drawing_p.h"

#include <manager_ui/jox_helper_fonts.h>

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace JOX::JOXHelper {
namespace {

int roundHalfUp(double v)
{
    // Using floor sends halves upward for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

void drawNinePatchBitmap(wxGraphicsContext& gc, const wxBitmap& bitmap, int left, int top, int right, int bottom,
                         int designW, int designH, double x, double y, double w, double h)
{
    if (!bitmap.IsOk() || w <= 0 || h <= 0 || designW <= 0 || designH <= 0)
        return;
    const int bw = bitmap.GetWidth();
    const int bh = bitmap.GetHeight();
    // Insets are converted from design units to bitmap pixels. With a 200 pixel wide bitmap,
    // designW 100 and both insets 8, the seams are 0, 16, 184 and 200.
    const int sx[4] = {0, roundHalfUp(left * static_cast<double>(bw) / designW),
                       bw - roundHalfUp(static_cast<double>(bw) / designW * right), bw};
    const int sy[4] = {0, roundHalfUp(top * static_cast<double>(bh) / designH),
                       bh - roundHalfUp(static_cast<double>(bh) / designH * bottom), bh};
    // Neighbouring cells share one rounded seam, so they neither overlap nor leave a gap. With x
    // 10.3, w 150, designW 100 and insets of 8, the seams are 10, 22, 148 and 160.
    const double dx[4] = {std::floor(x + 0.5), std::floor(left * (w / designW) + x + 0.5),
                          std::floor(x + w - right * (w / designW) + 0.5), std::floor(x + w + 0.5)};
    const double dy[4] = {std::floor(y + 0.5), std::floor(top * (h / designH) + y + 0.5),
                          std::floor(y + h - bottom * (h / designH) + 0.5), std::floor(y + h + 0.5)};
    const wxImage image = bitmap.ConvertToImage();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            int srcX = sx[col];
            int srcY = sy[row];
            int srcW = sx[col + 1] - sx[col];
            int srcH = sy[row + 1] - sy[row];
            const double dstW = dx[col + 1] - dx[col];
            const double dstH = dy[row + 1] - dy[row];
            // A zero inset makes an empty row or column, and a target smaller than its insets can
            // make a negative one; both are skipped.
            if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
                continue;
            srcX = std::clamp(srcX, 0, image.GetWidth() - 1);
            srcY = std::clamp(srcY, 0, image.GetHeight() - 1);
            srcW = std::min(srcW, image.GetWidth() - srcX);
            srcH = std::min(srcH, image.GetHeight() - srcY);
            wxImage slice = image.GetSubImage(wxRect(srcX, srcY, srcW, srcH));
            // The seams are whole numbers, so this cast loses nothing and the rescaled slice
            // matches its target cell exactly.
            const int wantW = static_cast<int>(dstW);
            const int wantH = static_cast<int>(dstH);
            if ((slice.GetWidth() != wantW || slice.GetHeight() != wantH) && wantW > 0 && wantH > 0)
                slice.Rescale(wantW, wantH, wxIMAGE_QUALITY_HIGH);
            gc.DrawBitmap(wxBitmap(slice), dx[col], dy[row], dstW, dstH);
        }
    }
}

wxString captionFontFace()
{
    static const wxString face = faceOrFallback(FACE_INTER);
    return face;
}

wxString valueFontFace()
{
    static const wxString face = faceOrFallback(FACE_MANROPE);
    return face;
}

} // namespace JOX::JOXHelper

namespace JOX {

wxColour blendColour(const wxColour& colour, const wxColour& base, double amount)
{
    auto mix = [amount](unsigned char c, unsigned char b) {
        // An amount of 0 gives the base and 1 gives the colour. With c 200, b 100 and amount 0.25
        // the channel is 125. Amounts from 0 to 1 keep the result within a byte.
        return static_cast<unsigned char>(static_cast<int>(b + (static_cast<double>(c) - b) * amount));
    };
    return {mix(colour.Red(), base.Red()), mix(colour.Green(), base.Green()), mix(colour.Blue(), base.Blue()), 255};
}

wxString headingFaceName()
{
    static const wxString face = JOXHelper::faceOrFallback(JOXHelper::FACE_SPACE_GROTESK);
    return face;
}

} // namespace JOX
