// The installer's moves: copy first, delete the source only after the copy
// succeeded, so a product's files always exist on at least one side.
#include <host/plugin_installer.h>

#include <core/file/file_functions.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <filesystem>

namespace JOX {

namespace {

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

/// The folder of libraries a VST2 plug-in file carries: "<name>.libs".
std::string librariesOf(const std::string& file)
{
    const std::string suffix = ".so";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return file.substr(0, file.size() - suffix.size()) + ".libs";
}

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

void PluginManager::moveOne(const std::string& source, const std::string& destination) const
{
    JOX_LOG(LogLevel::Trace, "Copy - source: " << source << ", dst: " << destination);
    const bool file = isRegularFile(source);
    std::string error;
    const bool copied =
        file ? copyPathToFile(source, destination, error) : copyPath(source, destination, error);
    if (!copied) {
        JOX_LOG(LogLevel::Error, "Can't copy source: " << source << ", to: " << destination
                                                       << ". Source file won't be deleted. Error: " << error);
        return;
    }
    if (!file) {
        removeFolder(source);
        return;
    }
    JOX_LOG(LogLevel::Info, "Trying to delete file: " << source);
    (void)removeFile(source);
}

void PluginManager::moveProductFiles(const std::string& key, std::uint16_t hwType, bool install)
{
    const auto sources = getPluginPaths(key, hwType, !install);
    const auto destinations = getPluginPaths(key, hwType, install);
    if (install && installFolders_.count(key) != 0) {
        // The per-user plug-in folders need not exist yet on a fresh system.
        std::error_code error;
        std::filesystem::create_directories(installFolders_.at(key), error);
    }
    for (std::size_t i = 0; i < sources.size() && i < destinations.size(); ++i) {
        // A VST2 file's libraries go first: the file only loads beside them.
        const std::string libraries = librariesOf(sources[i]);
        if (!libraries.empty() && fileExists(libraries))
            moveOne(libraries, librariesOf(destinations[i]));
        moveOne(sources[i], destinations[i]);
    }
}

void PluginManager::createBackupFolders() const
{
    auto* paths = PathManager::getInstance();
    const std::string root = paths->getPath("plugins");
    if (!fileExists(root) && !createDirectory(root))
        JOX_LOG(LogLevel::Error, "Can't create folder: " << root);
    for (const char* arch : {"plugins/x86/", "plugins/x64/"})
        (void)createDirectory(paths->getPath(arch));
    for (const auto& [key, folder] : installFolders_)
        for (const char* arch : {"plugins/x86/", "plugins/x64/"})
            (void)createDirectory(paths->getPath(std::string(arch) + key));
}

void PluginManager::applyChanges(const std::map<std::string, bool>& formats,
                                 const std::map<std::uint16_t, bool>& products)
{
    JOX_LOG(LogLevel::Info, "JOX::PluginManager::applyChanges");
    createBackupFolders();
    const auto holding = getFormatSelection();
    for (const auto& [key, selected] : formats) {
        auto held = holding.find(key);
        if (held == holding.end() || installFolders_.count(key) == 0)
            continue;
        if (!selected) {
            if (held->second)
                for (const auto& [type, wanted] : products)
                    moveProductFiles(key, type, false);
            continue;
        }
        const auto states = getFormatProductStates(key);
        for (const auto& [type, wanted] : products) {
            auto state = states.find(type);
            if (state == states.end())
                continue;
            if (wanted && !state->second)
                moveProductFiles(key, type, true);
            else if (!wanted && state->second)
                moveProductFiles(key, type, false);
        }
    }
}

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
