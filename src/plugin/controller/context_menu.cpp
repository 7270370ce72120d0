// The editor's context menu: the items of the product's menu for this
// plug-in type with their states, and what choosing one does.

#include <plugin_controller/default_plugin_controller.h>

#include <plugin_controller/default_plugin_menu.h>

#include <core/logger/log.h>
#include <core/version_keeper.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/numeric.h>
#include <plugin_model/param_ids.h>

#include <cmath>
#include <stdexcept>

namespace JOX {

namespace {

using Menu = DefaultPluginMenu;

/// The editor scale of each scale item, from `Menu::FirstScale` on.
constexpr float Scales[] = {0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};

std::uint32_t checkedScaleItem(double scale)
{
    for (std::uint32_t i = 0; i < std::size(Scales); ++i)
        if (scale == static_cast<double>(Scales[i]))
            return Menu::FirstScale + i;
    return Menu::NoScale;
}

/// A window size scaled from one editor scale to another, saturated into
/// an int (a damaged size parameter must not overflow the conversion).
int scaledSize(double size, float target, float current)
{
    return detail::truncToInt32(size * target / current);
}

} // namespace

std::vector<MenuItem> DefaultPluginController::getMenuItems(bool mono)
{
    const Menu& menu = *Menu::getInstance();
    const int context = _pluginType != PluginType::StereoSingle && mono ? 0 : _pluginType;
    const std::vector<std::string> texts =
        context < 0 ? std::vector<std::string>{} : menu.getMenuItems(static_cast<std::uint32_t>(context));
    const bool pasteEnabled = hasCopiedPreset();
    const std::uint32_t checkedScale = checkedScaleItem(getParamPlain(ParamIds::GuiScale));
    const bool mirror = _mirrorMode;

    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::uint32_t id = menu.getItemId(texts[i]);
        if (mirror && id == Menu::ConfigBankSetup)
            continue;
        if (mirror && id == Menu::Separator && i + 1 < texts.size() &&
            menu.getItemId(texts[i + 1]) == Menu::ConfigBankSetup)
            continue;
        MenuItem item;
        item.id = id;
        item.text = texts[i];
        item.checked = id == checkedScale;
        switch (id) {
        case Menu::PastePreset:
            item.enabled = pasteEnabled;
            break;
        case Menu::InputMeters:
            item.checked = getParamPlain(ParamIds::MetersIn) != 0;
            break;
        case Menu::OutputMeters:
            item.checked = getParamPlain(ParamIds::MetersOut) != 0;
            break;
        case Menu::ScaleLabel:
            item.enabled = false;
            break;
        case Menu::Separator:
            item.separator = true;
            break;
        default:
            break;
        }
        items.push_back(std::move(item));
    }
    // A separator ends no menu; in mirror mode one may be left last once
    // the items after it are left out.
    while (!items.empty() && items.back().separator) {
        JOX_LOG(LogLevel::Trace, "Menu item ignored as it is separator as last position.");
        items.pop_back();
    }
    MenuItem separator;
    separator.id = Menu::Separator;
    separator.separator = true;
    items.push_back(separator);
    MenuItem version;
    version.id = Menu::NoItem;
    version.text = "Version: " + VersionKeeper::getVersionText();
    version.enabled = false;
    items.push_back(version);
    return items;
}

int DefaultPluginController::onMenuItemSelected(std::uint32_t index, bool mono)
{
    const std::vector<MenuItem> items = getMenuItems(_pluginType == PluginType::StereoSingle ? false : mono);
    MenuItem item;
    try {
        item = items.at(index);
    } catch (const std::out_of_range& e) {
        JOX_LOG(LogLevel::Error,
                "Wrong menu index - index: " << index << ", vectorSize: " << items.size() << ", ex: " << e.what());
        return -1;
    }
    if (item.separator || !item.enabled)
        return 0;
    const std::uint32_t id = item.id;
    if (id >= Menu::FirstScale && id <= Menu::LastScale) {
        const float target = Scales[id - Menu::FirstScale];
        float current = static_cast<float>(getParamPlain(ParamIds::GuiScale));
        if (std::fabs(target - current) < 0.001f) {
            JOX_LOG(LogLevel::Trace, "Scale " << target << " is already set - menu item ignored.");
            return 0;
        }
        // The sizes are kept at the current scale; without a usable one
        // (no scale parameter, or 0) they are taken as unscaled.
        if (!(current > 0.0f))
            current = 1.0f;
        int widthId = 0;
        int heightId = 0;
        getGUISizeParamIds(widthId, heightId, _pluginType != PluginType::StereoSingle && mono,
                           getParamPlain(ParamIds::UiMode) != 0);
        const int width = scaledSize(getParamPlain(static_cast<std::uint32_t>(widthId)), target, current);
        const int height = scaledSize(getParamPlain(static_cast<std::uint32_t>(heightId)), target, current);
        // Without an editor there is no window that could take the size.
        if (_notifyManager == nullptr || !_notifyManager->validWindowSize(width, height))
            return 1;
        setGUIParamHumanValue(ParamIds::Menu, id);
        return 0;
    }
    switch (id) {
    case Menu::ConfigBankSetup:
        if (_mirrorMode) {
            JOX_LOG(LogLevel::Info, "Mirror mode: Config Bank Setup is not offered");
            return 0;
        }
        return 2;
    case Menu::NoItem:
        return -1;
    default:
        setGUIParamHumanValue(ParamIds::Menu, id);
        return 0;
    }
}

} // namespace JOX
