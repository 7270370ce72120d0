/*
 * Finds out which products have VST2 or VST3 plug-ins on disk and builds the paths where their
 * files belong. The constructors fix one install folder per format; refreshScan lists those
 * folders and records, per format and product, whether a matching name was seen. The selection and
 * installed-product queries answer from that record without reading the folders, so they are only
 * as fresh as the last refreshScan. availableProducts bypasses the record and tests exact paths,
 * in the backup folders too.
 */
#include <host/plugin_installer.h>

#include <core/file/file_functions.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <algorithm>
#include <cctype>

namespace JOX {

namespace {

// The table's order is the order getPluginProductTypes reports. refreshScan matches stems as
// prefixes, so a stem that begins another one would also claim that product's files.
const std::vector<std::pair<std::uint16_t, const char*>>& products()
{
    static const std::vector<std::pair<std::uint16_t, const char*>> table{
        {3, "_tolvi"},     {5, "_fennik"},    {2, "_ulvane"},       {9, "_quenlor"},  {8, "_jorreladat"},
        {13, "_plix"},     {14, "_ombrel"},   {18, "_zarnet"},      {11, "vtquorrel"}, {12, "vtran_delkor"},
        {15, "vt52"},      {16, "vtluv_ern"}, {19, "vtpos_kal"},    {17, "vt54"},     {20, "vtmeldra"},
        {24, "vtcrestor"},
    };
    return table;
}

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 may become as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string typeName(std::uint16_t hwType)
{
    return JOXConfigManager::getUnitName(JOXConfigManager::ownVendorId, hwType, false, false);
}

} // namespace

std::vector<std::uint16_t> getPluginProductTypes()
{
    std::vector<std::uint16_t> types;
    for (const auto& [type, stem] : products())
        types.push_back(type);
    return types;
}

std::string getPluginFileStem(std::uint16_t hwType)
{
    for (const auto& [type, stem] : products())
        if (type == hwType)
            return stem;
    // An unknown type gives an empty stem, which callers have to tell apart from a real one.
    return {};
}

PluginManager::PluginManager()
{
    setUp(PathManager::homeFolder());
}

PluginManager::PluginManager(const std::string& home)
{
    setUp(home);
}

void PluginManager::setUp(const std::string& home)
{
    // The first non-empty line names the VST2 folder; "/opt/vst" is stored as "/opt/vst/", since
    // file names are appended directly.
    const auto lines = readNonEmptyLines(PathManager::getInstance()->getPath("config/vst2x64location.txt"));
    if (!lines.empty())
        installFolders_["vst2"] = lines.front() + "/";
    // A VST2 folder read above stays in force here; "vst3" gets no entry, so the scan skips that
    // format.
    if (home.empty()) {
        // The per-user plug-in folders lie below the home folder; a shared
        // folder in their place would let other users decide what is loaded.
        JOX_LOG(LogLevel::Warning, "Plug-in installer: no home folder, so no per-user plug-in folder is known");
        return;
    }
    std::string base = home;
    if (base.back() != '/')
        base += '/';
    installFolders_["vst3"] = base + ".vst3/Lorvenix/";
    // try_emplace leaves a configured VST2 folder alone and fills in the default only when there
    // is none.
    installFolders_.try_emplace("vst2", base + ".vst/Lorvenix/");
}

std::string PluginManager::backupFolder(const std::string& key)
{
    return PathManager::getInstance()->getPath("plugins/x64/" + key + "/");
}

void PluginManager::refreshScan()
{
    JOX_LOG(LogLevel::Info, "Plug-in selector: refresh scan started");
    for (const auto& [key, folder] : installFolders_) {
        auto& states = scanMap_[key];
        // Resetting first forgets files removed since the last scan. It also gives every product
        // an entry, which scanInstalledProducts needs for its at(type) lookup.
        for (const std::uint16_t type : getPluginProductTypes())
            states[type] = false;
        const std::vector<std::string> entries = listDirectory(folder, true);
        for (const std::uint16_t type : getPluginProductTypes()) {
            const std::string stem = lower(getPluginFileStem(type));
            for (const std::string& entry : entries) {
                const std::string name = lower(getFileName(entry, false));
                // rfind from position 0 is a prefix test: "_Plix_x64" is lowered to "_plix_x64",
                // starts with "_plix" and marks product 13. An empty stem must be skipped because
                // every name starts with it.
                if (name.empty() || stem.empty() || name.rfind(stem, 0) != 0)
                    continue;
                JOX_LOG(LogLevel::Trace, "Plug-in scan match: format=" << key << " product=" << typeName(type)
                                                                       << " file=" << name << " expected=" << stem);
                states[type] = true;
            }
        }
    }
}

std::map<std::string, bool> PluginManager::getFormatSelection() const
{
    std::map<std::string, bool> selection;
    // One product found is enough to make a format count as selected.
    for (const auto& [key, states] : scanMap_)
        selection[key] = std::any_of(states.begin(), states.end(), [](const auto& s) { return s.second; });
    return selection;
}

std::map<std::uint16_t, bool> PluginManager::getFormatProductStates(const std::string& key) const
{
    std::map<std::uint16_t, bool> states;
    // Products start as true and only a recorded absence clears them, so a format that was never
    // scanned reports all of them as true.
    for (const std::uint16_t type : getPluginProductTypes())
        states[type] = true;
    auto found = scanMap_.find(key);
    if (found != scanMap_.end())
        for (const auto& [type, present] : found->second)
            if (!present)
                states[type] = false;
    return states;
}

std::map<std::uint16_t, bool> PluginManager::scanInstalledProducts() const
{
    std::map<std::uint16_t, bool> installed;
    // A product counts as installed when every active format has it; formats with no plug-ins at
    // all are ignored. With 13 found under vst3 and nothing under vst2, 13 is installed; if vst2
    // holds only 5, neither 5 nor 13 is.
    for (const std::uint16_t type : getPluginProductTypes())
        installed[type] = true;
    const auto selection = getFormatSelection();
    bool anyActive = false;
    for (const auto& [key, active] : selection) {
        if (!active)
            continue;
        anyActive = true;
        for (const auto& [type, present] : scanMap_.at(key))
            if (!present)
                installed[type] = false;
    }
    // With no active format the loop above clears nothing, so everything would otherwise still
    // read as installed.
    if (!anyActive)
        for (auto& [type, state] : installed)
            state = false;
    JOX_LOG(LogLevel::Info, "Plug-in selector: installed product scan");
    for (const auto& [key, active] : selection) {
        auto folder = installFolders_.find(key);
        JOX_LOG(LogLevel::Info, "  format " << key << ": " << (active ? "active" : "inactive") << " ("
                                            << (folder != installFolders_.end() ? folder->second : "unknown") << ")");
    }
    for (const std::uint16_t type : getPluginProductTypes()) {
        std::string reason;
        if (installed[type])
            reason = ": enabled";
        else if (!anyActive)
            reason = ": disabled (no plug-ins found in any format)";
        else {
            std::string missing;
            // Lists the active formats lacking the product, for example "vst2, vst3". It can't end
            // up empty, as only an absence in an active format leads here.
            for (const auto& [key, active] : selection)
                if (active && !scanMap_.at(key).at(type))
                    missing += (missing.empty() ? "" : ", ") + key;
            reason = ": disabled (missing in format(s): " + missing + ")";
        }
        JOX_LOG(LogLevel::Info, "  product " << typeName(type) << reason);
    }
    return installed;
}

std::map<std::uint16_t, bool> PluginManager::availableProducts() const
{
    std::map<std::uint16_t, bool> available;
    for (const std::uint16_t type : getPluginProductTypes()) {
        bool found = false;
        // One existing file in any known format, in the install or the backup folder, is enough.
        // Formats without an install folder are not visited, so their backups don't count either.
        for (const auto& [key, folder] : installFolders_)
            for (const bool installSide : {true, false})
                for (const std::string& path : getPluginPaths(key, type, installSide))
                    found = found || fileExists(path);
        available[type] = found;
    }
    return available;
}

std::vector<std::string> PluginManager::getPluginPaths(const std::string& key, std::uint16_t hwType,
                                                       bool installSide) const
{
    std::string folder;
    if (installSide) {
        auto found = installFolders_.find(key);
        // A format without an install folder has no install paths, while the backup side needs no
        // such entry.
        if (found == installFolders_.end())
            return {};
        folder = found->second;
    } else {
        folder = backupFolder(key);
    }
    const std::string stem = getPluginFileStem(hwType);
    // Product 13 gives "_plix_x64.vst3" here, but two files for VST2: "_plix_vst2_x64.so" and
    // "_plix_stereo_vst2_x64.so". Any other format key gives an empty list.
    if (key == "vst3")
        return {folder + stem + "_x64.vst3"};
    if (key == "vst2")
        return {folder + stem + "_vst2_x64.so", folder + stem + "_stereo_vst2_x64.so"};
    return {};
}

} // namespace JOX
