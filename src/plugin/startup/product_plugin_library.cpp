/*
 * Starts and ends a product's plug-in library once per process. `init` brings up the platform, the
 * runtime and the log, then builds the parameter prototype and hands it to the registry, where
 * instances find their factories; `ProcessorCore::initialize` takes its servants and container
 * from there. `initialized_` guards both directions and changes only after the last step, so a
 * failed run can be repeated.
 */
#include <plugin_startup/product_plugin_library.h>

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
#include <plugin_model/preset_copy_paste_parameters.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <exception>
#include <utility>

namespace JOX {

namespace {

// A runtime that does not connect is only logged, so the library still starts without units.
// `setup` has to come before `start`.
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

} // namespace

ProductPluginLibrary::ProductPluginLibrary(ProductLibrarySteps steps) : steps_(std::move(steps)) {}

void ProductPluginLibrary::init()
{
    if (initialized_)
        return;
    try {
        JOXInitializer::init();
        if (steps_.beforeStart)
            steps_.beforeStart();
        startWindowPlatform();
        startRuntime();
        LoggerJOX::getInstance()->open(appendOwnHostSuffix(steps_.name));
        JOX_LOG(LogLevel::Info, "Initializing: " << steps_.name);
        DefaultPluginMenu::getInstance()->initialize(steps_.menuItems);
        // The prototype is complete before any bean is registered, so a row the container refuses
        // leaves the registry untouched by this run.
        registerBeans(makePrototype());
        JOX_LOG(LogLevel::Info, "Module " << steps_.name << " INITIALIZED");
        initialized_ = true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void ProductPluginLibrary::deinit()
{
    if (!initialized_)
        return;
    try {
        // The runtime is released and the registry cleared while the log still works, so their
        // messages can be written.
        if (IConnectionManager* connections = VexoContext::getConnectionManager())
            connections->release();
        AppContext::get().clear();
        AppView::unregisterSlintPlatform();
        JOX_LOG(LogLevel::Info, "Module " << steps_.name << " UNLOADED");
        // Last: the host keeps the process, so the log files must not stay
        // open; the next init opens them again.
        removeAllLogSinks();
        initialized_ = false;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception bad alloc: " << e.what());
    }
}

// Takes effect when the next `init` builds a prototype; a library already initialised keeps its
// rows until `deinit` and a new `init`.
void ProductPluginLibrary::setTableDeclaration(std::function<void(IParamContainer&)> declare)
{
    declareOverride_ = std::move(declare);
}

// The override replaces only `declareTable`; the product's other steps still run. `makePrototype`
// and, without an override, `declareTable` must be set: calling an empty `std::function` throws
// `std::bad_function_call`, which `init` logs as a failed start.
std::unique_ptr<ConfigParamContainer> ProductPluginLibrary::makePrototype() const
{
    auto prototype = steps_.makePrototype(ParamContainerFactory::configuredBankCount());
    addPresetCopyPasteParameters(*prototype);
    prototype->setUnitName(steps_.unitName);
    if (declareOverride_)
        declareOverride_(*prototype);
    else
        steps_.declareTable(*prototype);
    // Has to run before the sort, the last point at which parameters can still be added.
    if (steps_.afterTable)
        steps_.afterTable(*prototype);
    // Product rows first, in declaration order; registration closes.
    prototype->sortParameters(false);
    return prototype;
}

void ProductPluginLibrary::registerBeans(std::unique_ptr<ConfigParamContainer> prototype) const
{
    AppContext& beans = AppContext::get();
    // The product's beans come first because the next registration moves `prototype` away, and
    // dereferencing it afterwards would be a null access. The hook therefore cannot count on the
    // shared beans below being there yet.
    if (steps_.registerBeans)
        steps_.registerBeans(beans, *prototype);
    beans.registerBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer,
                                                  std::make_unique<ParamContainerFactory>(std::move(prototype)));
    // Uses the same bank count as the prototype, so both containers cover the same configuration
    // banks.
    beans.registerBean<IParamContainer>(BeanKeys::ConstantParamContainer,
                                        std::make_unique<ConstantParamContainer>(
                                            ParamContainerFactory::configuredBankCount()));
    beans.registerBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster,
                                                       std::make_unique<ConnectPluginMasterFactory>(steps_.hardwareType));
    beans.registerBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant,
                                                        std::make_unique<ConnectPluginServantFactory>());
    beans.registerBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder, std::make_unique<PresetHolderFactory>());
}

} // namespace JOX
