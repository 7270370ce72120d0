// Registering the further weights one file at a time opens and parses each
// of them at every start (tens of milliseconds before the first paint).
// Added as a folder, fontconfig keeps a cache of the folder's faces and a
// later start reads that cache instead of the files.
#include "private_font_folder.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <wx/fontenum.h>

namespace JOX::JOXHelper::detail {

namespace {

int applicationFontCount(FcConfig* config)
{
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    return fonts != nullptr ? fonts->nfont : 0;
}

/// The files of the application fonts from index `first` on.
std::set<std::string> filesFrom(FcConfig* config, int first)
{
    std::set<std::string> files;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    for (int index = first; fonts != nullptr && index < fonts->nfont; ++index) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[index], FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            files.insert(reinterpret_cast<const char*>(file));
    }
    return files;
}

} // namespace

std::optional<std::set<std::string>> addPrivateFontFolder(const std::string& folder)
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (map == nullptr || !PANGO_IS_FC_FONT_MAP(map))
        return std::nullopt;
    PangoFcFontMap* fontconfigMap = PANGO_FC_FONT_MAP(map);
    // The private configuration wx installed with the first registered
    // file (none: the map uses the system's, which a file registered
    // through wx later would replace).
    FcConfig* config = pango_fc_font_map_get_config(fontconfigMap);
    if (config == nullptr)
        return std::nullopt;
    const int before = applicationFontCount(config);
    if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str())))
        return std::nullopt;
    pango_fc_font_map_config_changed(fontconfigMap);
    // wx checks face names against a list it keeps.
    wxFontEnumerator::InvalidateCache();
    return filesFrom(config, before);
}

} // namespace JOX::JOXHelper::detail
