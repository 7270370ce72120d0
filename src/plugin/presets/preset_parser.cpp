/*
 * Writes a preset as a text file and reads it back. The text has a header, a channel and a
 * parameter section, each opened by a marker line in brackets and filled with "key:value" lines.
 * Saving first checks names and folder, builds the whole text in memory and then writes it in one
 * step. Each reader loads the whole file again and picks out its own section, so the three can be
 * called in any order. Lines that cannot be read are logged and skipped without failing the read.
 */
#include <plugin_presets/preset_parser.h>

#include <plugin_model/number_text.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/version_keeper.h>
#include <plugin_model/iparam_container.h>
#include <plugin_presets/preset_folders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace JOX {

namespace {

constexpr std::string_view HeaderMarker = "[HEADER]";
constexpr std::string_view ChannelsMarker = "[CHANNELS]";
constexpr std::string_view ParametersMarker = "[PARAMETERS]";
constexpr const char* Extension = ".jxf";

std::string withoutCharacters(std::string text, std::string_view removed)
{
    std::erase_if(text, [removed](char c) { return removed.find(c) != std::string_view::npos; });
    return text;
}

std::string withoutLineBreaks(std::string text)
{
    return withoutCharacters(std::move(text), "\r\n");
}

bool logParseError(const std::string& line)
{
    JOX_LOG(LogLevel::Error, "Something went wrong while parsing: " << line);
    return false;
}

/// Reads a whole preset file; false (logged unless missing) when it does
/// not exist, cannot be read or is larger than a preset can be.
bool readPresetFile(const std::string& path, std::string& content)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    // On Linux fopen can open a folder for reading, so the type is checked as well, and the handle
    // is closed if that check fails.
    if (file == nullptr || !std::filesystem::is_regular_file(path, ec)) {
        if (file != nullptr)
            std::fclose(file);
        JOX_LOG(LogLevel::Warning, "Can't open file!" << path);
        return false;
    }
    std::string data;
    char chunk[16384];
    std::size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        data.append(chunk, got);
        // The size is checked while reading, so an oversized file is read at most one chunk of
        // 16384 bytes past the limit.
        if (data.size() > PresetParser::maxFileSize) {
            tooLarge = true;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) {
        JOX_LOG(LogLevel::Warning, "Preset file larger than " << PresetParser::maxFileSize << " bytes: " << path);
        return false;
    }
    if (failed) {
        JOX_LOG(LogLevel::Warning, "Can't open file!" << path);
        return false;
    }
    content = std::move(data);
    return true;
}

/// Calls `onLine` for every line of `content` with CR and LF removed.
template <class OnLine>
void forEachLine(const std::string& content, OnLine onLine)
{
    std::size_t start = 0;
    while (start < content.size()) {
        // A last line without a line feed still counts, and a closing line feed adds no empty
        // line: "a\n\nb\n" gives "a", "" and "b".
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        onLine(withoutLineBreaks(content.substr(start, end - start)));
        start = end + 1;
    }
}

/// Walks the lines of one section; `onLine` gets those inside it. True when
/// the section's marker was seen.
template <class OnLine>
bool forEachSectionLine(const std::string& content, std::string_view marker, OnLine onLine)
{
    bool inside = false;
    bool found = false;
    forEachLine(content, [&](const std::string& line) {
        // Any line that starts with a bracket ends the current section, even an unknown marker,
        // and is never passed on. A marker that appears twice continues the same section.
        if (!line.empty() && line.front() == '[') {
            inside = line.starts_with(marker);
            found = found || inside;
            return;
        }
        if (inside)
            onLine(line);
    });
    return found;
}

