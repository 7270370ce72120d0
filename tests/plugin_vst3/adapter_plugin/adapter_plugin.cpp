// The adapter's test plug-in: the VST3 audio processor of the format adapter
// (StereoSingle layout) whose servants answer the unit's sample rate only
// on their third question, and a plain edit controller.
// Built with VEXO_TEST_REAL_UNIT_LINK, its servants are the unit link's own,
// reaching units through the process's runtime.
#include "adapter_plugin_ids.h"

#include "../processor_fixtures.h"

#include <plugin_vst3/vst3_classes.h>

#include <vst3/icomponent.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <cstring>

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

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    PFactoryInfo info{};
    StringConvert::copyFixed(ids::kVendor, info.vendor, sizeof(info.vendor));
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
