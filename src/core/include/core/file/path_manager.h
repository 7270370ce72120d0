#pragma once

#include <core/singleton_jox.h>

#include <string>

namespace JOX {

/// The data folder shared by every program and plug-in, and the resolution of
/// relative paths below it.
///
/// The data folder is $VEXO_DATA_DIR when set, else $XDG_DATA_HOME/Lorvenix/,
/// else ~/.local/share/Lorvenix/; the base always ends with '/'. Relative
/// paths may be written with '/' or '\' (both end a folder name); '\' is
/// turned into '/'. Read-only after construction: any thread may call it.
class PathManager : public SingletonJOX<PathManager> {
public:
    /// Finds the data folder from the environment.
    PathManager();
    /// Uses `base` as the data folder (a '/' is appended when missing).
    explicit PathManager(std::string base);
    virtual ~PathManager() = default;

    virtual std::string getBasePath() const;
    /// base + relative, with every '\' replaced by '/'. Nothing is checked or
    /// created; an empty relative path gives the base itself.
    virtual std::string getPath(const std::string& relative) const;
    /// The manager program inside the data folder ("bin/VexoManager").
    virtual std::string getProgramPath() const;
    /// "deploy/bin/" + folder + "/" + name below the data folder.
    virtual std::string getDeployBinPath(const std::string& name, std::string folder) const;
    /// "deploy/config/" + folder + "/" + name below the data folder.
    virtual std::string getDeployConfigPath(const std::string& name, std::string folder) const;

    /// The data folder the environment names (what the default constructor uses).
    static std::string dataFolderFromEnvironment();

    static constexpr const char* makerFolder = "Lorvenix/";
    static constexpr const char* fallbackBase = "/tmp/Lorvenix/";

private:
    std::string base_;
};

} // namespace JOX
