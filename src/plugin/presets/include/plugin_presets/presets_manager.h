#pragma once

#include <plugin_presets/preset_save_as_result.h>
#include <plugin_presets/presets_cache.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class IParamContainer;

/// The preset commands of one plug-in instance on its preset library: save
/// (new, again, under another name or from the save-as dialog), delete, load
/// into the parameter container, tell whether the container still matches
/// its current preset, and browse to the next or previous preset.
///
/// The current preset of an instance is the name and category that the
/// container records for its current configuration. Factory presets are
/// read-only for `savePreset`, `saveOrCreate` and `deletePreset`.
///
/// Browsing order: categories as `getCategories` lists them; within one, its
/// presets without author by name, then those with an author by author and
/// name; one sequence over all categories, without wrap-around.
///
/// Every operation that changes files rescans the index; `loadPreset` and
/// `getAdjacentPreset` (with a name) rescan first. A save never removes the
/// old preset before the new file is safely written.
///
/// Threading: no lock; one thread at a time (the controller's UI thread).
/// Every operation may do file I/O.
class PresetsManager : public PresetsCache {
public:
    /// Result codes of `canSave`, `savePreset` and `saveOrCreate`.
    enum SaveResult : int {
        Saved = 0,        ///< done (for `canSave`: can be written)
        FactoryPreset = 1, ///< the target is a read-only factory preset
        EmptyName = 2,    ///< name or category is empty
        NotWritten = 3,   ///< forbidden character, folder or file not writable, write failed
    };

    explicit PresetsManager(std::string pluginFolder);
    ~PresetsManager() override;

    /// Whether a preset could be written under name and category; changes
    /// no file.
    virtual int canSave(std::string name, std::string category);
    /// Writes the container's current configuration as a user preset,
    /// replacing a user preset of the same name.
    [[nodiscard]] virtual int savePreset(std::string name, std::string category, std::string author, std::string notes,
                                         const IParamContainer& container);
    /// `savePreset` with empty author and notes.
    [[nodiscard]] virtual int savePreset(std::string name, std::string category, const IParamContainer& container);
    /// Saves a preset again under its own name, keeping the cached preset's
    /// author and notes; creates it when it is not cached. Removes emptied
    /// category folders afterwards.
    [[nodiscard]] virtual int saveOrCreate(std::string name, std::string category, const IParamContainer& container);
    /// Writes the new preset and, once it is written and its name or
    /// category differs, deletes the previous one (unless factory). True when
    /// the new preset was written; on failure the previous one is kept.
    [[nodiscard]] virtual bool saveAs(std::string previousName, std::string previousCategory, std::string name,
                                      std::string category, std::string author, std::string notes,
                                      const IParamContainer& container);
    /// `saveAs` with the dialog's texts (CR, LF and ':' removed first).
    [[nodiscard]] virtual bool saveAsFromDialog(std::string previousName, std::string previousCategory,
                                                std::shared_ptr<PresetSaveAsResult> result,
                                                const IParamContainer& container);
    /// Removes a cached user preset's file, rescans and removes emptied
    /// category folders. False only for a factory preset; true also when
    /// nothing was cached or removed.
    [[nodiscard]] virtual bool deletePreset(std::string name, std::string category);
    /// Applies a preset to the container's current configuration and records
    /// it as the current preset; sets the file's channel names (also into
    /// `channels`) and fills `ids` with the ids whose values were set. False
    /// when the preset is not in the library, is already applied and not
    /// modified, or its values cannot be read.
    [[nodiscard]] virtual bool loadPreset(std::string name, std::string category, IParamContainer& container,
                                          std::vector<std::uint32_t>& ids,
                                          std::map<std::uint32_t, std::string>& channels);
    /// True when the container's values (compared in plain units at the
    /// parameter's precision, or by unit value) or channel names differ from
    /// its current preset's file, or from the defaults when it has none.
    virtual bool isCurrentModified(const IParamContainer& container);
    /// The preset after (`forward`) or before the given one in browsing
    /// order; with an empty name the first preset. False at either end and
    /// for a preset that is not in the library.
    [[nodiscard]] virtual bool getAdjacentPreset(bool forward, std::string name, std::string category,
                                                 std::string& outName, std::string& outCategory);

    /// The first preset in browsing order; false for an empty library.
    [[nodiscard]] bool getFirstPreset(std::string& outName, std::string& outCategory) const;
    /// Removes every category folder that holds no entry at all.
    void removeEmptyCategoryFolders();

private:
    /// After a save-as: removes the previous preset once the new one is
    /// written under another name or category, then rescans.
    [[nodiscard]] bool writeThenReplace(const std::string& previousName, const std::string& previousCategory,
                                        const std::string& name, const std::string& category, bool written);
};

} // namespace JOX
