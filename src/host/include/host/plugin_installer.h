#pragma once
// The installer of the products' plug-ins for DAWs: which products have
// plug-ins, where each format's plug-ins go, what is installed now, and the
// moves between the data folder's backup folders and the install folders
// that bring the install folders in line with a selection.

#include <core/singleton_jox.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX {

/// The sixteen hardware types that have plug-ins, in the installer's order.
std::vector<std::uint16_t> getPluginProductTypes();
/// The lower-case file stem of a product's plug-ins; empty for other types.
std::string getPluginFileStem(std::uint16_t hwType);

/// Install folders (each ending in '/'): "vst3" ~/.vst3/Lorvenix/, "vst2"
/// ~/.vst/Lorvenix/ or the first line of config/vst2x64location.txt with a
/// '/' added. Without a home folder only the override file's VST2 folder is
/// known; a format without a folder is never installed into. No AAX host
/// runs here, so the format has no folder and stays inactive. A VST2 plug-in file moves together with the folder of the
/// libraries it carries ("<name>.libs" beside it).
/// UI thread only.
class PluginManager : public SingletonJOX<PluginManager> {
public:
    /// Folders from the home folder (PathManager::homeFolder) and the data
    /// folder's override file.
    PluginManager();
    /// Folders below `home` (tests).
    explicit PluginManager(const std::string& home);
    virtual ~PluginManager() = default;

    /// Looks at every install folder again.
    void refreshScan();
    /// Format key to true when the format holds at least one product.
    std::map<std::string, bool> getFormatSelection() const;
    /// Product type to true when present in every format holding any
    /// product; writes the report to the log.
    std::map<std::uint16_t, bool> scanInstalledProducts() const;
    std::map<std::uint16_t, bool> getFormatProductStates(const std::string& key) const;
    /// The expected plug-in paths of a product in a format, in its install
    /// folder or in its backup folder.
    std::vector<std::string> getPluginPaths(const std::string& key, std::uint16_t hwType, bool installSide) const;
    /// Product type to true when its plug-in files exist in some format,
    /// installed or in the backup folder (a product without any cannot be
    /// installed).
    std::map<std::uint16_t, bool> availableProducts() const;
    /// Installs selected products missing in a selected format, removes
    /// unselected ones, and empties unselected formats. A source is deleted
    /// only after its copy succeeded. Returns what could not be done, one
    /// sentence for the user each (logged as well); empty when all was done.
    std::vector<std::string> applyChanges(const std::map<std::string, bool>& formats,
                                          const std::map<std::uint16_t, bool>& products);
    /// Moves a product's files of one format to the install folder or back
    /// to the backup folder; what failed, as `applyChanges` tells it.
    std::vector<std::string> moveProductFiles(const std::string& key, std::uint16_t hwType, bool install);
    /// Deletes the whole backup tree.
    void removePluginsFolder();

    const std::map<std::string, std::string>& installFolders() const { return installFolders_; }
    /// The backup folder of a format below the data folder.
    static std::string backupFolder(const std::string& key);

private:
    void setUp(const std::string& home);
    void createBackupFolders() const;
    /// Empty when the move worked, else why not.
    std::string moveOne(const std::string& source, const std::string& destination) const;

    std::map<std::string, std::string> installFolders_;
    std::map<std::string, std::map<std::uint16_t, bool>> scanMap_;
};

} // namespace JOX
