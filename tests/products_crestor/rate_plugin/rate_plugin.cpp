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

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <cstring>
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

PClassInfo2 classInfo(const char* cid, const char* category, uint32 flags, const char* subCategories)
{
    PClassInfo2 info{};
    const auto bytes = JOX::Vst::fuidFromString(cid);
    std::memcpy(info.cid, bytes.data(), sizeof info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    StringConvert::copyFixed(category, info.category, sizeof(info.category));
    StringConvert::copyFixed(ids::kName, info.name, sizeof(info.name));
    info.classFlags = flags;
    StringConvert::copyFixed(subCategories, info.subCategories, sizeof(info.subCategories));
    StringConvert::copyFixed("1.0.0", info.version, sizeof(info.version));
    StringConvert::copyFixed("VST 3.8.0", info.sdkVersion, sizeof(info.sdkVersion));
    return info;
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
    PFactoryInfo info{};
    StringConvert::copyFixed("Lorvenix", info.vendor, sizeof(info.vendor));
    StringConvert::copyFixed("https://lorvenix.example", info.url, sizeof(info.url));
    StringConvert::copyFixed("mailto:support@lorvenix.example", info.email, sizeof(info.email));
    info.flags = PFactoryInfo::kUnicode;
    auto* factory = new CPluginFactory(info);
    factory->registerClass(classInfo(ids::kProcessorClassId, kVstAudioEffectClass, 1, "Fx"), createProcessor);
    factory->registerClass(classInfo(ids::kControllerClassId, kVstComponentControllerClass, 0, ""),
                           createController);
    return factory;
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
