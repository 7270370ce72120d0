/*
 * Keeps an in-memory picture of one plugin folder's presets: its category folders, and the header
 * data of the presets that could be read in them. The constructor works out the main preset path
 * and creates missing folders but scans nothing; reload fills the lists from disk. The const
 * getters answer from the last scan and return copies, so a caller's result survives a later
 * reload. Changes on disk stay unseen until the next reload, which presetExists runs by itself.
 */
#include <plugin_presets/presets_cache.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <plugin_presets/preset_folders.h>
#include <plugin_presets/preset_parser.h>

#include <filesystem>
#include <set>

namespace JOX {

namespace {

constexpr const char* MissingFolder = "Main preset path doesn't exist, we need to create it: ";
constexpr const char* CreateFailed = "Something went wrong during directory creation!";

bool isPresetFile(const std::string& path)
{
    std::error_code ec;
    // With the error_code overload a path that can't be examined counts as no preset instead of
    // throwing. The suffix test is case-sensitive: "A.JXF" is passed over.
    return path.ends_with(".jxf") && std::filesystem::is_regular_file(path, ec);
}

void ensureLogged(const std::string& path)
{
    if (fileExists(path))
        return;
    JOX_LOG(LogLevel::Warning, MissingFolder << path);
    if (!PresetFolders::ensureFolder(path))
        JOX_LOG(LogLevel::Error, CreateFailed);
}

} // namespace

PresetsCache::PresetsCache(std::string pluginFolder) : pluginFolder_(std::move(pluginFolder))
{
    try {
        ensureLogged(PathManager::getInstance()->getPath("presets"));
        // Stored before the folder is ensured, so a failed creation still leaves a path for later
        // scans. If getPath throws, the path is not assigned and the exception ends in the log,
        // not at the caller.
        mainPresetPath_ = PathManager::getInstance()->getPath("presets/" + pluginFolder_ + "/");
        ensureLogged(mainPresetPath_);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN EXCEPTION!");
    }
}

PresetsCache::~PresetsCache() = default;

void PresetsCache::reload()
{
    // Cleared before the path check, so without a main path the lists end up empty rather than
    // stale.
    categories_.clear();
    presets_.clear();
    if (mainPresetPath_.empty())
        return;
    for (const std::string& folder : PresetFolders::listFolderEntries(mainPresetPath_, true)) {
        std::string category = PresetFolders::fileStem(folder);
        // The path service reads '\' as a separator: such a name names
        // another folder.
        if (category.find('\\') != std::string::npos) {
            JOX_LOG(LogLevel::Warning, "Category folder left out, its name holds '\\': " << folder);
            continue;
        }
        // A folder is listed even if no preset in it can be read; presets_ then has no entry for
        // it, which the getters treat as an empty category.
        categories_.push_back(std::move(category));
    }
    for (const std::string& category : categories_) {
        const std::string folder = PresetParser::getCategoryFolder(pluginFolder_, category);
        for (const std::string& path : PresetFolders::listFolderEntries(folder, false)) {
            if (!isPresetFile(path))
                continue;
            const std::string name = PresetFolders::fileStem(path);
            PresetInfo info;
            if (name.find('\\') == std::string::npos && PresetParser::readHeader(path, category, info)) {
                // Keyed by the file's stem, not by info.name; lookups must pass the stem.
                presets_[category][name] = std::move(info);
                JOX_LOG(LogLevel::Trace, "Loaded preset: " << name << ", category: " << category);
            } else {
                JOX_LOG(LogLevel::Warning, "Can't read preset header, file: " << path);
            }
        }
    }
}

bool PresetsCache::isFactoryPreset(std::string name, std::string category) const
{
    // False also covers a preset that is not cached.
    PresetInfo info;
    return getPresetInfo(std::move(name), std::move(category), info) && info.factory;
}

bool PresetsCache::getPresetInfo(std::string name, std::string category, PresetInfo& info) const
{
    const auto inCategory = presets_.find(category);
    if (inCategory == presets_.end())
        return false;
    const auto found = inCategory->second.find(name);
    if (found == inCategory->second.end())
        return false;
    // Written on success alone; after a failed lookup the caller's info is unchanged.
    info = found->second;
    return true;
}

std::vector<std::string> PresetsCache::getCategories() const
{
    return categories_;
}

std::vector<std::string> PresetsCache::getAuthors() const
{
    std::set<std::string> authors;
    for (const auto& [category, presets] : presets_)
        for (const auto& [name, info] : presets)
            if (!info.author.empty())
                authors.insert(info.author);
    return {authors.begin(), authors.end()};
}

std::map<std::string, PresetInfo> PresetsCache::getPresetsWithoutAuthor(std::string category) const
{
    // Together with getPresetsByAuthor this splits a category: a preset lands in exactly one of
    // the two results.
    std::map<std::string, PresetInfo> result;
    const auto found = presets_.find(category);
    if (found == presets_.end())
        return result;
    for (const auto& [name, info] : found->second)
        if (info.author.empty())
            result.emplace(name, info);
    return result;
}

std::map<std::string, std::map<std::string, PresetInfo>> PresetsCache::getPresetsByAuthor(std::string category) const
{
    std::map<std::string, std::map<std::string, PresetInfo>> result;
    const auto found = presets_.find(category);
    if (found == presets_.end())
        return result;
    // An author's inner map is created together with its first preset, so no inner map is empty.
    for (const auto& [name, info] : found->second)
        if (!info.author.empty())
            result[info.author].emplace(name, info);
    return result;
}

bool PresetsCache::presetExists(std::string name, std::string category)
{
    reload();
    PresetInfo info;
    return getPresetInfo(std::move(name), std::move(category), info);
}

} // namespace JOX
