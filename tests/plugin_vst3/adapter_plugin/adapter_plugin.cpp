// The adapter's test plug-in: the VST3 audio processor of the format adapter
// (StereoSingle layout) whose servants answer the unit's sample rate only
// on their third question, and a plain edit controller.
// Built with VEXO_TEST_REAL_UNIT_LINK, its servants are the unit link's own,
// reaching units through the process's runtime.
#include "adapter_plugin_ids.h"

#include "../processor_fixtures.h"

#include <plugin_vst3/vst3_classes.h>

#include <test_support_vst3/test_plugin_factory.h>

#include <vst3/kit/edit_controller.h>
#include <vst3/kit/module.h>

#ifdef VEXO_TEST_REAL_UNIT_LINK
#include <plugin_link/connect_plugin_servant.h>
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace ids = vexo::test::adapter_plugin;

vexo::test::ServantScript& script()
{
    static vexo::test::ServantScript s;
    return s;
}

FUnknown* createProcessor(void*)
{
    return JOX::Vst::createProcessor(2, ids::kControllerClassId);
}

FUnknown* createController(void*)
{
    return static_cast<IEditController*>(new EditController);
}

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    return vexo::test::vst3::makeTestPluginFactory(ids::kName, "1.0.0", ids::kProcessorClassId, createProcessor,
                                                   ids::kControllerClassId, createController);
}

bool initModule()
{
#ifdef VEXO_TEST_REAL_UNIT_LINK
    vexo::test::registerProcessorBeans(script(), {.servants = false});
    JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IConnectPluginServant>>(
        JOX::BeanKeys::PluginServant, std::make_unique<JOX::ConnectPluginServantFactory>());
#else
    script().modes = {0, 0, 6};
    vexo::test::registerProcessorBeans(script());
#endif
    return true;
}

bool deinitModule()
{
    JOX::AppContext::get().clear();
    return true;
}

} // namespace Steinberg::Module
