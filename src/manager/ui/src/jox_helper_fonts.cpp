/*
 * Finds the bundled font files, registers them with wx as private fonts and makes wxFont objects
 * from face names. LoadDefaultFont drives the loading: the default files are searched and
 * registered, then the extra files of a weights folder beside them, if possible in one step.
 * faceOrFallback and preferredFaceName remember their first answer, so loading has to come before
 * the first question about a face. Progress goes to the boot log, where a file with a Loading line
 * and no OK line was not registered.
 */
#include <manager_ui/jox_helper_fonts.h>

#include "private_font_folder.h"

#include <core/file/boot_log.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace JOX::JOXHelper {

const wxString FACE_MANROPE = "Manrope";
const wxString FACE_NOTO_SANS = "Noto Sans SemiCondensed";
const wxString FACE_SPACE_GROTESK = "Space Grotesk";
const wxString FACE_MATERIAL_SYMBOLS = "Material Symbols Outlined";
const wxString FACE_INTER = "Inter";
const wxString FACE_MARCELLUS = "Marcellus";

const std::vector<std::string>& defaultFontFiles()
{
    static const std::vector<std::string> files = {
        "NotoSans_SemiCondensed-Regular.ttf", "SpaceGrotesk-Variable.ttf", "Manrope-Variable.ttf",
        "Inter-Variable.ttf",                 "Marcellus.ttf",             "MaterialSymbolsOutlined.ttf"};
    return files;
}

// Returns the full path of the file, not its folder, or an empty string when nothing is found. The
// data folder wins; after that the search climbs from the program's folder.
wxString findFontsFolder(const wxString& fileName, const std::string& programFolder)
{
    const std::string name = fileName.utf8_string();
    const std::string inData = PathManager::getInstance()->getPath("fonts/" + name);
    std::error_code ec;
    if (fs::is_regular_file(inData, ec))
        return wxString::FromUTF8(inData);
    fs::path folder = programFolder.empty() ? fs::path(getModuleFilePath()).parent_path() : fs::path(programFolder);
    if (folder.empty())
        return {};
    folder = fs::absolute(folder, ec).lexically_normal();
    // From /opt/app/bin the three subfolders are tried there, then in /opt/app, /opt and /, with
    // eight folders as the limit. The parent of the root is the root itself, which ends the climb
    // early.
    for (int level = 0; level < 8; ++level) {
        for (const char* sub : {"JOXSA/resources/fonts/", "resources/fonts/", "fonts/"}) {
            const fs::path candidate = folder / sub / name;
            if (fs::is_regular_file(candidate, ec))
                return wxString::FromUTF8(candidate.string());
        }
        const fs::path parent = (folder / "..").lexically_normal();
        if (parent == folder || parent.empty())
            break;
        folder = parent;
    }
    return {};
}

namespace detail {

bool registerFile(const std::string& label, const wxString& path)
{
    appendBootLog(("[FONT] Loading: " + label).c_str());
    if (path.empty() || !wxFont::AddPrivateFont(path))
        return false;
    appendBootLog(("[FONT] OK: " + label).c_str());
    return true;
}

} // namespace detail

bool loadPrivateFont(const std::string& fileName)
{
    appendBootLog(("[FONT] Loading: " + fileName).c_str());
    const wxString path = findFontsFolder(wxString::FromUTF8(fileName));
    if (path.empty() || !wxFont::AddPrivateFont(path))
        return false;
    appendBootLog(("[FONT] OK: " + fileName).c_str());
    return true;
}

namespace {

// A GTK font reports the family it was asked for even when another is
// substituted, so the face must also measure differently from a face that
// surely does not exist (which gets the substitute).
bool faceIsUsable(const wxString& face)
{
    const wxFont font(wxFontInfo(10.0).FaceName(face));
    if (!font.IsOk() || !font.GetFaceName().IsSameAs(face, false))
        return false;
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    static const wxString probe = "AaWwIiMm0123 glyphs";
    dc.SetFont(wxFontInfo(40.0).FaceName("Vexo Missing Face Probe"));
    const wxSize substitute = dc.GetTextExtent(probe);
    dc.SetFont(wxFontInfo(40.0).FaceName(face));
    // A face whose probe text has exactly the extent of the substitute is turned down, even if it
    // is installed.
    return dc.GetTextExtent(probe) != substitute;
}

} // namespace

