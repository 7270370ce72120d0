// The vtMeldra plug-in factory and module hooks, shared by both builds: the
// factory lists the Multichannel processor and controller only; the
// module's first entry starts the product library and its last exit ends it.
#include <products_meldra/meldra_classes.h>
#include <products_meldra/plugin_init.h>

#include "meldra_create.h"

#include <core/version_keeper.h>

#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>

#include <string>

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    const std::string version = JOX::VersionKeeper::getVersionText();
    const std::string processorClass = JOX::getProcessorClassId();
    const std::string controllerClass = JOX::getControllerClassId();
    const std::string category = JOX::getPluginCategory();
    return makeEffectFactory({.vendor = "Lorvenix",
                              .url = VEXO_MELDRA_VENDOR_URL,
                              .email = VEXO_MELDRA_VENDOR_EMAIL,
                              .name = JOX::RegisteredClassName,
                              .version = version.c_str(),
                              .subCategories = category.c_str(),
                              .processorClassId = processorClass.c_str(),
                              .createProcessor = JOX::MeldraFactory::createMultichannelProcessor,
                              .controllerClassId = controllerClass.c_str(),
                              .createController = JOX::MeldraFactory::createMultichannelController});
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