/// A whole number in 0..maximum read the C library's way ("12.9" is 12, text
/// that is no number is 0); nothing for negative, too large or not finite.
std::optional<std::uint32_t> readIndex(const std::string& text, double maximum)
{
    // Dropping the fraction comes before the range test, so -0.5 becomes -0.0 and passes as 0,
    // while -1 is refused.
    const double value = std::trunc(detail::parseLeadingNumber(text).value_or(0.0));
    if (!std::isfinite(value) || value < 0.0 || value > maximum)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isFolderWritable(const std::string& folder)
{
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::string PresetParser::sanitizeDialogText(const std::string& text)
{
    return withoutCharacters(text, "\r\n:");
}

std::string::size_type PresetParser::firstForbiddenCharacter(const std::string& text)
{
    return text.find_first_of(forbiddenCharacters);
}

std::string PresetParser::getPresetFile(const std::string& name, const std::string& pluginFolder,
                                        const std::string& category)
{
    return PathManager::getInstance()->getPath("presets/" + pluginFolder + "/" + category + "/" + name + Extension);
}

std::string PresetParser::getCategoryFolder(const std::string& pluginFolder, const std::string& category)
{
    return PathManager::getInstance()->getPath("presets/" + pluginFolder + "/" + category + "/");
}

bool PresetParser::canBeSaved(const std::string& name, const std::string& category, const std::string& pluginFolder)
{
    for (const std::string* text : {&name, &category}) {
        const auto position = firstForbiddenCharacter(*text);
        if (position != std::string::npos) {
            JOX_LOG(LogLevel::Error, "The first non-acceptible character is " << (*text)[position] << " at position "
                                                                              << position);
            return false;
        }
    }
    const std::string folder = getCategoryFolder(pluginFolder, category);
    // A missing category folder is created by the check itself, so it can exist afterwards even if
    // no preset is written.
    if (!PresetFolders::ensureFolder(folder))
        return false;
    const std::string path = getPresetFile(name, pluginFolder, category);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // Opened for appending and closed again: the content stays as it is.
        std::ofstream probe(path, std::ios::out | std::ios::app);
        return probe.is_open();
    }
    // The file is written as a new file in this folder, then renamed.
    return isFolderWritable(folder);
}

bool PresetParser::savePreset(const std::string& name, const std::string& category, const std::string& author,
                              const std::string& notes, const std::string& pluginFolder,
                              const IParamContainer& container)
{
    if (!canBeSaved(name, category, pluginFolder))
        return false;
    std::string text;
    text.reserve(4096);
    text.append(HeaderMarker).append("\n");
    text.append("VERSION:1\n");
    text.append("NORMALIZED:YES\n");
    text.append("FACTORY:NO\n");
    text.append("VEXO_VERSION:").append(VersionKeeper::getVersionText()).append("\n");
    // A line break in a text would start a line of its own in the file.
    const std::string cleanAuthor = withoutLineBreaks(author);
    const std::string cleanNotes = withoutLineBreaks(notes);
    if (!cleanAuthor.empty())
        text.append("AUTHOR:").append(cleanAuthor).append("\n");
    if (!cleanNotes.empty())
        text.append("NOTES:").append(cleanNotes).append("\n");
    text.append(ChannelsMarker).append("\n");
    // The index in front also keeps a name that starts with a bracket from being read as a section
    // marker: channel 2 named "[Low]" is written as "2:[Low]".
    for (std::uint32_t i = 0; i < container.getChannelCount(); ++i)
        text.append(std::to_string(i)).append(":").append(withoutLineBreaks(container.getChannelName(i))).append("\n");
    text.append(ParametersMarker).append("\n");
    for (const std::uint32_t id : container.getPresetParameterIds()) {
        const double value = container.getParameterValue(id);
        // readParameters would refuse NaN or infinity, so the value is left out and the rest of
        // the preset is still saved.
        if (!std::isfinite(value)) {
            JOX_LOG(LogLevel::Warning, "Parameter " << id << " has no finite value, not saved in the preset.");
            continue;
        }
        text.append(std::to_string(id)).append(":").append(detail::formatFixed15(value)).append("\n");
    }
    const std::string path = getPresetFile(name, pluginFolder, category);
    // Nothing above this changes an existing preset of that name, so a failure up to here leaves
    // the old content in place.
    if (!writeFileAtomically(path, text)) {
        JOX_LOG(LogLevel::Error, "Writing the preset file failed: " << path);
        return false;
    }
    return true;
}

bool PresetParser::savePresetAs(const std::shared_ptr<PresetSaveAsResult>& result, const std::string& pluginFolder,
                                const IParamContainer& container)
{
    // Null means the dialog was cancelled, and a result without name or category cannot form a
    // path. Both give false with nothing logged.
    if (!result || !result->name || !result->category)
        return false;
    const std::string name = sanitizeDialogText(*result->name);
    const std::string category = sanitizeDialogText(*result->category);
    const std::string author = sanitizeDialogText(result->author.value_or(std::string()));
    const std::string notes = sanitizeDialogText(result->notes.value_or(std::string()));
    JOX_LOG(LogLevel::Info, "Saving preset: " << name << ", category: " << category << ", author: " << author
                                              << ", notes: " << notes);
    return savePreset(name, category, author, notes, pluginFolder, container);
}

bool PresetParser::readHeader(const std::string& path, const std::string& category, PresetInfo& info)
{
    std::string content;
    if (!readPresetFile(path, content))
        return false;
    bool inside = false;
    bool found = false;
    // Fields without a line in the header keep what the caller put in info, so pass a fresh one
    // for each file.
    forEachLine(content, [&](const std::string& line) {
        if (!line.empty() && line.front() == '[') {
            inside = line.starts_with(HeaderMarker);
            if (inside) {
                // The name comes from the file and the category from the caller, never from the
                // header text, so renaming a file renames its preset.
                info.name = PresetFolders::fileStem(path);
                info.category = category;
                found = true;
            }
            return;
        }
        if (!inside)
            return;
        // Splits at the first colon only, so notes may hold more of them: "NOTES:key: C" gives
        // "key: C". An empty line has no colon and is logged as an error.
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            logParseError(line);
            return;
        }
        const std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        // Other keys, such as VERSION, are ignored without a log line. For the two flags a value
        // that starts with "yes" in upper or lower case is true and everything else false, so
        // "FACTORY:Yes" marks a factory preset.
        if (key == "AUTHOR")
            info.author = std::move(value);
        else if (key == "NOTES")
            info.notes = std::move(value);
        else if (key == "VEXO_VERSION")
            info.version = std::move(value);
        else if (key == "FACTORY")
            info.factory = upperAscii(value).starts_with("YES");
        else if (key == "NORMALIZED")
            info.normalized = upperAscii(value).starts_with("YES");
    });
    return found;
}

