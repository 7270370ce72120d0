/*
 * Builds a plugin's menus from item ids and turns a chosen text back into its id. The constructor
 * loads the id-to-text table; initialize takes over the caller's menus, each a list of ids, and
 * appends the shared entries. getMenuItems gives nothing until initialize has run, because there
 * are no menus before it, while getItemId needs only the table.
 */
#include <plugin_controller/default_plugin_menu.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>

#include <exception>
#include <utility>

namespace JOX {

namespace {

/// In the order the table is filled.
const std::pair<std::uint32_t, const char*> ItemTable[] = {
    {0, "Copy Current Preset"},
    {1, "Paste Current Preset"},
    {2, "Memory - write _PRESET_A / _PRESET_B to the hardware"},
    {3, "Memory - write _PRESET_A to the hardware"},
    {4, "Memory - write _PRESET_B to the hardware"},
    {5, "Copy Channel Left -> Channel Right"},
    {6, "Copy Channel Right -> Channel Left"},
    {7, "Relative parameters link"},
    {8, "Reset parameters to default"},
    {9, "Save GUI Preferences"},
    {10, "Clear GUI Preferences"},
    {11, "Input Meters"},
    {12, "Output Meters"},
    {25, "SEPARATOR"},
    {13, "GUI:"},
    {14, "75%"},
    {15, "100%"},
    {16, "125%"},
    {17, "150%"},
    {18, "175%"},
    {19, "200%"},
    {21, "Copy Channel 1 -> Channel 2"},
    {22, "Copy Channel 2 -> Channel 1"},
    {23, "Config Bank Setup"},
};

constexpr std::uint32_t MemoryItems[] = {2, 3, 4};

// A failed read counts as sync off, so initialize then offers the memory items.
bool readMemorySync()
{
    try {
        return ConfigReader::getInstance()->getInt(ConfigKeys::CoreMemorySync, false, ConfigSource::User) != 0;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN Exception!");
    }
    return false;
}

} // namespace

DefaultPluginMenu::DefaultPluginMenu()
{
    for (const auto& [id, text] : ItemTable)
        itemTexts.emplace(id, text);
}

DefaultPluginMenu::~DefaultPluginMenu() = default;

void DefaultPluginMenu::initialize(std::map<std::uint32_t, std::vector<std::uint32_t>> productMenus)
{
    // Only the first call counts: menus passed later are dropped, and the sync setting is not read
    // again.
    if (initialized)
        return;
    memorySync = readMemorySync();
    menus = std::move(productMenus);
    for (auto& [key, items] : menus) {
        items.push_back(Separator);
        items.push_back(ConfigBankSetup);
    }
    if (!memorySync)
        for (auto& [key, items] : menus) {
            // With sync off, a menu of {0, 1} ends as 0, 1, Separator, ConfigBankSetup, Separator,
            // 2, 3, 4.
            items.push_back(Separator);
            items.insert(items.end(), std::begin(MemoryItems), std::end(MemoryItems));
        }
    initialized = true;
}

std::vector<std::string> DefaultPluginMenu::getMenuItems(std::uint32_t menuKey) const
{
    std::vector<std::string> texts;
    const auto menu = menus.find(menuKey);
    if (menu == menus.end())
        return texts;
    for (const std::uint32_t id : menu->second) {
        const auto text = itemTexts.find(id);
        // Ids without a text are skipped, so a position in the result need not match the position
        // in the id list.
        if (text != itemTexts.end())
            texts.push_back(text->second);
    }
    return texts;
}

// The match is exact: "75%" gives 14, and an unlisted text gives NoItem.
std::uint32_t DefaultPluginMenu::getItemId(const std::string& text) const
{
    for (const auto& [id, itemText] : itemTexts)
        if (itemText == text)
            return id;
    return NoItem;
}

} // namespace JOX
