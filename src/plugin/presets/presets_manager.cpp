/*
 * Saves, replaces, deletes, loads and browses presets on top of the lists kept by PresetsCache.
 * PresetParser reads and writes the files, while parameter values and channel names are exchanged
 * with the IParamContainer the caller passes in. Factory checks and lookups use the cached lists,
 * so a successful write or a delete is followed by a reload, and loadPreset reloads before it
 * looks anything up. Category folders without files are cleaned up after a delete or saveOrCreate
 * that was not refused.
 */
#include <plugin_presets/presets_manager.h>

#include "unit_value_p.h"

#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/iparam_container.h>
#include <plugin_presets/preset_folders.h>
#include <plugin_presets/preset_parser.h>

#include <cmath>
#include <limits>

namespace JOX {

namespace {

constexpr const char* EmptyNameOnSave = "Trying to save preset with empty name or category!";
constexpr const char* NameChanged =
    "Category or/and Preset Name has/have been changed, we need to delete previous preset.";
constexpr const char* PresetReadFailed = "Something went wrong during preset read! Preset path: ";

/// A name or category that stays one path element below its folder.
bool isPlainElement(const std::string& text)
{
    // Only a whole "." or ".." is refused, so "a..b" passes, and so does an empty text; callers
    // that need a name must test for that themselves.
    return text.find_first_of("/\\") == std::string::npos && text != "." && text != "..";
}

/// The whole part of a plain value; nothing when it is not finite.
std::optional<double> wholePart(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2, so 0.5 and -0.5 share the whole part 0.
    return std::trunc(value);
}

} // namespace

PresetsManager::PresetsManager(std::string pluginFolder) : PresetsCache(std::move(pluginFolder)) {}

PresetsManager::~PresetsManager() = default;

// Answers with the same codes as savePreset but writes nothing. The factory check comes first and
// uses the lists as they are, without a reload.
int PresetsManager::canSave(std::string name, std::string category)
{
    if (isFactoryPreset(name, category)) {
        JOX_LOG(LogLevel::Error, "Trying to check preset which can't be writen - factory preset!");
        return FactoryPreset;
    }
    if (name.empty() || category.empty()) {
        JOX_LOG(LogLevel::Error, "Trying to check preset with empty name or category!");
        return EmptyName;
    }
    if (PresetParser::canBeSaved(name, category, pluginFolder()))
        return Saved;
    JOX_LOG(LogLevel::Error, "Trying to check preset which can't be saved!");
    return NotWritten;
}

int PresetsManager::savePreset(std::string name, std::string category, std::string author, std::string notes,
                               const IParamContainer& container)
{
    if (isFactoryPreset(name, category))
        return FactoryPreset;
    if (name.empty() || category.empty()) {
        JOX_LOG(LogLevel::Error, EmptyNameOnSave);
        return EmptyName;
    }
    if (!PresetParser::savePreset(name, category, author, notes, pluginFolder(), container))
        return NotWritten;
    // Needed so that the new preset can be found by the cached lookups; a failed write returns
    // earlier and leaves the lists as they were.
    reload();
    return Saved;
}

int PresetsManager::savePreset(std::string name, std::string category, const IParamContainer& container)
{
    return savePreset(std::move(name), std::move(category), std::string(), std::string(), container);
}

// Overwrites a cached preset with the container's values while keeping its author and notes; a
// name that is not cached is created with both empty.
int PresetsManager::saveOrCreate(std::string name, std::string category, const IParamContainer& container)
{
    PresetInfo info;
    int result = NotWritten;
    if (getPresetInfo(name, category, info)) {
        if (info.factory)
            return FactoryPreset;
        // Writes under the name and category held in the info, which need not be the texts used
        // for the lookup.
        const bool written = PresetParser::savePreset(info.name, info.category, info.author, info.notes,
                                                      pluginFolder(), container);
        reload();
        result = written ? Saved : NotWritten;
    } else {
        JOX_LOG(LogLevel::Info, "There is no such presset, let's create it.");
        result = savePreset(std::move(name), std::move(category), container);
    }
    // Runs after both branches, also when the write failed; a refused factory preset returns
    // before it.
    removeEmptyCategoryFolders();
    return result;
}

// Shared end of both save-as methods. Renaming "A" to "B" in the same category deletes "A" after
// "B" is written; with both texts unchanged the file was overwritten in place and nothing may be
// deleted. The result tells of the write alone, so a factory preset that deletePreset refuses to
// remove stays and the answer is still true.
bool PresetsManager::writeThenReplace(const std::string& previousName, const std::string& previousCategory,
                                      const std::string& name, const std::string& category, bool written)
{
    // The previous preset goes only once the new one is safely on disk.
    if (written && (name != previousName || category != previousCategory)) {
        JOX_LOG(LogLevel::Info, NameChanged);
        (void)deletePreset(previousName, previousCategory);
    }
    // Needed even after deletePreset, which scans before it removes empty folders: this scan drops
    // a category whose folder has just gone.
    reload();
    return written;
}

bool PresetsManager::saveAs(std::string previousName, std::string previousCategory, std::string name,
                            std::string category, std::string author, std::string notes,
                            const IParamContainer& container)
{
    if (name.empty() || category.empty()) {
        JOX_LOG(LogLevel::Error, EmptyNameOnSave);
        reload();
        return false;
    }
    const bool written = PresetParser::savePreset(name, category, author, notes, pluginFolder(), container);
    return writeThenReplace(previousName, previousCategory, name, category, written);
}

bool PresetsManager::saveAsFromDialog(std::string previousName, std::string previousCategory,
                                      std::shared_ptr<PresetSaveAsResult> result, const IParamContainer& container)
{
    // Compared as they are saved: the dialog's texts lose CR, LF and ':'.
    const std::string name = result && result->name ? PresetParser::sanitizeDialogText(*result->name) : "";
    const std::string category =
        result && result->category ? PresetParser::sanitizeDialogText(*result->category) : "";
    // A null result, name or category has become an empty text above, so it is refused here too,
    // before the parser sees the result.
    if (name.empty() || category.empty()) {
        JOX_LOG(LogLevel::Error, EmptyNameOnSave);
        reload();
        return false;
    }
    const bool written = PresetParser::savePresetAs(result, pluginFolder(), container);
    // Passes the sanitized texts. With previous "Lead" and dialog text "Le:ad" both sides read
    // "Lead"; comparing the raw text would look like a rename and delete the file just written.
    return writeThenReplace(previousName, previousCategory, name, category, written);
}

// Returns false for a cached factory preset alone; true means the request was not refused, even if
// the preset was unknown.
bool PresetsManager::deletePreset(std::string name, std::string category)
{
    PresetInfo info;
    const bool cached = getPresetInfo(name, category, info);
    if (cached && info.factory)
        return false;
    // Only a cached name is turned into a path to remove, so a text that matches no scanned preset
    // never reaches removeFile.
    if (cached)
        (void)removeFile(PresetParser::getPresetFile(name, pluginFolder(), category));
    reload();
    removeEmptyCategoryFolders();
    return true;
}

// Makes a preset the container's current one. False means it is unknown, unreadable, or already
// current and unmodified; in these cases ids, channels and the container's values are left alone.
bool PresetsManager::loadPreset(std::string name, std::string category, IParamContainer& container,
                                std::vector<std::uint32_t>& ids, std::map<std::uint32_t, std::string>& channels)
{
    reload();
    PresetInfo cached;
    if (!getPresetInfo(name, category, cached))
        return false;
    std::string currentName;
    std::string currentCategory;
    container.getCurrentPresetInfo(container.getCurrentConfig(), currentName, currentCategory);
    // The costly comparison with the file runs last, and only for the preset that is already
    // current. If it finds edits, loading goes on and restores the stored values.
    if (currentName == name && currentCategory == category && !isCurrentModified(container))
        return false;

    const std::string path = PresetParser::getPresetFile(name, pluginFolder(), category);
    std::map<std::uint32_t, double> values;
    if (!PresetParser::readParameters(path, category, values)) {
        JOX_LOG(LogLevel::Error, PresetReadFailed << path);
        return false;
    }
    (void)PresetParser::readChannels(path, category, channels);
    for (const auto& [index, channelName] : channels)
        container.setChannelName(index, channelName);

    // The container takes int ids, so larger ones are dropped rather than wrapped to negative:
    // 2147483647 is kept, 2147483648 is not.
    std::map<int, double> applied;
    for (const auto& [id, value] : values)
        if (id <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            applied.emplace(static_cast<int>(id), value);
    ids = container.switchConfig(std::move(applied), name, category);

    PresetInfo header;
    // Told after the switch, when the new values are in place. A factory preset without a version
    // is not reported, whereas a user preset is, even with an empty version.
    if (PresetParser::readHeader(path, category, header) && (!header.factory || !header.version.empty()))
        container.containerLoaded(header.version);
    return true;
}

// Compares the container with the file of its current preset and stops at the first difference.
// Without a current preset name the defaults are the reference.
bool PresetsManager::isCurrentModified(const IParamContainer& container)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::PresetsManager::isCurrentModified", LogLevel::Trace);
    std::string name;
    std::string category;
    container.getCurrentPresetInfo(container.getCurrentConfig(), name, category);
    if (name.empty())
        return container.differsFromDefaults();

    const std::string path = PresetParser::getPresetFile(name, pluginFolder(), category);
    // The name comes from a host's chunk: it must not lead out of the library.
    const bool addressable = isPlainElement(name) && isPlainElement(category);
    std::map<std::uint32_t, double> values;
    bool modified = false;
    // The order matters: for a name that is not addressable the file is never opened. Both cases
    // count as modified, since nothing proves the values equal.
    if (!addressable || !PresetParser::readParameters(path, category, values)) {
        JOX_LOG(LogLevel::Error, PresetReadFailed << path);
        modified = true;
    } else {
        DefaultParameterConfig d;
        for (const auto& [id, stored] : values) {
            // Ids the container doesn't know are skipped, and parameters absent from the file are
            // not compared.
            if (!container.getParameterConfig(id, d))
                continue;
            const double current = container.getParameterValue(id);
            const int precision = d.getPrecision();
            if (precision != 0) {
                // Both sides are rounded to the parameter's own precision, so differences finer
                // than that are ignored: at precision 1, 3.42 and 3.44 both become 3.4. NaN on
                // either side counts as modified.
                const double fileValue = roundToDecimals(normalizedToPlain(d, stored, true, false), precision);
                const double ownValue = roundToDecimals(normalizedToPlain(d, current, true, false), precision);
                if (fileValue != ownValue || std::isnan(fileValue) || std::isnan(ownValue)) {
                    JOX_LOG(LogLevel::Info, "PARAMETER: " << d.getId() << ", value_1: " << fileValue
                                                          << ", value_2: " << ownValue);
                    modified = true;
                    break;
                }
                continue;
            }
            const auto fileWhole = wholePart(normalizedToPlain(d, stored, true, false));
            const auto ownWhole = wholePart(normalizedToPlain(d, current, true, false));
            // Without decimals, equal whole parts settle it: 2.1 and 2.9 are the same. 2.9 and 3.1
            // are not, so the unit values decide, and they may still agree. Values that are not
            // finite also go on to that test.
            if (fileWhole && ownWhole && *fileWhole == *ownWhole)
                continue;
            if (detail::unitValueOf(d, stored) != detail::unitValueOf(d, current)) {
                modified = true;
                break;
            }
        }
    }
    std::map<std::uint32_t, std::string> names;
    if (!modified && addressable && PresetParser::readChannels(path, category, names)) {
        for (std::uint32_t k = 0; k < container.getChannelCount(); ++k) {
            const auto found = names.find(k);
            // A channel missing from the file counts as having an empty name, so naming it in the
            // container is a modification. If no channels can be read, names are not compared at
            // all.
            const std::string fileName = found == names.end() ? std::string() : found->second;
            if (fileName != container.getChannelName(k)) {
                modified = true;
                break;
            }
        }
    }
    return modified;
}

// Finds the neighbour in browsing order without wrapping around. An empty name asks for the first
// preset instead, taken from the lists without a reload.
bool PresetsManager::getAdjacentPreset(bool forward, std::string name, std::string category, std::string& outName,
                                       std::string& outCategory)
{
    if (name.empty())
        return getFirstPreset(outName, outCategory);
    reload();
    std::string previousName;
    std::string previousCategory;
    bool found = false;
    // Visits one preset in browsing order; true when it settles the answer.
    const auto visit = [&](const PresetInfo& info) {
        const std::string* answerName = nullptr;
        const std::string* answerCategory = nullptr;
        // Going forward, the match only sets found and the next visited preset is the answer.
        // Going backward, the preset remembered before the match is.
        if (forward && found) {
            answerName = &info.name;
            answerCategory = &info.category;
        } else if (info.name == name && info.category == category) {
            if (forward) {
                found = true;
                return false;
            }
            answerName = &previousName;
            answerCategory = &previousCategory;
        } else {
            previousName = info.name;
            previousCategory = info.category;
            return false;
        }
        outName = *answerName;
        outCategory = *answerCategory;
        // Backward from the first preset nothing is remembered, so the outputs become empty and
        // the walk ends in false. Forward from the last one they stay untouched.
        return !outName.empty() && !outCategory.empty();
    };
    // Order within a category: presets without author by name, then the others by author and name.
    // With "Z" lacking an author and "A" by "Ann", forward from "Z" gives "A".
    for (const std::string& folder : getCategories()) {
        for (const auto& [presetName, info] : getPresetsWithoutAuthor(folder))
            if (visit(info))
                return true;
        for (const auto& [author, presets] : getPresetsByAuthor(folder))
            for (const auto& [presetName, info] : presets)
                if (visit(info))
                    return true;
    }
    return false;
}

bool PresetsManager::getFirstPreset(std::string& outName, std::string& outCategory) const
{
    for (const std::string& folder : getCategories()) {
        // Held in locals because first points into these copies; it must not be used after this
        // loop pass. The choice follows the order of getAdjacentPreset.
        const auto withoutAuthor = getPresetsWithoutAuthor(folder);
        const auto byAuthor = getPresetsByAuthor(folder);
        const PresetInfo* first = nullptr;
        if (!withoutAuthor.empty())
            first = &withoutAuthor.begin()->second;
        else if (!byAuthor.empty() && !byAuthor.begin()->second.empty())
            first = &byAuthor.begin()->second.begin()->second;
        if (first != nullptr) {
            outName = first->name;
            outCategory = first->category;
            return true;
        }
    }
    return false;
}

void PresetsManager::removeEmptyCategoryFolders()
{
    if (mainPresetPath().empty())
        return;
    // Lists the disk, not the cached categories, and leaves the cache as it is. A folder that
    // can't be removed is logged and the rest are still tried.
    for (const std::string& folder : PresetFolders::listFolderEntries(mainPresetPath(), true)) {
        if (!PresetFolders::isEmptyFolder(folder))
            continue;
        JOX_LOG(LogLevel::Info, "No more files in category, we need to remove folder: " << folder);
        std::string error;
        if (!PresetFolders::removeEmptyFolder(folder, error))
            JOX_LOG(LogLevel::Error, "Something went wrong during delete of derectory: " << folder
                                                                                        << ", error: " << error);
    }
}

} // namespace JOX
