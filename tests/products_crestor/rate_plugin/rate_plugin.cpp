// A product test plug-in whose unit takes the host's sample rate: the
// vtCrestor library as its factory starts it (runtime, parameter table, unit
// link, edit controller), plus a hidden unit parameter for the sample rate
// that its generic settings name, so that the processor writes the unit's
// sample-rate code through the real edit controller and unit-link master.
#include "rate_plugin_ids.h"

#include "../../plugin_vst3/processor_fixtures.h"

#include <products_crestor/crestor_classes.h>
#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/plugin_init.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_vst3/vst3_classes.h>

#include <test_support_vst3/test_plugin_factory.h>

#include <vst3/kit/module.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace ids = vexo::test::rate_plugin;

FUnknown* createProcessor(void*)
{
    return JOX::Vst::createProcessor(JOX::RegisteredPluginType, ids::kControllerClassId);
}

FUnknown* createController(void*)
{
    return JOX::Vst::createController(JOX::RegisteredPluginType);
}

/// The product's table and the unit's sample-rate code (0..6, 0: none), a
/// value the unit takes as it is: neither automatable nor kept in presets.
void declareTable(JOX::IParamContainer& container)
{
    if (!JOX::RVelmaraParameters::declare(container))
        throw std::runtime_error("the parameter container refused a row of the product table");
    const JOX::DefaultParameterConfig rate(0, "Sample Rate", "", false, ids::kSampleRateTag, 0, ids::kSampleRateCodes,
                                           0, 1, 0, 0, ids::kSampleRateCodes, 0, 1.0, false);
    if (!container.setParameterConfig(ids::kSampleRateTag, rate))
        throw std::runtime_error("the parameter container refused the sample-rate row");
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
    JOX::PluginInitHooks::setTableDeclaration(declareTable);
    JOX::initPlugin();
    if (!JOX::isPluginInitialized())
        return false;
    // No side chain; the sample rate at the row added above.
    JOX::AppContext::get().registerBean<JOX::IPluginGenericParamConfig>(
        JOX::BeanKeys::GenericParams, std::make_unique<vexo::test::TestGenericSettings>(255, ids::kSampleRateTag));
    return true;
}

bool deinitModule()
{
    JOX::deinitPlugin();
    JOX::PluginInitHooks::setTableDeclaration(nullptr);
    return true;
}

} // namespace Steinberg::Module
