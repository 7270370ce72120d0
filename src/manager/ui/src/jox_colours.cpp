/*
 * Gives the user interface one shared palette, each colour built anew per call from red, green,
 * blue and an alpha of 255, which is fully opaque, so a caller may change its copy freely and no
 * global wxColour has to exist before wx starts.
 */
#include <manager_ui/jox_colours.h>

namespace JOX::JOXColours {

wxColour background() { return {9, 20, 33, 255}; }
wxColour panelBackground() { return {22, 32, 46, 255}; }
wxColour cardBackground() { return {33, 43, 57, 255}; }
wxColour controlBackground() { return {43, 53, 68, 255}; }
wxColour outline() { return {30, 41, 59, 255}; }
wxColour textPrimary() { return {217, 227, 246, 255}; }
wxColour textSecondary() { return {197, 198, 204, 255}; }
wxColour textMuted() { return {143, 144, 150, 255}; }
wxColour accentOrange() { return {255, 185, 95, 255}; }
wxColour accentCyan() { return {93, 230, 255, 255}; }
wxColour paramGroupRed() { return {217, 122, 107, 255}; }
wxColour paramGroupPurple() { return {200, 154, 232, 255}; }
wxColour paramGroupPink() { return {232, 138, 191, 255}; }
wxColour paramGroupGreen() { return {126, 170, 107, 255}; }
wxColour paramGroupTeal() { return {90, 200, 214, 255}; }
wxColour paramGroupRose() { return {217, 144, 138, 255}; }

} // namespace JOX::JOXColours
