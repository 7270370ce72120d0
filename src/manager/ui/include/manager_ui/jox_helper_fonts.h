#pragma once
// The application's private fonts: where their files are found, how they are
// registered, which face to use when one is missing, how a font is made.

#include <wx/font.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace JOX::JOXHelper {

extern const wxString FACE_MANROPE;          ///< "Manrope"
extern const wxString FACE_NOTO_SANS;        ///< "Noto Sans SemiCondensed" (the fallback face)
extern const wxString FACE_SPACE_GROTESK;    ///< "Space Grotesk"
extern const wxString FACE_MATERIAL_SYMBOLS; ///< "Material Symbols Outlined"
extern const wxString FACE_INTER;            ///< "Inter"
extern const wxString FACE_MARCELLUS;        ///< "Marcellus"

/// The six font files, in loading order.
const std::vector<std::string>& defaultFontFiles();

/// The full path of a font file, empty when not found: the data folder's
/// "fonts/" first, then, from the folder of `programFolder` (the running
/// program's folder when empty) and its seven nearest ancestors, each
/// folder's "JOXSA/resources/fonts/", "resources/fonts/" and "fonts/".
wxString findFontsFolder(const wxString& fileName, const std::string& programFolder = {});

/// Finds the file and registers it for this process, with the boot-log
/// lines "[FONT] Loading: " + file and, on success, "[FONT] OK: " + file.
/// True when registered. UI thread, before the fonts are used.
bool loadPrivateFont(const std::string& fileName);

/// The face when a 10-point font of it is valid and reports that face
/// (letter case ignored), else "Noto Sans SemiCondensed". Decided once per
/// face and process. UI thread.
wxString faceOrFallback(const wxString& face);

/// A font of `pointSize` points, `face` and numeric `weight` (400, 500,
/// 700), default family, no style flags.
wxFont makeFont(int pointSize, const wxString& face, int weight);

} // namespace JOX::JOXHelper

namespace JOX {

/// The text face of the own controls: "Manrope" when usable, else "Noto
/// Sans SemiCondensed"; decided once per process. UI thread.
wxString preferredFaceName();

namespace JOXSAFontsManager {
/// Registers the six font files in order, then every further weight of
/// those faces found in the "weights" folder beside them (sorted by name).
/// Returns how many files were registered. UI thread, at start-up.
int LoadDefaultFont();
} // namespace JOXSAFontsManager

} // namespace JOX