wxString faceOrFallback(const wxString& face)
{
    // Each face is measured once and the answer kept for the rest of the run: a font registered
    // after the first question isn't noticed.
    static std::map<wxString, bool> usable;
    auto it = usable.find(face);
    if (it == usable.end()) {
        it = usable.emplace(face, faceIsUsable(face)).first;
    }
    return it->second ? face : FACE_NOTO_SANS;
}

// Uses the face as given; a caller that wants the fallback passes it through faceOrFallback first.
wxFont makeFont(int pointSize, const wxString& face, int weight)
{
    wxFontInfo info(static_cast<double>(pointSize));
    info.FaceName(face).Family(wxFONTFAMILY_DEFAULT);
    wxFont font(info);
    font.SetNumericWeight(weight);
    return font;
}

} // namespace JOX::JOXHelper

namespace JOX {

wxString preferredFaceName()
{
    static const wxString face = JOXHelper::faceOrFallback(JOXHelper::FACE_MANROPE) == JOXHelper::FACE_MANROPE
                                     ? JOXHelper::FACE_MANROPE
                                     : JOXHelper::FACE_NOTO_SANS;
    return face;
}

namespace {

/// The font files of the weights folder, sorted by name.
std::vector<fs::path> weightFiles(const fs::path& weights)
{
    std::error_code ec;
    std::vector<fs::path> files;
    if (weights.empty() || !fs::is_directory(weights, ec))
        return files;
    // With the error code overload a folder that can't be opened gives an empty list, not an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(weights, ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

/// The weights as one folder, with the boot-log lines of each file; -1 when
/// the folder could not be taken in one step.
int registerWeightFolder(const fs::path& weights, const std::vector<fs::path>& files)
{
    // No value means that the folder step did not happen and the caller registers file by file; an
    // empty set means that it happened and added nothing, which returns 0.
    const std::optional<std::set<std::string>> added = JOXHelper::detail::addPrivateFontFolder(weights.string());
    if (!added)
        return -1;
    // By name: fontconfig may spell the folder differently.
    std::set<std::string> addedNames;
    for (const std::string& path : *added)
        addedNames.insert(fs::path(path).filename().string());
    int registered = 0;
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        const std::string label = "weights/" + file.filename().string();
        lines.push_back("[FONT] Loading: " + label);
        if (addedNames.count(file.filename().string()) == 0)
            continue;
        lines.push_back("[FONT] OK: " + label);
        ++registered;
    }
    appendBootLogLines(lines);
    return registered;
}

} // namespace

int JOXSAFontsManager::LoadDefaultFont()
{
    int registered = 0;
    fs::path weights;
    for (const std::string& file : JOXHelper::defaultFontFiles()) {
        if (JOXHelper::loadPrivateFont(file))
            ++registered;
        const wxString found = JOXHelper::findFontsFolder(wxString::FromUTF8(file));
        // The folder comes from the first default file that is found, registered or not:
        // /a/fonts/Inter-Variable.ttf would give /a/fonts/weights.
        if (weights.empty() && !found.empty())
            weights = fs::path(found.utf8_string()).parent_path() / "weights";
    }
    const std::vector<fs::path> files = weightFiles(weights);
    if (files.empty())
        return registered;
    // 0 is a valid answer here; only -1 leads to the loop below, so the files aren't registered a
    // second time.
    if (const int inOneStep = registerWeightFolder(weights, files); inOneStep >= 0)
        return registered + inOneStep;
    for (const fs::path& file : files)
        if (JOXHelper::detail::registerFile("weights/" + file.filename().string(), wxString::FromUTF8(file.string())))
            ++registered;
    return registered;
}

} // namespace JOX
