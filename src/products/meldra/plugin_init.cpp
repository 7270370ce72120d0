/*
 * Supplies the product's part of the plugin start and the entry points that run it. productSteps
 * gathers names, the menu and a set of callbacks, and the one ProductPluginLibrary behind
 * library() is constructed from them. The callbacks centre on a ConfigParamContainer prototype:
 * makePrototype creates it, and others declare the parameter table, limit the host parameters and
 * read the channel stride for the linker.
 */
#include <products_meldra/meldra_binary_config_converter.h>
#include <products_meldra/meldra_classes.h>
#include <products_meldra/meldra_linking.h>
#include <products_meldra/meldra_parameter_table.h>
#include <products_meldra/plugin_init.h>
#include <products_meldra/slint_initializer.h>

#include <plugin_editor/default_slint_gui.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_startup/product_plugin_library.h>

#include <memory>
#include <stdexcept>

namespace JOX {

namespace {

// Turns a false from declare into an exception, since this step returns nothing that could report
// the failure.
void declareProductTable(IParamContainer& container)
{
    if (!MeldraParameters::declare(container))
        throw std::runtime_error("the parameter container refused a row of the product table");
}

/// Built-in editor size: the standard layout only (the classic one reads
/// as zeros).
std::map<int, GuiLayoutDefaults> guiSizeTable()
{
    // The same 1247 by 684 as the panel layout, so the two have to change together.
    return {{ConfigParamContainer::StandardLayout, {1247, 684, 1247, 684, 1.0}}};
}

std::unique_ptr<ConfigParamContainer> makePrototype(std::uint32_t banks)
{
    // The 16-channel unit pairs per virtual channel and reports meters.
    auto prototype = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{true, true}, 3, guiSizeTable(),
                                                            RegisteredPluginType, banks);
    MeldraParameters::addUnitConfigParameters(*prototype);
    prototype->setParameterChannels(MeldraParameters::ChannelCount);
    prototype->setChannelCount(MeldraParameters::ChannelCount);
    return prototype;
}

/// The converter of the unit's binary configuration and the linker of
/// linked channels, which steps by the prototype's channel stride.
void registerProductBeans(AppContext& beans, const ConfigParamContainer& prototype)
{
    // The base id of channel 1 serves as the distance between neighbouring channels, which holds
    // because the ids of channel 0 start at 0.
    const auto stride = static_cast<std::int32_t>(prototype.channelBaseId(1));
    beans.registerBean<IBinaryConfigConverter>(BeanKeys::ParamBinaryConverter,
                                               std::make_unique<RMeldraBinaryConfigConverter>());
    beans.registerBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker,
                                               std::make_unique<ParamLinkerEmbFactory>(meldraLinkerSettings(stride)));
}

ProductLibrarySteps productSteps()
{
    ProductLibrarySteps steps;
    steps.name = ProductName;
    steps.hardwareType = std::uint8_t(ProductHardwareType);
    steps.menuItems = pluginMenuItems();
    steps.beforeStart = [] { DefaultSlintGUI::setProductWindowType(MeldraWindowType); };
    steps.makePrototype = makePrototype;
    steps.unitName = ProductUnitName;
    steps.declareTable = declareProductTable;
    steps.afterTable = [](ConfigParamContainer& prototype) {
        prototype.setHostParameterLimit(MeldraParameters::HostParameterLimit);
    };
    steps.registerBeans = registerProductBeans;
    return steps;
}

ProductPluginLibrary& library()
{
    // Built by whichever entry point is called first and shared by all later calls, so it does not
    // depend on the order in which static objects are initialized.
    static ProductPluginLibrary instance(productSteps());
    return instance;
}

} // namespace

std::map<std::uint32_t, std::vector<std::uint32_t>> pluginMenuItems()
{
    // Reset to default, separator, save and clear the GUI preferences.
    return {{5, {8, 25, 9, 10}}};
}

void initPlugin()
{
    library().init();
}

void deinitPlugin()
{
    library().deinit();
}

// Asking does not run init, though a first call here does construct the library object.
bool isPluginInitialized()
{
    return library().initialized();
}

// Goes to the same instance that initPlugin starts, which productSteps has already given
// declareProductTable as its table step.
void PluginInitHooks::setTableDeclaration(std::function<void(IParamContainer&)> declare)
{
    library().setTableDeclaration(std::move(declare));
}

} // namespace JOX
