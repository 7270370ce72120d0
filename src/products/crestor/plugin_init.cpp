#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/plugin_init.h>

#include <plugin_editor/own_host.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/plugin_generic_param_config.h>
#include <plugin_startup/product_plugin_library.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace JOX {

namespace {

void declareProductTable(IParamContainer& container)
{
    if (!RVelmaraParameters::declare(container))
        throw std::runtime_error("the parameter container refused a row of the product table");
}

/// Plug-in menu items of the product: "Reset parameters to default", "Save
/// GUI Preferences", "Clear GUI Preferences"; for the mono and the
/// stereo-single layouts.
std::map<std::uint32_t, std::vector<std::uint32_t>> menuItems()
{
    const std::vector<std::uint32_t> items{8, 9, 10};
    return {{0, items}, {2, items}};
}

/// Built-in editor sizes: the standard layout and the (unused) classic one.
std::map<int, GuiLayoutDefaults> guiSizeTable()
{
    return {{ConfigParamContainer::StandardLayout, {1306, 740, 1306, 740, 1.0}},
            {ConfigParamContainer::ClassicLayout, {0, 0, 0, 0, 1.0}}};
}

/// The layout the product registers (stereo single); names the editor
/// preferences its prototype reads.
constexpr std::int32_t RegisteredLayout = 2;

ProductLibrarySteps productSteps()
{
    ProductLibrarySteps steps;
    steps.name = ProductName;
    steps.hardwareType = std::uint8_t(ProductHardwareType);
    steps.menuItems = menuItems();
    steps.makePrototype = [](std::uint32_t banks) {
        return std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, guiSizeTable(), RegisteredLayout,
                                                      banks);
    };
    steps.unitName = ProductName;
    steps.declareTable = declareProductTable;
    // The unit's meters also reach the host.
    steps.registerBeans = [](AppContext& beans, const ConfigParamContainer&) {
        auto generic = std::make_unique<PluginGenericParamConfig>();
        generic->setForwardMetersToHost();
        beans.registerBean<IPluginGenericParamConfig>(BeanKeys::GenericParams, std::move(generic));
    };
    return steps;
}

ProductPluginLibrary& library()
{
    static ProductPluginLibrary instance(productSteps());
    return instance;
}

} // namespace

void initPlugin()
{
    library().init();
}

void deinitPlugin()
{
    library().deinit();
}

bool isPluginInitialized()
{
    return library().initialized();
}

std::string pluginLogNameFor(const std::string& programPath)
{
    const std::string host = ownHostNameOf(programPath);
    return host.empty() ? std::string(ProductName) : std::string(ProductName) + "_" + host;
}

void PluginInitHooks::setTableDeclaration(std::function<void(IParamContainer&)> declare)
{
    library().setTableDeclaration(std::move(declare));
}

} // namespace JOX
