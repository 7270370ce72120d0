#pragma once

#include <wx/colour.h>

namespace JOX {

/// The fixed palette of every own window; each call gives a new opaque
/// colour.
namespace JOXColours {
wxColour background();       ///< 9, 20, 33
wxColour panelBackground();  ///< 22, 32, 46
wxColour cardBackground();   ///< 33, 43, 57
wxColour controlBackground();///< 43, 53, 68
wxColour outline();          ///< 30, 41, 59
wxColour textPrimary();      ///< 217, 227, 246
wxColour textSecondary();    ///< 197, 198, 204
wxColour textMuted();        ///< 143, 144, 150
wxColour accentOrange();     ///< 255, 185, 95
wxColour accentCyan();       ///< 93, 230, 255
wxColour paramGroupRed();    ///< 217, 122, 107
wxColour paramGroupPurple(); ///< 200, 154, 232
wxColour paramGroupPink();   ///< 232, 138, 191
wxColour paramGroupGreen();  ///< 126, 170, 107
wxColour paramGroupTeal();   ///< 90, 200, 214
wxColour paramGroupRose();   ///< 217, 144, 138
} // namespace JOXColours

} // namespace JOX
