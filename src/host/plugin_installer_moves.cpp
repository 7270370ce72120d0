// The installer's moves: copy first, delete the source only after the copy
// succeeded, so a product's files always exist on at least one side.
#include <host/plugin_installer.h>

#include <core/file/file_functions.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <cctype>
#include <filesystem>

namespace JOX {

namespace {

// A missing path or a failed status check gives false through the error code instead of throwing,
// so moveOne then handles such a path as a folder.
bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

/// The folder of libraries a VST2 plug-in file carries: "<name>.libs".
std::string librariesOf(const std::string& file)
{
    const std::string suffix = ".so";
    // The size test comes first, so the subtraction in the comparison cannot wrap around on a
    // short name. Something must stand before the suffix: "Foo.so" gives "Foo.libs", while a bare
    // ".so" or a name with another ending gives an empty string, which moveProductFiles reads as
    // "no libraries to move".
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return file.substr(0, file.size() - suffix.size()) + ".libs";
}

std::string productName(std::uint16_t hwType)
{
    return JOXConfigManager::getUnitName(JOXConfigManager::ownVendorId, hwType, false, false);
}

std::string formatName(const std::string& key)
{
    std::string name = key;
    // toupper is only defined for values an unsigned char can hold, hence the cast before the
    // call. The key "vst3" becomes "VST3", used in messages only.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Success is judged by whether the path is gone, not by what removeDirectory returned. If the
// folder is still there, one second attempt is made with removeEmptyDirectory. Failures are logged
// and not passed to the caller.
void removeFolder(const std::string& source)
{
    JOX_LOG(LogLevel::Info, "Trying to delete directory: " << source);
    std::string error;
    if (!removeDirectory(source, error))
        JOX_LOG(LogLevel::Error, "Something went wrong during delete of derectory: " << source << ", error: " << error);
    if (!fileExists(source)) {
        JOX_LOG(LogLevel::Info, "Directory: " << source << ", DELETED.");
        return;
    }
    JOX_LOG(LogLevel::Info, "Directory: " << source << " still exists after delete attempt. Let's try again.");
    if (removeEmptyDirectory(source, error))
        JOX_LOG(LogLevel::Info, "Directory: " << source << ", DELETED.");
    else
        JOX_LOG(LogLevel::Error, "Something went wrong during delete of derectory: " << source << ", error: " << error);
}

} // namespace

// An empty result means the copy succeeded; otherwise the result is a message for the user.
// Problems with deleting the source afterwards do not change the result, because the product is
// already in place at the destination.
std::string PluginManager::moveOne(const std::string& source, const std::string& destination) const
{
    JOX_LOG(LogLevel::Trace, "Copy - source: " << source << ", dst: " << destination);
    // The kind is read once, before anything changes on disk, and decides both how to copy and how
    // to delete.
    const bool file = isRegularFile(source);
    std::string error;
    const bool copied =
        file ? copyPathToFile(source, destination, error) : copyPath(source, destination, error);
    if (!copied) {
        JOX_LOG(LogLevel::Error, "Can't copy source: " << source << ", to: " << destination
                                                       << ". Source file won't be deleted. Error: " << error);
        return source + " could not be copied to " + destination + (error.empty() ? "" : " (" + error + ")");
    }
    if (!file) {
        removeFolder(source);
        return {};
    }
    JOX_LOG(LogLevel::Info, "Trying to delete file: " << source);
    (void)removeFile(source);
    return {};
}

// One routine serves both directions. With install true the sources are the paths getPluginPaths
// gives for false and the destinations those it gives for true; with install false the two lists
// change places. Each returned problem starts with the product and the format, and an empty list
// means nothing went wrong.
std::vector<std::string> PluginManager::moveProductFiles(const std::string& key, std::uint16_t hwType, bool install)
{
    const std::string what = productName(hwType) + " " + formatName(key) + ": ";
    const auto sources = getPluginPaths(key, hwType, !install);
    const auto destinations = getPluginPaths(key, hwType, install);
    std::vector<std::string> problems;
    if (install && installFolders_.count(key) != 0) {
        // The per-user plug-in folders need not exist yet on a fresh system.
        std::error_code error;
        // A folder that already exists leaves the error clear. A real failure ends the call before
        // any file has been touched.
        std::filesystem::create_directories(installFolders_.at(key), error);
        if (error) {
            problems.push_back(what + "the folder " + installFolders_.at(key) + " could not be made (" +
                               error.message() + ")");
            JOX_LOG(LogLevel::Error, "Can't create folder: " << installFolders_.at(key));
            return problems;
        }
    }
    bool anySource = false;
    // The two lists are paired by index, so getPluginPaths must give both sides in the same order.
    // The loop stops at the end of the shorter list.
    for (std::size_t i = 0; i < sources.size() && i < destinations.size(); ++i) {
        // Of a product's names only those it ships exist (no stereo file of
        // a mono product).
        if (!fileExists(sources[i]))
            continue;
        anySource = true;
        // A VST2 file's libraries go first: the file only loads beside them.
        const std::string libraries = librariesOf(sources[i]);
        if (!libraries.empty() && fileExists(libraries))
            if (std::string failed = moveOne(libraries, librariesOf(destinations[i])); !failed.empty())
                problems.push_back(what + failed);
        if (std::string failed = moveOne(sources[i], destinations[i]); !failed.empty())
            problems.push_back(what + failed);
    }
    // Finding nothing to move is a problem only when installing. When uninstalling, it means the
    // files are already gone from that side, and the call stays silent.
    if (install && !anySource && !sources.empty())
        problems.push_back(what + "there is no plug-in file to install (" + sources.front() + ")");
    return problems;
}

void PluginManager::createBackupFolders() const
{
    auto* paths = PathManager::getInstance();
    const std::string root = paths->getPath("plugins");
    if (!fileExists(root) && !createDirectory(root))
        JOX_LOG(LogLevel::Error, "Can't create folder: " << root);
    // Parents are made before children: the root, then the two architecture folders, then one
    // folder per format inside each. The key "vst3" leads to "plugins/x86/vst3" and
    // "plugins/x64/vst3".
    for (const char* arch : {"plugins/x86/", "plugins/x64/"})
        (void)createDirectory(paths->getPath(arch));
    for (const auto& [key, folder] : installFolders_)
        for (const char* arch : {"plugins/x86/", "plugins/x64/"})
            (void)createDirectory(paths->getPath(std::string(arch) + key));
}

// Compares the wanted selection with what is installed and moves only the differences. A problem
// with one product or format is collected and the rest still runs, so the returned list can
// describe a partly applied change.
std::vector<std::string> PluginManager::applyChanges(const std::map<std::string, bool>& formats,
                                                     const std::map<std::uint16_t, bool>& products)
{
    JOX_LOG(LogLevel::Info, "JOX::PluginManager::applyChanges");
    createBackupFolders();
    std::vector<std::string> problems;
    const auto add = [&problems](std::vector<std::string> more) {
        problems.insert(problems.end(), more.begin(), more.end());
    };
    // Taken once, before the first move, so moves made for one format cannot alter the decision
    // for a later one.
    const auto holding = getFormatSelection();
    for (const auto& [key, selected] : formats) {
        if (selected && key != "au" && installFolders_.count(key) == 0)
            problems.push_back(formatName(key) +
                               (key == "aax" ? ": no plug-in host of this format runs on this system, so there is "
                                               "no folder to install into"
                                             : ": no per-user plug-in folder is known (the program found no home "
                                               "folder)"));
        auto held = holding.find(key);
        if (held == holding.end() || installFolders_.count(key) == 0)
            continue;
        // A deselected format loses every product in the map, whatever that product's own wanted
        // flag says, but only if the format held something to begin with.
        if (!selected) {
            if (held->second)
                for (const auto& [type, wanted] : products)
                    add(moveProductFiles(key, type, false));
            continue;
        }
        const auto states = getFormatProductStates(key);
        for (const auto& [type, wanted] : products) {
            auto state = states.find(type);
            if (state == states.end())
                continue;
            // Only a mismatch moves files: wanted and absent installs, unwanted and present
            // uninstalls. When both flags agree, nothing is touched, so applying the same
            // selection again costs no copying.
            if (wanted && !state->second)
                add(moveProductFiles(key, type, true));
            else if (!wanted && state->second)
                add(moveProductFiles(key, type, false));
        }
    }
    return problems;
}

// Deletes the whole tree that createBackupFolders builds, with everything stored in it. A missing
// root is not an error, and a failed delete is only logged.
void PluginManager::removePluginsFolder()
{
    const std::string root = PathManager::getInstance()->getPath("plugins");
    if (!fileExists(root))
        return;
    std::string error;
    if (!removeDirectory(root, error))
        JOX_LOG(LogLevel::Error, "Something went wrong during delete of derectory: " << root << ", error: " << error);
}

} // namespace JOX
