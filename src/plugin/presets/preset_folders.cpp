/*
 * Lists, creates and removes folders for the preset library and takes file names apart. File
 * system errors come back as empty lists, false or a text rather than as exceptions.
 */
#include <plugin_presets/preset_folders.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace JOX {

namespace fs = std::filesystem;

std::vector<std::string> PresetFolders::listFolderEntries(const std::string& folder, bool directoriesOnly)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // Skips hidden entries, since their names start with a dot.
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        // An entry whose type cannot be read is left out of both kinds of listing.
        if (!typeError && isDirectory == directoriesOnly)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> entries;
    entries.reserve(names.size());
    // The texts are joined as they are, so the folder must end with a separator.
    for (const std::string& name : names)
        entries.push_back(folder + name);
    return entries;
}

bool PresetFolders::ensureFolder(const std::string& path)
{
    std::error_code ec;
    if (fs::exists(path, ec))
        return true;
    if (ec && ec != std::errc::no_such_file_or_directory)
        return false;
    ec.clear();
    // Creates the last level only; a missing parent makes this fail.
    return fs::create_directory(path, ec) && !ec;
}

std::string PresetFolders::fileStem(const std::string& path)
{
    const auto separator = path.find_last_of("/\\");
    const std::string element = separator == std::string::npos ? path : path.substr(separator + 1);
    // Only the last dot counts: "Bass/Deep.v2.jxf" gives "Deep.v2".
    const auto dot = element.rfind('.');
    return dot == std::string::npos ? element : element.substr(0, dot);
}

bool PresetFolders::isEmptyFolder(const std::string& path)
{
    std::error_code ec;
    // is_empty also accepts a file of zero bytes, so the folder test must come first.
    if (!fs::is_directory(path, ec))
        return false;
    return fs::is_empty(path, ec) && !ec;
}

bool PresetFolders::removeEmptyFolder(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (!isEmptyFolder(path)) {
        error = "not an empty folder";
        return false;
    }
    // Removes the folder itself only; it fails if something appeared in it.
    if (!fs::remove(path, ec) || ec) {
        error = ec ? ec.message() : "not removed";
        return false;
    }
    return true;
}

} // namespace JOX
