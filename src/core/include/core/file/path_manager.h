#pragma once

#include <core/singleton_jox.h>

#include <string>

namespace JOX {

/// The data folder shared by every program and plug-in, and the resolution of
/// relative paths below it.
///
/// The data folder is $VEXO_DATA_DIR when set, else $XDG_DATA_HOME/Lorvenix/,
/// else ~/.local/share/Lorvenix/; without a home folder ($HOME or the user's
/// passwd entry), a private folder made for this process
/// (`privateTemporaryFolder`). The base always ends with '/'. Relative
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

    /// True when no home folder was found and the base is this process's
    /// private temporary folder: what is written there is not found again by
    /// a later run.
    bool isPrivateTemporary() const { return privateTemporary_; }

    /// The data folder the environment names (what the default constructor uses).
    static std::string dataFolderFromEnvironment();
    /// $HOME when set and not empty, else the user's passwd entry's folder;
    /// empty when neither gives one.
    static std::string homeFolder();
    /// A folder of this process's own, made on the first call below $TMPDIR
    /// (when absolute) or /tmp as "Lorvenix-" and six random characters,
    /// mode 0700; the same on every later call. `unusableBase` when none can
    /// be made.
    static std::string privateTemporaryFolder();

    static constexpr const char* makerFolder = "Lorvenix/";
    /// A base below which nothing can be created (every save fails with "Not
    /// a directory") and which no other user can create first.
    static constexpr const char* unusableBase = "/dev/null/";

private:
    std::string base_;
    bool privateTemporary_ = false;
};

} // namespace JOX
