#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/plugin_init.h>

#include <core/logger/log.h>
#include <core/logger/log_sinks.h>
#include <core/logger/logger_jox.h>

#include <frame_view/app_view.h>

#include <plugin_controller/default_plugin_menu.h>
#include <plugin_editor/own_host.h>
#include <plugin_editor/window_platform.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_link/preset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/constant_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/plugin_generic_param_config.h>
#include <plugin_model/preset_copy_paste_parameters.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace JOX {

namespace {

bool pluginInitialized = false;

std::function<void(IParamContainer&)>& tableDeclaration()
{
    static std::function<void(IParamContainer&)> declare;
    return declare;
}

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

void registerBeans(std::unique_ptr<ConfigParamContainer> prototype, std::unique_ptr<ConstantParamContainer> constants)
{
    AppContext& beans = AppContext::get();
    beans.registerBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer,
                                                  std::make_unique<ParamContainerFactory>(std::move(prototype)));
    beans.registerBean<IParamContainer>(BeanKeys::ConstantParamContainer, std::move(constants));
    auto generic = std::make_unique<PluginGenericParamConfig>();
    generic->setForwardMetersToHost();
    beans.registerBean<IPluginGenericParamConfig>(BeanKeys::GenericParams, std::move(generic));
    beans.registerBean<IFactory<IConnectPluginMaster>>(
        BeanKeys::PluginMaster, std::make_unique<ConnectPluginMasterFactory>(std::uint8_t(ProductHardwareType)));
    beans.registerBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant,
                                                        std::make_unique<ConnectPluginServantFactory>());
    beans.registerBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder, std::make_unique<PresetHolderFactory>());
}

} // namespace

void initPlugin()
{
    if (pluginInitialized)
        return;
    try {
        JOXInitializer::init();
        startWindowPlatform();
        if (IConnectionManagerExt* connections = VexoContextExt::getConnectionManagerExt()) {
            (void)connections->setup(0, 0, nullptr, 0);
            // The runtime finds no unit until it is connected; its connect
            // deadline keeps this short when no local service answers.
            if (!connections->start())
                JOX_LOG(LogLevel::Warning, "The unit runtime did not connect: no units for now.");
        }
        LoggerJOX::getInstance()->open(appendOwnHostSuffix(ProductName));
        JOX_LOG(LogLevel::Info, "Initializing: " << ProductName);

        DefaultPluginMenu::getInstance()->initialize(menuItems());

        const std::uint32_t banks = ParamContainerFactory::configuredBankCount();
        auto prototype = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, guiSizeTable(),
                                                                RegisteredLayout, banks);
        auto constants = std::make_unique<ConstantParamContainer>(banks);
        addPresetCopyPasteParameters(*prototype);
        prototype->setUnitName(ProductName);
        const auto& declare = tableDeclaration();
        if (declare)
            declare(*prototype);
        else
            declareProductTable(*prototype);
        // Product rows first, in declaration order; registration closes.
        prototype->sortParameters(false);

        registerBeans(std::move(prototype), std::move(constants));
        JOX_LOG(LogLevel::Error, "Module " << ProductName << " INITIALIZED");
        pluginInitialized = true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void deinitPlugin()
{
    if (!pluginInitialized)
        return;
    try {
        if (IConnectionManager* connections = VexoContext::getConnectionManager())
            connections->release();
        AppContext::get().clear();
        AppView::unregisterSlintPlatform();
        JOX_LOG(LogLevel::Info, "Module " << ProductName << " UNLOADED");
        // Last: the host keeps the process, so the log files must not stay
        // open; the next initPlugin opens them again.
        removeAllLogSinks();
        pluginInitialized = false;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception bad alloc: " << e.what());
    }
}

bool isPluginInitialized()
{
    return pluginInitialized;
}

std::string pluginLogNameFor(const std::string& programPath)
{
    const std::string host = ownHostNameOf(programPath);
    return host.empty() ? std::string(ProductName) : std::string(ProductName) + "_" + host;
}

void PluginInitHooks::setTableDeclaration(std::function<void(IParamContainer&)> declare)
{
    tableDeclaration() = std::move(declare);
}

} // namespace JOX
