/*
 * Chooses the folder that holds the program's data and builds file paths beneath it. The default
 * constructor asks the environment, trying an explicit folder, the XDG data folder, the user's
 * home and lastly a temporary folder made for this process; the other constructor takes its base
 * from the caller. The path methods append their relative part straight to the stored base.
 */
#include <core/file/path_manager.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace JOX {

namespace {
// An empty path becomes "/", "/data" becomes "/data/", and "/data/" stays as it is.
std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

struct EnvironmentFolder {
    std::string path;
    bool privateTemporary = false;
};

EnvironmentFolder folderFromEnvironment()
{
    // An empty variable counts as unset. A relative folder is accepted here, whereas XDG_DATA_HOME
    // is skipped unless it starts with '/'.
    if (const char* explicitFolder = std::getenv("VEXO_DATA_DIR"); explicitFolder != nullptr && *explicitFolder)
        return {withTrailingSlash(explicitFolder)};
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        return {withTrailingSlash(xdg) + PathManager::makerFolder};
    const std::string home = PathManager::homeFolder();
    if (home.empty())
        return {PathManager::privateTemporaryFolder(), true};
    return {withTrailingSlash(home) + ".local/share/" + PathManager::makerFolder};
}
} // namespace

std::string PathManager::homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and only a null result tells that case
    // apart. The strings of the entry lie in the local buffer, so the folder is copied out on
    // return.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && *result->pw_dir != '\0')
        return result->pw_dir;
    return {};
}

std::string PathManager::privateTemporaryFolder()
{
    // Made once per process, with a name nobody could have taken before and
    // for this user alone (mkdtemp: 0700), never a fixed name in a shared
    // folder that another user could create first.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp != nullptr && *tmp == '/' ? withTrailingSlash(tmp) : std::string("/tmp/")) +
                              "Lorvenix-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern holds the real folder name afterwards.
        // A failure is kept for the rest of the process too, because the static is set only once.
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::string(unusableBase);
        return withTrailingSlash(pattern);
    }();
    return folder;
}

std::string PathManager::dataFolderFromEnvironment()
{
    return folderFromEnvironment().path;
}

PathManager::PathManager()
{
    EnvironmentFolder folder = folderFromEnvironment();
    base_ = std::move(folder.path);
    privateTemporary_ = folder.privateTemporary;
}

PathManager::PathManager(std::string base) : base_(withTrailingSlash(std::move(base))) {}

std::string PathManager::getBasePath() const
{
    return base_;
}

std::string PathManager::getPath(const std::string& relative) const
{
    std::string result = base_ + relative;
    // Only the appended part is converted, since a backslash in the base may belong to a real
    // folder name. With base "/data/", a\b.xml becomes "/data/a/b.xml".
    std::replace(result.begin() + static_cast<std::ptrdiff_t>(base_.size()), result.end(), '\\', '/');
    return result;
}

std::string PathManager::getProgramPath() const
{
    return getPath("bin/VexoManager");
}

std::string PathManager::getDeployBinPath(const std::string& name, std::string folder) const
{
    return getPath("deploy/bin/" + folder + "/" + name);
}

std::string PathManager::getDeployConfigPath(const std::string& name, std::string folder) const
{
    return getPath("deploy/config/" + folder + "/" + name);
}

} // namespace JOX
