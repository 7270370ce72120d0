#include <products_meldra/meldra_binary_config_converter.h>
#include <products_meldra/meldra_classes.h>
#include <products_meldra/meldra_linking.h>
#include <products_meldra/meldra_parameter_table.h>
#include <products_meldra/plugin_init.h>
#include <products_meldra/slint_initializer.h>

#include <core/logger/log.h>
#include <core/logger/log_sinks.h>
#include <core/logger/logger_jox.h>

#include <frame_view/app_view.h>

#include <plugin_controller/default_plugin_menu.h>
#include <plugin_editor/default_slint_gui.h>
#include <plugin_editor/own_host.h>
#include <plugin_editor/window_platform.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_link/preset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/constant_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/preset_copy_paste_parameters.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <exception>
#include <memory>
#include <stdexcept>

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
    if (!MeldraParameters::declare(container))
        throw std::runtime_error("the parameter container refused a row of the product table");
}

/// Built-in editor size: the standard layout only (the classic one reads
/// as zeros).
std::map<int, GuiLayoutDefaults> guiSizeTable()
{
    return {{ConfigParamContainer::StandardLayout, {1247, 684, 1247, 684, 1.0}}};
}

void startRuntime()
{
    if (IConnectionManagerExt* connections = VexoContextExt::getConnectionManagerExt()) {
        (void)connections->setup(0, 0, nullptr, 0);
        // The runtime finds no unit until it is connected; its connect
        // deadline keeps this short when no local service answers.
        if (!connections->start())
            JOX_LOG(LogLevel::Warning, "The unit runtime did not connect: no units for now.");
    }
}

std::unique_ptr<ConfigParamContainer> makePrototype()
{
    const std::uint32_t banks = ParamContainerFactory::configuredBankCount();
    // The 16-channel unit pairs per virtual channel and reports meters.
    auto prototype = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{true, true}, 3, guiSizeTable(),
                                                            RegisteredPluginType, banks);
    MeldraParameters::addUnitConfigParameters(*prototype);
    prototype->setParameterChannels(MeldraParameters::ChannelCount);
    prototype->setChannelCount(MeldraParameters::ChannelCount);
    addPresetCopyPasteParameters(*prototype);
    prototype->setUnitName(ProductUnitName);
    const auto& declare = tableDeclaration();
    if (declare)
        declare(*prototype);
    else
        declareProductTable(*prototype);
    prototype->setHostParameterLimit(MeldraParameters::HostParameterLimit);
    // Product rows first, in declaration order; registration closes.
    prototype->sortParameters(false);
    return prototype;
}

void registerBeans(std::unique_ptr<ConfigParamContainer> prototype)
{
    AppContext& beans = AppContext::get();
    const std::uint32_t banks = ParamContainerFactory::configuredBankCount();
    const auto stride = static_cast<std::int32_t>(prototype->channelBaseId(1));
    beans.registerBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer,
                                                  std::make_unique<ParamContainerFactory>(std::move(prototype)));
    beans.registerBean<IParamContainer>(BeanKeys::ConstantParamContainer,
                                        std::make_unique<ConstantParamContainer>(banks));
    beans.registerBean<IBinaryConfigConverter>(BeanKeys::ParamBinaryConverter,
                                               std::make_unique<RMeldraBinaryConfigConverter>());
    beans.registerBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker,
                                               std::make_unique<ParamLinkerEmbFactory>(meldraLinkerSettings(stride)));
    beans.registerBean<IFactory<IConnectPluginMaster>>(
        BeanKeys::PluginMaster, std::make_unique<ConnectPluginMasterFactory>(std::uint8_t(ProductHardwareType)));
    beans.registerBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant,
                                                        std::make_unique<ConnectPluginServantFactory>());
    beans.registerBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder, std::make_unique<PresetHolderFactory>());
}

} // namespace

std::map<std::uint32_t, std::vector<std::uint32_t>> pluginMenuItems()
{
    // Reset to default, separator, save and clear the GUI preferences.
    return {{5, {8, 25, 9, 10}}};
}

void initPlugin()
{
    if (pluginInitialized)
        return;
    try {
        JOXInitializer::init();
        DefaultSlintGUI::setProductWindowType(MeldraWindowType);
        startWindowPlatform();
        startRuntime();
        LoggerJOX::getInstance()->open(appendOwnHostSuffix(ProductName));
        JOX_LOG(LogLevel::Info, "Initializing: " << ProductName);
        DefaultPluginMenu::getInstance()->initialize(pluginMenuItems());
        registerBeans(makePrototype());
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

void PluginInitHooks::setTableDeclaration(std::function<void(IParamContainer&)> declare)
{
    tableDeclaration() = std::move(declare);
}

} // namespace JOX