bool PresetParser::readParameters(const std::string& path, const std::string& /*category*/,
                                  std::map<std::uint32_t, double>& values)
{
    std::string content;
    if (!readPresetFile(path, content))
        return false;
    // True means the section was present, even if it is empty or some of its lines were skipped.
    // The map is not cleared, so entries from the caller remain.
    return forEachSectionLine(content, ParametersMarker, [&](const std::string& line) {
        const std::vector<std::string> pieces = splitByString(line, ":");
        if (pieces.size() != 2) {
            logParseError(line);
            return;
        }
        const auto id = readIndex(pieces[0], 4294967295.0);
        const double value = detail::parseLeadingNumber(pieces[1]).value_or(0.0);
        if (!id || !std::isfinite(value)) {
            logParseError(line);
            return;
        }
        // A value outside 0 to 1 is pulled to the nearer end, so 1.2 is stored as 1. If an id
        // occurs twice, the last line wins.
        values[*id] = std::clamp(value, 0.0, 1.0);
    });
}

bool PresetParser::readChannels(const std::string& path, const std::string& /*category*/,
                                std::map<std::uint32_t, std::string>& names)
{
    std::string content;
    if (!readPresetFile(path, content))
        return false;
    return forEachSectionLine(content, ChannelsMarker, [&](const std::string& line) {
        // An empty line is refused here because it would otherwise read as index 0 and clear the
        // name of channel 0.
        if (line.empty()) {
            logParseError(line);
            return;
        }
        // Split at the first ':' only: a channel name may contain ':'.
        const auto colon = line.find(':');
        const auto index = readIndex(line.substr(0, colon), maxChannelIndex);
        if (!index) {
            logParseError(line);
            return;
        }
        // Without a colon the whole line was read as the index, so "3" gives channel 3 an empty
        // name, while "3:Lead:Low" gives it "Lead:Low".
        names[*index] = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    });
}

} // namespace JOX
