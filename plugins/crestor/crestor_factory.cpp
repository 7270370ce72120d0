// The vtCrestor plug-in factory and module hooks, shared by both builds:
// the factory lists the processor and the controller (stereo single), the
// module's first entry starts the product library and its last exit ends it.
#include <products_crestor/crestor_classes.h>
#include <products_crestor/plugin_init.h>
#include <products_crestor/slint_initializer.h>

#include <plugin_vst3/vst3_classes.h>

#include <core/version_keeper.h>

#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>

#include <string>

namespace {

using namespace Steinberg;

FUnknown* createProcessor(void*)
{
    return JOX::Vst::createProcessor(JOX::RegisteredPluginType, JOX::getControllerClassId());
}

FUnknown* createController(void*)
{
    return JOX::Vst::createController(JOX::RegisteredPluginType, &JOX::SlintInitializer::getVSTGUI);
}

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    const std::string version = JOX::VersionKeeper::getVersionText();
    const std::string processorClass = JOX::getProcessorClassId();
    const std::string controllerClass = JOX::getControllerClassId();
    const std::string category = JOX::getPluginCategory();
    return makeEffectFactory({.vendor = "Lorvenix",
                              .url = VEXO_CRESTOR_VENDOR_URL,
                              .email = VEXO_CRESTOR_VENDOR_EMAIL,
                              .name = JOX::ProductName,
                              .version = version.c_str(),
                              .subCategories = category.c_str(),
                              .processorClassId = processorClass.c_str(),
                              .createProcessor = createProcessor,
                              .controllerClassId = controllerClass.c_str(),
                              .createController = createController});
}

bool initModule()
{
    JOX::initPlugin();
    return true;
}

bool deinitModule()
{
    JOX::deinitPlugin();
    return true;
}

} // namespace Steinberg::Module
