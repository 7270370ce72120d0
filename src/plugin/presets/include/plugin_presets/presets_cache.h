#pragma once

#include <plugin_presets/ipresets_cache.h>

#include <map>
#include <string>
#include <vector>

namespace JOX {

/// The in-memory index of one plug-in's preset library:
/// <data folder>/presets/<plug-in folder>/<category>/<name>.jxf. Every
/// sub-folder of the plug-in folder is a category; every ".jxf" file in it
/// whose header can be read is a preset. An empty plug-in folder name makes
/// the presets root itself the library.
///
/// The index reflects the folders at the last `reload`; nothing watches them.
/// Folder and file listings are sorted by name; lookups compare texts
/// byte-wise (case-sensitive). Names holding '\' are left out: the path
/// service reads '\' as a folder separator, so such files could not be
/// addressed.
///
/// Threading: no lock; one thread at a time (the controller's UI thread).
/// `reload` and the constructor do file I/O.
class PresetsCache : public IPresetsCache {
public:
    /// Creates the presets root and the plug-in folder when missing (logged);
    /// a failure is logged and leaves later scans empty. The index stays
    /// empty until `reload`.
    explicit PresetsCache(std::string pluginFolder);
    ~PresetsCache() override;

    bool isFactoryPreset(std::string name, std::string category) const override;
    [[nodiscard]] bool getPresetInfo(std::string name, std::string category, PresetInfo& info) const override;
    std::vector<std::string> getCategories() const override;
    std::vector<std::string> getAuthors() const override;
    std::map<std::string, PresetInfo> getPresetsWithoutAuthor(std::string category) const override;
    std::map<std::string, std::map<std::string, PresetInfo>> getPresetsByAuthor(
        std::string category) const override;
    void reload() override;

    /// `reload`, then whether the pair is cached.
    bool presetExists(std::string name, std::string category);

    /// The plug-in folder name given at construction.
    const std::string& pluginFolder() const { return pluginFolder_; }
    /// Full path of the library, ending with '/'; empty when construction
    /// failed before it was known.
    const std::string& mainPresetPath() const { return mainPresetPath_; }

protected:
    using CategoryMap = std::map<std::string, std::map<std::string, PresetInfo>>;
    const CategoryMap& presets() const { return presets_; }

private:
    CategoryMap presets_;
    std::vector<std::string> categories_;
    std::string mainPresetPath_;
    std::string pluginFolder_;
};

} // namespace JOX
