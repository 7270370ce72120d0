#pragma once

#include <plugin_model/connection_param_container.h>
#include <plugin_model/editor_preferences.h>
#include <plugin_model/gui_layout_defaults.h>

#include <map>

namespace JOX {

/// The prototype container of a plug-in build. Besides the connection
/// parameters it registers the configuration parameters (config bank 131,
/// configuration 132), the editor layout parameters (133..146, with the
/// preferences saved for this plug-in type as their defaults) and the
/// command parameters (1000, 1001, 1010, 1016..1025). All of them are
/// config-independent.
///
/// Built once per module on the loading thread, with the config bank count
/// the product reads (`ParamContainerFactory::configuredBankCount`); it reads
/// the GUI configuration file ("plugin-specific/plugin-type=<type>/...").
class ConfigParamContainer : public ConnectionParamContainer {
public:
    /// Layout key of the standard and the classic editor sizes.
    static constexpr int StandardLayout = EditorPreferences::StandardLayout;
    static constexpr int ClassicLayout = EditorPreferences::ClassicLayout;

    /// `layouts` gives the built-in sizes (a missing key reads as zeros);
    /// `pluginType` names the saved preferences and is the default of 140.
    /// `configurationCount` is kept for the product layer; "Config" always
    /// offers three configurations. Uses `bankCount` config banks (see
    /// `ParamContainer`).
    ConfigParamContainer(ConnectionParamOptions options, std::uint8_t configurationCount,
                         std::map<int, GuiLayoutDefaults> layouts, std::int32_t pluginType, std::uint32_t bankCount);
    ConfigParamContainer(const ConfigParamContainer&) = default;
    ~ConfigParamContainer() override;

    /// The layout switches (draw plot, mono plot, EQ plot, UI mode) as the
    /// saved preferences leave them.
    using Switches = EditorPreferences::Switches;

    /// Applies the preferences saved for `pluginType` to `layouts` and
    /// `switches`; anything unsaved or unreadable keeps its value.
    static void readGuiPreferences(std::int32_t pluginType, std::map<int, GuiLayoutDefaults>& layouts,
                                   Switches& switches);

private:
    void registerConfigurationParameters(std::map<int, GuiLayoutDefaults> layouts, std::int32_t pluginType);
};

} // namespace JOX
