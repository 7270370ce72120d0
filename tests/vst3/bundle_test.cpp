// The test plug-in's bundle: its layout, its exports (and nothing else),
// its factory as a host reads it.
#include "pass_through_ids.h"

#include <test_support_vst3/test_host.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/string_convert.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace Steinberg;
using namespace vexo::test::vst3;
namespace ids = vexo::test::pass_through;

// A std::string, so that the tests can append to it with +.
const std::string kBundle = VEXO_TEST_PASS_THROUGH_BUNDLE;

// Only the check for a regular file touches the disk; the /x paths exercise the mapping from name
// to path. A trailing slash must not hide the bundle's name: "/x/a.vst3/" still yields a.so.
TEST(Bundle, HasTheLinuxLayout)
{
    EXPECT_EQ(bundleBinaryPath(kBundle), kBundle + "/Contents/x86_64-linux/vexo_test_pass_through.so");
    EXPECT_TRUE(std::filesystem::is_regular_file(bundleBinaryPath(kBundle)));
    EXPECT_EQ(bundleBinaryPath("/x/y.so"), "/x/y.so") << "a shared object path stays";
    EXPECT_EQ(bundleBinaryPath("/x/a.vst3/"), "/x/a.vst3/Contents/x86_64-linux/a.so");
}

// Looks names up in the loaded binary. The private ones are mangled C++ names, so when one of
// those functions is renamed or changes its parameters, its string must follow; a lookup of an
// outdated name returns null whatever the export rules are.
TEST(Bundle, ExportsOnlyTheEntryPoints)
{
    Vst3Module module(kBundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "VSTPluginMain"})
        EXPECT_NE(module.symbol(name), nullptr) << name;
    // Kit code linked into the bundle stays private to it.
    for (const char* name : {"_ZN9Steinberg7FObject6addRefEv", "_ZN9Steinberg6Module5enterEPv",
                             "_ZN9Steinberg6Module13createFactoryEv", "_ZN4vst211Vst2Wrapper8getChunkEPPv"})
        EXPECT_EQ(module.symbol(name), nullptr) << name;
}

TEST(Bundle, FactoryDescribesBothClasses)
{
    Vst3Module module(kBundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    IPluginFactory* factory = module.factory();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, ids::kVendor);
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    // Fatal on mismatch, because the class indices 0 and 1 are used below. The processor is
    // expected first.
    ASSERT_EQ(factory->countClasses(), 2);

    // The newer factory interfaces are reached by querying the first one; IPtr gives back each
    // reference at the end of the test.
    auto factory2 = IPtr<IPluginFactory2>::query(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 processor{};
    PClassInfo2 controller{};
    ASSERT_EQ(factory2->getClassInfo2(0, &processor), kResultOk);
    ASSERT_EQ(factory2->getClassInfo2(1, &controller), kResultOk);
    EXPECT_STREQ(processor.category, Vst::kVstAudioEffectClass);
    EXPECT_STREQ(controller.category, Vst::kVstComponentControllerClass);
    EXPECT_EQ(FUID(processor.cid).toString(), ids::kProcessorClassId);
    EXPECT_EQ(FUID(controller.cid).toString(), ids::kControllerClassId);
    EXPECT_EQ(processor.classFlags, 1u);
    EXPECT_STREQ(processor.subCategories, "Fx");
    EXPECT_STREQ(processor.sdkVersion, "VST 3.8.0");

    auto factory3 = IPtr<IPluginFactory3>::query(factory);
    ASSERT_TRUE(factory3);
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    // This record holds UTF-16 texts, so the name is converted to UTF-8 before it is compared.
    EXPECT_EQ(Vst::StringConvert::convert(std::u16string_view(wide.name)), ids::kName);
}

// Follows a host's path from the audio class to its controller: find the class by category, create
// the component, then ask it for the controller's id, which must match the one the factory lists.
TEST(Bundle, ProcessorNamesItsControllerClass)
{
    Vst3Module module(kBundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    const auto cid = module.classIdOf(Vst::kVstAudioEffectClass);
    ASSERT_TRUE(cid);
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->createInstance(cid->data(), Vst::IComponent::iid, &obj), kResultOk);
    // createInstance returns a pointer to the interface asked for, so the void* may be cast to
    // IComponent and to nothing else.
    auto* component = static_cast<Vst::IComponent*>(obj);
    TUID controllerCid;
    EXPECT_EQ(component->getControllerClassId(controllerCid), kResultTrue);
    EXPECT_EQ(FUID(controllerCid).toString(), ids::kControllerClassId);
    // Gives back the reference createInstance handed out; no IPtr holds it.
    component->release();
    // Starts as a non-null value, so the null found afterwards shows that the failed call cleared
    // it.
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.factory()->createInstance(cid->data(), Vst::IEditController::iid, &obj), kNoInterface)
        << "the component is not its own controller";
    EXPECT_EQ(obj, nullptr);
}

// The constructor does not throw on a missing file: the module exists but is not loaded, and its
// error text names the failing call.
TEST(Bundle, MissingBundleIsReported)
{
    Vst3Module module("/nonexistent/none.vst3");
    EXPECT_FALSE(module.loaded());
    EXPECT_NE(module.error().find("dlopen"), std::string::npos) << module.error();
}

} // namespace
