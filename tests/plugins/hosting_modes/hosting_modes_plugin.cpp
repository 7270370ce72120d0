// A test plug-in with one class per hosting mode: "mono", "stereo" and
// "_16" in their names, as the host's factory scan tells modes apart. Each
// is the vtCrestor library (its parameter table, unit link and edit
// controller) in that layout, so the plug-in manager's links and splits run
// on real controllers and parameter containers.
#include <products_crestor/plugin_init.h>

#include <plugin_controller/default_plugin_controller.h>
#include <plugin_vst3/vst3_classes.h>

#include <test_support_vst3/test_plugin_factory.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

namespace {

using namespace Steinberg;

struct ModeClass {
    const char* name;
    int pluginType;
    const char* processorId;
    const char* controllerId;
};

// Processor classes in this order: the scan takes the first of a mode, and
// the first of all when no mode is asked for.
const ModeClass kClasses[] = {
    {"Hosting test mono", JOX::PluginType::Mono, "6A0C1E2D3B4F45A6B7C8D9E0F1A2B301", "6A0C1E2D3B4F45A6B7C8D9E0F1A2B311"},
    {"Hosting test stereo", JOX::PluginType::Stereo, "6A0C1E2D3B4F45A6B7C8D9E0F1A2B302", "6A0C1E2D3B4F45A6B7C8D9E0F1A2B312"},
    {"Hosting test_16", JOX::PluginType::StereoSingle, "6A0C1E2D3B4F45A6B7C8D9E0F1A2B303", "6A0C1E2D3B4F45A6B7C8D9E0F1A2B313"},
};

FUnknown* createProcessor(void* context)
{
    const auto* mode = static_cast<const ModeClass*>(context);
    return JOX::Vst::createProcessor(mode->pluginType, mode->controllerId);
}

FUnknown* createController(void* context)
{
    return JOX::Vst::createController(static_cast<const ModeClass*>(context)->pluginType);
}

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    PFactoryInfo info{};
    Vst::StringConvert::copyFixed(vexo::test::vst3::kTestVendor, info.vendor, sizeof info.vendor);
    info.flags = PFactoryInfo::kUnicode;
    auto* factory = new CPluginFactory(info);
    for (const ModeClass& mode : kClasses) {
        FUID processor;
        FUID controller;
        if (!processor.fromString(mode.processorId) || !controller.fromString(mode.controllerId))
            continue;
        void* context = const_cast<ModeClass*>(&mode);
        (void)factory->registerClass(
            makeClassInfo(processor, Vst::kVstAudioEffectClass, Vst::kDistributable, mode.name, "Fx", "1.0.0"),
            createProcessor, context);
        (void)factory->registerClass(
            makeClassInfo(controller, Vst::kVstComponentControllerClass, 0, "Hosting test controller", "", "1.0.0"),
            createController, context);
    }
    return factory;
}

bool initModule()
{
    JOX::initPlugin();
    return JOX::isPluginInitialized();
}

bool deinitModule()
{
    JOX::deinitPlugin();
    return true;
}

} // namespace Steinberg::Module
