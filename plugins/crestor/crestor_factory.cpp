// The vtCrestor plug-in factory and module hooks, shared by both builds:
// the factory lists the processor and the controller (stereo single), the
// module's first entry starts the product library and its last exit ends it.
#include <products_crestor/crestor_classes.h>
#include <products_crestor/plugin_init.h>
#include <products_crestor/slint_initializer.h>

#include <plugin_vst3/vst3_classes.h>

#include <core/version_keeper.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <array>
#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

/// A class id in the byte order Linux hosts use: the bytes as the text
/// lists them, so that hosts print and store the same 32 digits on every
/// system. (Windows builds store the first three fields little-endian.)
FUID classId(const std::string& text)
{
    FUID id;
    id.fromString(text.c_str());
    return id;
}

std::array<std::uint8_t, 16> classBytes(const std::string& text)
{
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), classId(text).data(), bytes.size());
    return bytes;
}

FUnknown* createProcessor(void*)
{
    return JOX::Vst::createProcessor(JOX::RegisteredPluginType, classBytes(JOX::getControllerClassId()));
}

FUnknown* createController(void*)
{
    return JOX::Vst::createController(JOX::RegisteredPluginType, &JOX::SlintInitializer::getVSTGUI);
}

PClassInfo2 classInfo(const std::string& cid, const char* category, uint32 flags, const std::string& subCategories)
{
    PClassInfo2 info{};
    classId(cid).toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    StringConvert::copyFixed(category, info.category, sizeof(info.category));
    StringConvert::copyFixed(JOX::ProductName, info.name, sizeof(info.name));
    info.classFlags = flags;
    StringConvert::copyFixed(subCategories.c_str(), info.subCategories, sizeof(info.subCategories));
    const std::string version = JOX::VersionKeeper::getVersionText();
    StringConvert::copyFixed(version.c_str(), info.version, sizeof(info.version));
    StringConvert::copyFixed("VST 3.8.0", info.sdkVersion, sizeof(info.sdkVersion));
    return info;
}

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    PFactoryInfo info{};
    StringConvert::copyFixed("Lorvenix", info.vendor, sizeof(info.vendor));
    StringConvert::copyFixed(VEXO_CRESTOR_VENDOR_URL, info.url, sizeof(info.url));
    StringConvert::copyFixed(VEXO_CRESTOR_VENDOR_EMAIL, info.email, sizeof(info.email));
    info.flags = PFactoryInfo::kUnicode;
    auto* factory = new CPluginFactory(info);
    factory->registerClass(classInfo(JOX::getProcessorClassId(), kVstAudioEffectClass, 1 /* distributable */,
                                     JOX::getPluginCategory()),
                           createProcessor);
    factory->registerClass(classInfo(JOX::getControllerClassId(), kVstComponentControllerClass, 0, ""),
                           createController);
    return factory;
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
