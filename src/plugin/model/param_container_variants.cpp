// The containers a plug-in build publishes: the connection and configuration
// parameter containers (the prototype), the constant container and the
// factory that copies the prototype.
#include <plugin_model/config_param_container.h>
#include <plugin_model/connection_param_container.h>
#include <plugin_model/constant_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/preset_copy_paste_parameters.h>

#include "numeric_p.h"

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>

namespace JOX {

namespace {

// The bits are independent, so a row may combine several. The first four are handed on to the
// parameter description as properties, while the last two decide whether the row is registered at
// all.
enum Flags : unsigned {
    Global = 1u << 0,              // one value across banks and configurations
    IgnoreOnPreset = 1u << 1,      // left alone by preset loads
    DefaultOnPreset = 1u << 2,     // reset to its default by preset loads
    HostReadOnly = 1u << 3,        // offered to the host read-only
    VirtualChannelOnly = 1u << 4,  // only with the virtual-channel argument
    MetersOnly = 1u << 5,          // only with the meters argument
};

// One connection parameter. What a row does not carry is fixed at registration: kind 0, not
// automatable, plain minimum 0, step 1 and precision 0.
struct ConnectionRow {
    std::uint32_t id;
    const char* name;
    const char* units;
    double max;
    double defaultValue;
    double remoteMin;
    double remoteMax;
    // Sixteen bits wide, so 65535 is the largest default a row can hold; a larger constant in the
    // braces of the table would not compile.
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

/// A number parameter of the configuration table: plain range 0..max, unit
/// range 0..remoteMax.
struct NumberRow {
    // The first four members have no initializer, so a row that leaves out the name or the units
    // would pass on a null pointer. Designated initializers must follow the declaration order, so
    // moving a member here breaks the rows further down.
    std::uint32_t id;
    const char* name;
    const char* units;
    double max;
    double defaultValue = 0;
    double step = 1;
    std::int32_t precision = 0;
    double remoteMax = 0;
    std::uint16_t remoteDefault = 0;
    double remoteStep = 0;
    bool persistent = false;
    bool automatable = false;
    // Goes in as the first constructor argument. The bank and configuration selections, which
    // carry a list of value names, use 1; the other rows keep 0.
    std::int32_t kind = 0;
};

// The two literal zeros are the plain and the unit minimum, which is why a row states maxima
// alone. A row with max 1, remoteMax 1 and no other numbers becomes a parameter with range 0..1,
// default 0 and step 1 that is neither persistent nor automatable.
DefaultParameterConfig numberParameter(const NumberRow& row)
{
    return DefaultParameterConfig(row.kind, row.name, row.units, row.automatable, static_cast<std::int32_t>(row.id),
                                  0, row.max, row.defaultValue, row.step, row.precision, 0, row.remoteMax,
                                  row.remoteDefault, row.remoteStep, row.persistent);
}

// The remote default is an unsigned 16-bit integer while layouts and switches hold floating-point
// values, so a fraction cannot survive. The value passes through a 32-bit integer first, because a
// direct cast of a double outside the 16-bit range would be undefined.
std::uint16_t remoteDefaultOf(double value)
{
    return detail::low16(detail::truncToInt32(value));
}

} // namespace

// Connection parameters ------------------------------------------------------------

ConnectionParamContainer::ConnectionParamContainer(ConnectionParamOptions options, std::uint32_t bankCount)
    : ParamContainer(bankCount)
{
    // Runs while the base part is being built, so the connection parameters are in place before
    // the constructor body of ConfigParamContainer adds its own. No override from a derived class
    // can be reached from here.
    registerConnectionParameters(options);
}

ConnectionParamContainer::~ConnectionParamContainer() = default;

// Turns the table into descriptions, in table order. Of the 23 rows, 19 are unconditional; the
// virtual-channel option adds one and the meters option adds three.
void ConnectionParamContainer::registerConnectionParameters(ConnectionParamOptions options)
{
    for (const auto& row : connectionRows) {
        // A row that is filtered out is never registered, rather than being registered in a
        // disabled state, so its identifier gets no description from this loop.
        if ((row.flags & VirtualChannelOnly) && !options.virtualChannel)
            continue;
        if ((row.flags & MetersOnly) && !options.meters)
            continue;
        DefaultParameterConfig d(0, row.name, row.units, false, static_cast<std::int32_t>(row.id), 0, row.max,
                                 row.defaultValue, 1, 0, row.remoteMin, row.remoteMax, row.remoteDefault,
                                 row.remoteStep, row.persistent);
        // The comparison with zero turns the masked bit into a bool: HostReadOnly yields 8, which
        // becomes true. The four setters run for false as well, so the table decides these
        // properties and not the defaults of the description.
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
    // Both arguments are references to the caller's objects, so preferences replace the defaults
    // in place and the caller goes on with the merged result.
    EditorPreferences::read(pluginType, layouts, switches);
}

ConfigParamContainer::ConfigParamContainer(ConnectionParamOptions options, std::uint8_t /*configurationCount*/,
                                           std::map<int, GuiLayoutDefaults> layouts, std::int32_t pluginType,
                                           std::uint32_t bankCount)
    : ConnectionParamContainer(options, bankCount)
{
    // Logs the count held by the base container instead of the constructor argument, since that is
    // the number the bank rows are built from.
    JOX_LOG(LogLevel::Info, "SNAPSHOTS: " << getBankCount());
    registerConfigurationParameters(std::move(layouts), pluginType);
}

ConfigParamContainer::~ConfigParamContainer() = default;

namespace {

/// The rows of the configuration and config bank selection, the command
/// triggers and the menu.
void appendConfigurationRows(std::uint32_t banks, std::vector<DefaultParameterConfig>& rows)
{
    // Values count from zero, so the maximum is one less than the number of banks. Subtracting 1.0
    // makes this a floating-point calculation, which cannot wrap around as an unsigned subtraction
    // from zero would.
    DefaultParameterConfig bank = numberParameter({.id = ParamIds::ConfigBank, .name = "Config Bank", .units = "Id",
        .max = banks - 1.0, .remoteMax = banks - 1.0, .persistent = true, .automatable = true, .kind = 1});
    // Names count from one while values count from zero. With 4 banks the range is 0..3 and the
    // names are "1" to "4", so value 0 pairs with "1". An empty bank count leaves the list empty.
    std::list<std::string> bankNames;
    for (std::uint32_t i = 1; i <= banks; ++i)
        bankNames.push_back(std::to_string(i));
    bank.setValueNames(std::move(bankNames));
    bank.setHostReadOnly(true);
    rows.push_back(std::move(bank));
    // The two bank steps are triggers and not stored selections: they keep the row defaults, so
    // they start at 0 and are not persistent.
    rows.push_back(numberParameter({.id = ParamIds::ConfigBankNext, .name = "configBankNextRight", .units = "State",
        .max = 1, .remoteMax = 1}));
    rows.push_back(numberParameter({.id = ParamIds::ConfigBankPrevious, .name = "configBankNextLeft",
        .units = "State", .max = 1, .remoteMax = 1}));
    // Unlike the bank range, this one is fixed. The maximum of 2 and the three names below belong
    // together and have to be changed together.
    DefaultParameterConfig config = numberParameter({.id = ParamIds::Config, .name = "Config", .units = "State",
        .max = 2, .remoteMax = 2, .persistent = true, .kind = 1});
    config.setValueNames({"1", "2", "3"});
    config.setHostReadOnly(false);
    config.setHostParameter(false);
    config.setStepCount(1);
    rows.push_back(std::move(config));
    // These commands differ in identifier and name alone, so the loop gives them one common 0..1
    // shape. A new command needs an entry here and one more in the row count reserved by the
    // caller.
    const std::pair<std::uint32_t, const char*> commands[] = {
        {ParamIds::Undo, "undo"},           {ParamIds::Redo, "redo"},
        {ParamIds::PresetNext, "presetNextRight"}, {ParamIds::PresetPrevious, "presetNextLeft"},
        {ParamIds::PresetSelect, "presetSelect"}, {ParamIds::PresetInfo, "presetInfo"},
        {ParamIds::PresetSave, "presetSave"}, {ParamIds::PresetSaveAs, "presetSaveAs"}};
    for (const auto& [id, name] : commands)
        rows.push_back(numberParameter({.id = id, .name = name, .units = "State", .max = 1, .remoteMax = 1}));
    rows.push_back(numberParameter({.id = ParamIds::ChannelSelect, .name = "channelSelect", .units = "Trigger",
        .max = 1, .remoteMax = 1}));
    rows.push_back(numberParameter({.id = ParamIds::ChannelName, .name = "channelName", .units = "Name", .max = 1,
        .remoteMax = 1}));
    DefaultParameterConfig menu = numberParameter({.id = ParamIds::Menu, .name = "menu", .units = "menu", .max = 26,
        .remoteMax = 26});
    // Keeps a preset load from touching the menu value, which is not part of the sound settings a
    // row with persistence would store.
    menu.setIgnoreOnPresetChange(true);
    rows.push_back(std::move(menu));
}

/// The rows of the editor layout: window sizes of both layouts, scale,
/// plot switches, UI mode and plug-in type.
void appendLayoutRows(const GuiLayoutDefaults& l0, const GuiLayoutDefaults& l1,
                      const ConfigParamContainer::Switches& switches, std::int32_t pluginType,
                      std::vector<DefaultParameterConfig>& rows)
{
    // Here l0 is the standard layout and l1 the classic one. The defaults come from the layouts
    // after the preferences were read, so a saved window size becomes the default of the new
    // container.
    rows.push_back(numberParameter({.id = ParamIds::GuiX, .name = "GUI-X", .units = "px", .max = 40000,
        .defaultValue = l0.width, .remoteMax = 100, .remoteDefault = 1, .remoteStep = 1, .persistent = true}));
    // The height is used twice, as the floating-point plain default and as the 16-bit remote
    // default. The maximum of 40000 still fits the unsigned 16-bit type.
    rows.push_back(numberParameter({.id = ParamIds::GuiY, .name = "GUI-Y", .units = "px", .max = 40000,
        .defaultValue = l0.height, .remoteMax = 40000, .remoteDefault = remoteDefaultOf(l0.height), .remoteStep = 1,
        .persistent = true}));
    // Step 0.1 and two decimals apply to the plain value. The remote default is an integer, so the
    // fractional part of a scale is carried by the plain default alone.
    rows.push_back(numberParameter({.id = ParamIds::GuiScale, .name = "Plug-in GUI Scale", .units = "ID", .max = 100,
        .defaultValue = l0.scale, .step = 0.1, .precision = 2, .remoteMax = 100,
        .remoteDefault = remoteDefaultOf(l0.scale), .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::GuiXMono, .name = "GUI-X Mono", .units = "px", .max = 40000,
        .defaultValue = l0.widthMono, .remoteMax = 100, .remoteDefault = 1, .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::GuiYMono, .name = "GUI-Y Mono", .units = "px", .max = 40000,
        .defaultValue = l0.heightMono, .remoteMax = 40000, .remoteDefault = remoteDefaultOf(l0.heightMono),
        .remoteStep = 1, .persistent = true}));
    // Switches are floating-point members: the braces would reject a conversion from bool or an
    // integer variable to the double default.
    rows.push_back(numberParameter({.id = ParamIds::DrawPlot, .name = "DrawPlot", .units = "State", .max = 1,
        .defaultValue = switches.drawPlot, .remoteMax = 1, .remoteDefault = remoteDefaultOf(switches.drawPlot),
        .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::DrawPlotMono, .name = "DrawPlotMono", .units = "State", .max = 1,
        .defaultValue = switches.drawPlotMono, .remoteMax = 1,
        .remoteDefault = remoteDefaultOf(switches.drawPlotMono), .remoteStep = 1, .persistent = true}));
    // With step 0.5 and one decimal this switch has a middle position, 0, 0.5 or 1, where the
    // other two plot switches know just 0 and 1.
    rows.push_back(numberParameter({.id = ParamIds::DrawEqPlot, .name = "DrawEQPlot", .units = "State", .max = 1,
        .defaultValue = switches.drawEqPlot, .step = 0.5, .precision = 1, .remoteMax = 1,
        .remoteDefault = remoteDefaultOf(switches.drawEqPlot), .remoteStep = 0.5, .persistent = true}));
    // The cast is required, because braces do not allow an implicit conversion from a 32-bit
    // integer variable to double.
    rows.push_back(numberParameter({.id = ParamIds::PluginType, .name = "Plugin type", .units = "State", .max = 20,
        .defaultValue = static_cast<double>(pluginType), .remoteMax = 20, .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::UiMode, .name = "UIMode", .units = "State", .max = 1,
        .defaultValue = switches.uiMode, .remoteMax = 1, .remoteDefault = remoteDefaultOf(switches.uiMode),
        .remoteStep = 1, .persistent = true}));
    // The classic rows use a constant remote default of 1, so the layout value reaches them
    // through the plain default alone.
    rows.push_back(numberParameter({.id = ParamIds::GuiXClassic, .name = "GUI-XClassic", .units = "px", .max = 40000,
        .defaultValue = l1.width, .remoteMax = 100, .remoteDefault = 1, .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::GuiYClassic, .name = "GUI-YClassic", .units = "px", .max = 40000,
        .defaultValue = l1.height, .remoteMax = 40000, .remoteDefault = 1, .remoteStep = 1, .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::GuiXMonoClassic, .name = "GUI-XClassic Mono", .units = "px",
        .max = 40000, .defaultValue = l1.widthMono, .remoteMax = 100, .remoteDefault = 1, .remoteStep = 1,
        .persistent = true}));
    rows.push_back(numberParameter({.id = ParamIds::GuiYMonoClassic, .name = "GUI-YClassic Mono", .units = "px",
        .max = 40000, .defaultValue = l1.heightMono, .remoteMax = 40000, .remoteDefault = 1, .remoteStep = 1,
        .persistent = true}));
}

} // namespace

// Works in a fixed order: record the built-in defaults, let the preferences overwrite the working
// values, then build the rows from the result. Swapping the first two steps would record the
// user's preferences as the defaults.
void ConfigParamContainer::registerConfigurationParameters(std::map<int, GuiLayoutDefaults> layouts,
                                                           std::int32_t pluginType)
{
    Switches switches;
    // Copies, not references, so the later read cannot alter them. Indexing the map also inserts a
    // value-initialized layout when the caller supplied none, so both entries exist from here on.
    const GuiLayoutDefaults standard = layouts[StandardLayout];
    const GuiLayoutDefaults classic = layouts[ClassicLayout];
    // The values are positional: four standard sizes, four classic sizes, the standard scale, then
    // the four switches in their initial state.
    setGuiDefaults({standard.width, standard.height, standard.widthMono, standard.heightMono, classic.width,
                    classic.height, classic.widthMono, classic.heightMono, standard.scale, switches.drawPlot,
                    switches.drawPlotMono, switches.drawEqPlot, switches.uiMode});
    readGuiPreferences(pluginType, layouts, switches);

    std::vector<DefaultParameterConfig> rows;
    // Fifteen configuration rows and fourteen layout rows. The number merely avoids reallocation;
    // a different count would still work.
    rows.reserve(29);
    appendConfigurationRows(getBankCount(), rows);
    // Looks the layouts up again instead of using the copies above, because the map now holds what
    // the preferences changed.
    appendLayoutRows(layouts[StandardLayout], layouts[ClassicLayout], switches, pluginType, rows);
    for (auto& row : rows) {
        // Applied here once for the whole list, so the functions that append rows need not set it.
        row.setGlobal(true);
        // The identifier is taken out beforehand because the next call moves the row, and the
        // evaluation order of its arguments is not something to rely on.
        const auto id = static_cast<std::uint32_t>(row.getId());
        (void)setParameterConfig(id, std::move(row));
    }
}

// Constant container ----------------------------------------------------------------

ConstantParamContainer::ConstantParamContainer(std::uint32_t bankCount)
    : ParamContainer(bankCount)
{
}

// Returns zero for any identifier, registered or not, so a caller cannot tell an unknown parameter
// from a known one by its value.
double ConstantParamContainer::getParameterValue(std::uint32_t) const
{
    return 0.0;
}

// Writes are dropped without an error, which keeps the reported value constant.
void ConstantParamContainer::setParameterValue(std::uint32_t, double) {}

// Copies through the copy constructor with the concrete type, so the result is again a constant
// container. The caller owns it.
std::unique_ptr<IParamContainer> ConstantParamContainer::clone() const
{
    return std::make_unique<ConstantParamContainer>(*this);
}

// Factory and the preset copy/paste commands -------------------------------------------

ParamContainerFactory::ParamContainerFactory(std::unique_ptr<ParamContainer> prototype)
    : CopyFactory<IParamContainer, ParamContainer>(std::move(prototype))
{
    // Given to the prototype itself: its copies keep it, so every instance's
    // saved editor preferences reach the prototype of later instances.
    if (const auto& shared = sharedPrototype())
        shared->setPrototype(std::weak_ptr<IParamContainer>(shared));
}

// Reads the setting anew on each call, so a changed setting counts for the next caller, while
// containers already built keep their count.
std::uint32_t ParamContainerFactory::configuredBankCount()
{
    // A setting of -1 turns into 4294967295 in the cast below and is then handled by the same
    // bounding as any oversized count.
    const int configured =
        ConfigReader::getInstance()->getInt(ConfigKeys::CoreConfigBanks, false, ConfigSource::User);
    // Read as unsigned: a negative setting also means "too many".
    return ParamContainer::boundedBankCount(static_cast<std::uint32_t>(configured));
}

// Works through the interface on a container that already exists, so these two commands can be
// added to any implementation after its construction.
void addPresetCopyPasteParameters(IParamContainer& container)
{
    // The first element spells out the pair type so that the list type can be deduced; the second
    // can then be written with plain braces.
    for (const auto& [id, name] : {std::pair<std::uint32_t, const char*>{ParamIds::CopyPreset, "Copy preset"},
                                   {ParamIds::PastePreset, "Paste preset"}}) {
        // A trigger like the other commands: range 0..1 for plain and remote values, default 0, no
        // units, neither automatable nor persistent.
        DefaultParameterConfig d(0, name, "", false, static_cast<std::int32_t>(id), 0, 1, 0, 1, 0, 0, 1, 0, 0, false);
        d.setGlobal(true);
        (void)container.setParameterConfig(id, std::move(d));
    }
}

} // namespace JOX
