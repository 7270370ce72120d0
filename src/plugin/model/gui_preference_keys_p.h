#pragma once
// Where the editor layout preferences of a plug-in type are saved in the GUI
// configuration file: below the type's prefix, one key per layout parameter.

#include <plugin_model/editor_preferences.h>
#include <plugin_model/param_ids.h>

#include <array>
#include <cstdint>
#include <string>

namespace JOX::detail {

inline std::string guiPreferencePrefix(std::int32_t pluginType)
{
    return "plugin-specific/plugin-type=" + std::to_string(pluginType);
}

struct GuiPreferenceKey {
    std::uint32_t id;
    const char* suffix;
};

/// In the order of the saves and of the prototype updates; the first eight
/// are sizes, then the scale, then the four switches.
inline constexpr std::array<GuiPreferenceKey, EditorPreferences::Count> guiPreferenceKeys = {{
    {ParamIds::GuiX, "/x"},
    {ParamIds::GuiY, "/y"},
    {ParamIds::GuiXMono, "/x-mono"},
    {ParamIds::GuiYMono, "/y-mono"},
    {ParamIds::GuiXClassic, "/x-classic"},
    {ParamIds::GuiYClassic, "/y-classic"},
    {ParamIds::GuiXMonoClassic, "/x-mono-classic"},
    {ParamIds::GuiYMonoClassic, "/y-mono-classic"},
    {ParamIds::GuiScale, "/scaling-factor"},
    {ParamIds::DrawPlot, "/draw-plot"},
    {ParamIds::DrawPlotMono, "/draw-plot-mono"},
    {ParamIds::DrawEqPlot, "/draw-eq-plot"},
    {ParamIds::UiMode, "/ui-mode"},
}};

inline constexpr std::size_t GuiScaleKey = 8;
inline constexpr std::size_t DrawPlotKey = 9;
inline constexpr std::size_t DrawPlotMonoKey = 10;
inline constexpr std::size_t DrawEqPlotKey = 11;
inline constexpr std::size_t UiModeKey = 12;

} // namespace JOX::detail
