#pragma once

#include <plugin_presets/preset_info.h>

#include <map>
#include <string>
#include <vector>

namespace JOX {

/// The browsing questions about a plug-in's preset library.
class IPresetsCache {
public:
    virtual ~IPresetsCache() = default;

    /// The cached preset's factory flag; false when it is not cached.
    virtual bool isFactoryPreset(std::string name, std::string category) const = 0;
    /// True and a copy of the cached record; false with `info` untouched.
    [[nodiscard]] virtual bool getPresetInfo(std::string name, std::string category, PresetInfo& info) const = 0;
    /// Every category folder found by the last scan, sorted by name, empty
    /// ones included.
    virtual std::vector<std::string> getCategories() const = 0;
    /// The distinct non-empty authors of all cached presets, ascending.
    virtual std::vector<std::string> getAuthors() const = 0;
    /// The presets of `category` without author, by name.
    virtual std::map<std::string, PresetInfo> getPresetsWithoutAuthor(std::string category) const = 0;
    /// The presets of `category` with an author, by author, then name.
    virtual std::map<std::string, std::map<std::string, PresetInfo>> getPresetsByAuthor(
        std::string category) const = 0;
    /// Rebuilds the index from the folders.
    virtual void reload() = 0;
};

} // namespace JOX
