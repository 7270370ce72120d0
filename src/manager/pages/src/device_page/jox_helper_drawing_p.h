#pragma once
// Drawing helpers of the owner-drawn windows of the device configuration
// page: the sliced bitmap of owner-drawn buttons and the faces the page's
// windows choose. UI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

class wxGraphicsContext;

namespace JOX::JOXHelper {

/// Draws `bitmap` into the rectangle (x, y, w, h) in nine slices: the
/// insets (left, top, right, bottom, in units of the design size
/// designW x designH) fix where the seams fall; every slice is scaled by
/// w / bitmap width across and h / bitmap height down. Nothing is drawn for
/// an invalid bitmap or an empty rectangle.
void drawNinePatchBitmap(wxGraphicsContext& gc, const wxBitmap& bitmap, int left, int top, int right, int bottom,
                         int designW, int designH, double x, double y, double w, double h);

/// "Inter" when usable, else the fallback face (decided once per process).
wxString captionFontFace();
/// "Manrope" when usable, else the fallback face (decided once per process).
wxString valueFontFace();

} // namespace JOX::JOXHelper

namespace JOX {

/// Per channel: base + (colour - base) * amount, truncated toward zero;
/// alpha 255.
wxColour blendColour(const wxColour& colour, const wxColour& base, double amount);

/// The heading face of the configuration page: "Space Grotesk" when usable,
/// else "Noto Sans SemiCondensed" (decided once per process).
wxString headingFaceName();

} // namespace JOX
