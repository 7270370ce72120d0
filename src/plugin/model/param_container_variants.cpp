// The containers a plug-in build publishes: the connection and configuration
// parameter containers (the prototype), the constant container and the
// factory that copies the prototype.
#include <plugin_model/config_param_container.h>
#include <plugin_model/connection_param_container.h>
#include <plugin_model/constant_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/preset_copy_paste_parameters.h>

#include "gui_preference_keys_p.h"
#include "numeric_p.h"

#include <core/file/config_reader.h>
#include <core/logger/log.h>

namespace JOX {

namespace {

enum Flags : unsigned {
    Global = 1u << 0,              // one value across banks and configurations
    IgnoreOnPreset = 1u << 1,      // left alone by preset loads
    DefaultOnPreset = 1u << 2,     // reset to its default by preset loads
    HostReadOnly = 1u << 3,        // offered to the host read-only
    VirtualChannelOnly = 1u << 4,  // only with the virtual-channel argument
    MetersOnly = 1u << 5,          // only with the meters argument
};

struct ConnectionRow {
    std::uint32_t id;
    const char* name;
    const char* units;
    double max;
    double defaultValue;
    double remoteMin;
    double remoteMax;
    std::uint16_t remoteDefault;
    double remoteStep;
    bool persistent;
    unsigned flags;
};

// Identifier parameters carry 10000000 and 65530 as their remote range, in
// that order.
constexpr ConnectionRow connectionRows[] = {
    {ParamIds::PluginId, "PluginId", "ID", 10000000, 65530, 10000000, 65530, 0, 1, false, Global},
    {ParamIds::ConnectionId, "ConnectionId", "ID", 10000000, 65530, 10000000, 65530, 0, 1, true, Global | HostReadOnly},
    {ParamIds::ConnectionSlot, "ConnectionSlot", "ID", 255, 255, 255, 255, 255, 1, true, Global},
    {ParamIds::ConnectionStatus, "ConnectionStatus", "State", 5, 5, 0, 5, 5, 1, false, Global | IgnoreOnPreset},
    {ParamIds::ConnectionIndex, "ConnectionIndex", "ID GUI", 10000000, 65530, 10000000, 65530, 0, 1, false,
     Global | IgnoreOnPreset},
    {ParamIds::ConnectionToggle, "ConnectionToogle", "State", 1, 0, 0, 1, 0, 0, false, Global | IgnoreOnPreset},
    {ParamIds::PluginIdStereo, "PluginIdStereo", "ID", 10000000, 65530, 10000000, 65530, 1, 0, true, Global},
    {ParamIds::ConnectionIdStereo, "ConnectionIdStereo", "ID", 10000000, 65530, 10000000, 65530, 0, 1, true, Global},
    {ParamIds::ConnectionSlotStereo, "ConnectionSlotStereo", "ID", 255, 255, 255, 255, 255, 1, true, Global},
    {ParamIds::ConnectionStatusStereo, "ConnectionStatusStereo", "State", 5, 5, 0, 5, 5, 1, false,
     Global | IgnoreOnPreset},
    {ParamIds::ConnectionIndexStereo, "ConnectionIndexStereo", "ID GUI", 10000000, 65530, 10000000, 65530, 0, 1,
     false, Global | IgnoreOnPreset},
    {ParamIds::ConnectionToggleStereo, "ConnectionToogleStereo", "State", 1, 0, 0, 1, 0, 0, false,
     Global | IgnoreOnPreset},
    {ParamIds::ConnectionOnStartUp, "ConnectionOnStartUp", "State", 1, 1, 0, 1, 1, 1, true, Global},
    {ParamIds::ConnectionOnStartUpStereo, "ConnectionOnStartUpStereo", "State", 1, 1, 0, 1, 1, 1, true, Global},
    {ParamIds::StartUpOngoing, "StartUpOngoing", "State", 1, 0, 0, 1, 0, 1, false, Global | DefaultOnPreset},
    {ParamIds::ConnectionVirtualId, "ConnectionVirtualId", "ID", 250, 250, 0, 250, 250, 1, true,
     Global | VirtualChannelOnly},
    {ParamIds::ConnectionTipNC, "ConnectionTipNC", "State", 1, 0, 0, 1, 0, 1, false,
     Global | IgnoreOnPreset | DefaultOnPreset},
    {ParamIds::ConnectionTipAC, "ConnectionTipAC", "State", 1, 0, 0, 1, 0, 1, false,
     Global | IgnoreOnPreset | DefaultOnPreset},
    {ParamIds::ConnectionTip, "ConnectionTip", "State", 1, 1, 0, 1, 1, 1, true, Global},
    {ParamIds::TipRLinks, "tipRLinks", "State", 1, 0, 0, 1, 0, 1, false, Global | IgnoreOnPreset | DefaultOnPreset},
    {ParamIds::MetersIn, "Meters IN", "on/off", 1, 1, 0, 1, 1, 1, true, Global | MetersOnly},
    {ParamIds::MetersOut, "Meters Out", "on/off", 1, 1, 0, 1, 1, 1, true, Global | MetersOnly},
    {ParamIds::CExtClientMode, "CExtClinetMode", "State", 1, 0, 0, 1, 1, 1, false, Global | MetersOnly},
};

DefaultParameterConfig numberParameter(std::uint32_t id, const char* name, const char* units, double max,
                                       double defaultValue, double step, int precision, double remoteMax,
                                       std::uint16_t remoteDefault, double remoteStep, bool persistent,
                                       bool automatable = false, std::int32_t kind = 0)
{
    return DefaultParameterConfig(kind, name, units, automatable, static_cast<std::int32_t>(id), 0, max,
                                  defaultValue, step, precision, 0, remoteMax, remoteDefault, remoteStep, persistent);
}

std::uint16_t remoteDefaultOf(double value)
{
    return detail::low16(detail::truncToInt32(value));
}

} // namespace

// Connection parameters ------------------------------------------------------------

ConnectionParamContainer::ConnectionParamContainer(bool virtualChannel, bool /*reserved*/, bool meters)
{
    registerConnectionParameters(virtualChannel, meters);
}

ConnectionParamContainer::ConnectionParamContainer(bool virtualChannel, bool /*reserved*/, bool meters,
                                                   std::uint32_t bankCount)
    : ParamContainer(bankCount)
{
    registerConnectionParameters(virtualChannel, meters);
}

ConnectionParamContainer::~ConnectionParamContainer() = default;

void ConnectionParamContainer::registerConnectionParameters(bool virtualChannel, bool meters)
{
    for (const auto& row : connectionRows) {
        if ((row.flags & VirtualChannelOnly) && !virtualChannel)
            continue;
        if ((row.flags & MetersOnly) && !meters)
            continue;
        DefaultParameterConfig d(0, row.name, row.units, false, static_cast<std::int32_t>(row.id), 0, row.max,
                                 row.defaultValue, 1, 0, row.remoteMin, row.remoteMax, row.remoteDefault,
                                 row.remoteStep, row.persistent);
        d.setGlobal((row.flags & Global) != 0);
        d.setIgnoreOnPresetChange((row.flags & IgnoreOnPreset) != 0);
        d.setDefaultOnPresetChange((row.flags & DefaultOnPreset) != 0);
        d.setHostReadOnly((row.flags & HostReadOnly) != 0);
        (void)setParameterConfig(row.id, std::move(d));
    }
}

// Configuration and command parameters ------------------------------------------------

void ConfigParamContainer::readGuiPreferences(std::int32_t pluginType, std::map<int, GuiLayoutDefaults>& layouts,
                                              Switches& switches)
{
    auto* reader = ConfigReader::getInstance();
    const std::string prefix = detail::guiPreferencePrefix(pluginType);
    const auto read = [&](std::size_t key) {
        return reader->getInt(prefix + detail::guiPreferenceKeys[key].suffix, true, ConfigSource::Gui);
    };
    // A size counts only when both of its values were saved.
    const auto readPair = [&](std::size_t first, double& width, double& height) {
        const int x = read(first);
        const int y = read(first + 1);
        if (x != 0 && y != 0) {
            width = x;
            height = y;
        }
    };
    // The keys hold x, y, x-mono and y-mono of the standard layout, then the
    // same of the classic one.
    for (const auto& [layoutKey, firstKey] : {std::pair<int, std::size_t>{StandardLayout, 0}, {ClassicLayout, 4}}) {
        GuiLayoutDefaults& layout = layouts[layoutKey];
        readPair(firstKey, layout.width, layout.height);
        readPair(firstKey + 2, layout.widthMono, layout.heightMono);
    }
    if (const int scale = read(detail::GuiScaleKey); scale != 0)
        layouts[StandardLayout].scale = scale / 100.0;
    if (const int v = read(detail::DrawPlotKey); v != 0)
        switches.drawPlot = v == 1 ? 1 : 0;
    if (const int v = read(detail::DrawPlotMonoKey); v != 0)
        switches.drawPlotMono = v == 1 ? 1 : 0;
    if (const int v = read(detail::DrawEqPlotKey); v != 0)
        switches.drawEqPlot = v > 0 ? 1 : 0;
    if (const int v = read(detail::UiModeKey); v != 0)
        switches.uiMode = v == 1 ? 1 : 0;
}

ConfigParamContainer::ConfigParamContainer(bool virtualChannel, bool reserved, bool meters,
                                           std::uint8_t /*configurationCount*/,
                                           std::map<int, GuiLayoutDefaults> layouts, std::int32_t pluginType)
    : ConnectionParamContainer(virtualChannel, reserved, meters)
{
    JOX_LOG(LogLevel::Info, "SNAPSHOTS: " << getBankCount());
    registerConfigurationParameters(std::move(layouts), pluginType);
}

ConfigParamContainer::~ConfigParamContainer() = default;

void ConfigParamContainer::registerConfigurationParameters(std::map<int, GuiLayoutDefaults> layouts,
                                                           std::int32_t pluginType)
{
    Switches switches;
    const GuiLayoutDefaults standard = layouts[StandardLayout];
    const GuiLayoutDefaults classic = layouts[ClassicLayout];
    setGuiDefaults({standard.width, standard.height, standard.widthMono, standard.heightMono, classic.width,
                    classic.height, classic.widthMono, classic.heightMono, standard.scale, switches.drawPlot,
                    switches.drawPlotMono, switches.drawEqPlot, switches.uiMode});
    readGuiPreferences(pluginType, layouts, switches);
    const GuiLayoutDefaults& l0 = layouts[StandardLayout];
    const GuiLayoutDefaults& l1 = layouts[ClassicLayout];

    const std::uint32_t banks = getBankCount();
    std::vector<DefaultParameterConfig> rows;
    rows.reserve(29);

    DefaultParameterConfig bank = numberParameter(ParamIds::ConfigBank, "Config Bank", "Id", banks - 1.0, 0, 1, 0,
                                                  banks - 1.0, 0, 0, true, true, 1);
    std::list<std::string> bankNames;
    for (std::uint32_t i = 1; i <= banks; ++i)
        bankNames.push_back(std::to_string(i));
    bank.setValueNames(std::move(bankNames));
    bank.setHostReadOnly(true);
    rows.push_back(std::move(bank));
    rows.push_back(numberParameter(ParamIds::ConfigBankNext, "configBankNextRight", "State", 1, 0, 1, 0, 1, 0, 0, false));
    rows.push_back(numberParameter(ParamIds::ConfigBankPrevious, "configBankNextLeft", "State", 1, 0, 1, 0, 1, 0, 0, false));
    DefaultParameterConfig config = numberParameter(ParamIds::Config, "Config", "State", 2, 0, 1, 0, 2, 0, 0, true,
                                                    false, 1);
    config.setValueNames({"1", "2", "3"});
    config.setHostReadOnly(false);
    config.setHostParameter(false);
    config.setStepCount(1);
    rows.push_back(std::move(config));
    const std::pair<std::uint32_t, const char*> commands[] = {
        {ParamIds::Undo, "undo"},           {ParamIds::Redo, "redo"},
        {ParamIds::PresetNext, "presetNextRight"}, {ParamIds::PresetPrevious, "presetNextLeft"},
        {ParamIds::PresetSelect, "presetSelect"}, {ParamIds::PresetInfo, "presetInfo"},
        {ParamIds::PresetSave, "presetSave"}, {ParamIds::PresetSaveAs, "presetSaveAs"}};
    for (const auto& [id, name] : commands)
        rows.push_back(numberParameter(id, name, "State", 1, 0, 1, 0, 1, 0, 0, false));
    rows.push_back(numberParameter(ParamIds::ChannelSelect, "channelSelect", "Trigger", 1, 0, 1, 0, 1, 0, 0, false));
    rows.push_back(numberParameter(ParamIds::ChannelName, "channelName", "Name", 1, 0, 1, 0, 1, 0, 0, false));
    DefaultParameterConfig menu = numberParameter(ParamIds::Menu, "menu", "menu", 26, 0, 1, 0, 26, 0, 0, false);
    menu.setIgnoreOnPresetChange(true);
    rows.push_back(std::move(menu));
    rows.push_back(numberParameter(ParamIds::GuiX, "GUI-X", "px", 40000, l0.width, 1, 0, 100, 1, 1, true));
    rows.push_back(numberParameter(ParamIds::GuiY, "GUI-Y", "px", 40000, l0.height, 1, 0, 40000,
                                   remoteDefaultOf(l0.height), 1, true));
    rows.push_back(numberParameter(ParamIds::GuiScale, "Plug-in GUI Scale", "ID", 100, l0.scale, 0.1, 2, 100,
                                   remoteDefaultOf(l0.scale), 1, true));
    rows.push_back(numberParameter(ParamIds::GuiXMono, "GUI-X Mono", "px", 40000, l0.widthMono, 1, 0, 100, 1, 1, true));
    rows.push_back(numberParameter(ParamIds::GuiYMono, "GUI-Y Mono", "px", 40000, l0.heightMono, 1, 0, 40000,
                                   remoteDefaultOf(l0.heightMono), 1, true));
    rows.push_back(numberParameter(ParamIds::DrawPlot, "DrawPlot", "State", 1, switches.drawPlot, 1, 0, 1,
                                   remoteDefaultOf(switches.drawPlot), 1, true));
    rows.push_back(numberParameter(ParamIds::DrawPlotMono, "DrawPlotMono", "State", 1, switches.drawPlotMono, 1, 0,
                                   1, remoteDefaultOf(switches.drawPlotMono), 1, true));
    rows.push_back(numberParameter(ParamIds::DrawEqPlot, "DrawEQPlot", "State", 1, switches.drawEqPlot, 0.5, 1, 1,
                                   remoteDefaultOf(switches.drawEqPlot), 0.5, true));
    rows.push_back(numberParameter(ParamIds::PluginType, "Plugin type", "State", 20, pluginType, 1, 0, 20, 0, 1, true));
    rows.push_back(numberParameter(ParamIds::UiMode, "UIMode", "State", 1, switches.uiMode, 1, 0, 1,
                                   remoteDefaultOf(switches.uiMode), 1, true));
    rows.push_back(numberParameter(ParamIds::GuiXClassic, "GUI-XClassic", "px", 40000, l1.width, 1, 0, 100, 1, 1, true));
    rows.push_back(numberParameter(ParamIds::GuiYClassic, "GUI-YClassic", "px", 40000, l1.height, 1, 0, 40000, 1, 1, true));
    rows.push_back(numberParameter(ParamIds::GuiXMonoClassic, "GUI-XClassic Mono", "px", 40000, l1.widthMono, 1, 0,
                                   100, 1, 1, true));
    rows.push_back(numberParameter(ParamIds::GuiYMonoClassic, "GUI-YClassic Mono", "px", 40000, l1.heightMono, 1, 0,
                                   40000, 1, 1, true));
    for (auto& row : rows) {
        row.setGlobal(true);
        const auto id = static_cast<std::uint32_t>(row.getId());
        (void)setParameterConfig(id, std::move(row));
    }
}

// Constant container ----------------------------------------------------------------

ConstantParamContainer::ConstantParamContainer() = default;

ConstantParamContainer::ConstantParamContainer(std::uint32_t bankCount)
    : ParamContainer(bankCount)
{
}

double ConstantParamContainer::getParameterValue(std::uint32_t) const
{
    return 0.0;
}

void ConstantParamContainer::setParameterValue(std::uint32_t, double) {}

std::unique_ptr<IParamContainer> ConstantParamContainer::clone() const
{
    return std::make_unique<ConstantParamContainer>(*this);
}

// Factory and the preset copy/paste commands -------------------------------------------

ParamContainerFactory::ParamContainerFactory(std::unique_ptr<ParamContainer> prototype)
    : CopyFactory<IParamContainer, ParamContainer>(std::move(prototype))
{
}

void addPresetCopyPasteParameters(IParamContainer& container)
{
    for (const auto& [id, name] : {std::pair<std::uint32_t, const char*>{ParamIds::CopyPreset, "Copy preset"},
                                   {ParamIds::PastePreset, "Paste preset"}}) {
        DefaultParameterConfig d(0, name, "", false, static_cast<std::int32_t>(id), 0, 1, 0, 1, 0, 0, 1, 0, 0, false);
        d.setGlobal(true);
        (void)container.setParameterConfig(id, std::move(d));
    }
}

} // namespace JOX
