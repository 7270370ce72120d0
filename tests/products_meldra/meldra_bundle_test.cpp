// The product's plug-in files as hosts load them: the factory and its two
// class records, the exports, and when the library starts and ends as VST3
// modules and VST2 instances come and go in one process.
#include "meldra_bundle_fixtures.h"

#include <products_meldra/meldra_classes.h>

#include <os/shared_library.h>

#include <test_support/log_capture.h>

#include <vst2/aeffect.h>

#include <vst3/icomponent.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using namespace Steinberg;
using vexo::test::vst3::Vst3Module;
namespace meldra = vexo::test::meldra;

// The parameter is the path of a bundle. Every test of this suite runs once for each build listed
// in the instantiation below, so an expectation here has to hold for the VST3-only build and for
// the one that also carries VST2.
class MeldraFactory : public testing::TestWithParam<std::string> {};

TEST_P(MeldraFactory, ListsOnlyTheMultichannelProcessorAndController)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    PFactoryInfo info{};
    ASSERT_EQ(module.factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Lorvenix");
    EXPECT_NE(std::string(info.url).find("lorvenix.example"), std::string::npos) << info.url;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u) << info.email;
    EXPECT_NE(std::string(info.email).find("lorvenix.example"), std::string::npos) << info.email;
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(module.factory()->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
    // queryInterface hands over a reference. The holder gives it back even when a fatal check
    // leaves the test early, and since it is declared after the module, it does so before the
    // module is destroyed.
    std::unique_ptr<IPluginFactory2, void (*)(IPluginFactory2*)> held(factory2, [](IPluginFactory2* f) { f->release(); });
    ASSERT_EQ(factory2->countClasses(), 2);
    // In the order of the factory's indexes: the processor is class 0 and the controller class 1.
    // Class ids are compared in their text form of 32 hexadecimal digits.
    const struct {
        const char* category;
        const char* cid;
        uint32 flags;
        const char* subCategories;
    } expected[] = {
        {"Audio Module Class", "9FD5E7C5A9884F0B84842E3434599209", 1, "Fx"},
        {"Component Controller Class", "FAB9EA5E887F4A41B814E403DBEC6DD8", 0, ""},
    };
    for (int32 i = 0; i < 2; ++i) {
        PClassInfo2 c{};
        ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
        const auto& e = expected[i];
        EXPECT_STREQ(c.category, e.category);
        EXPECT_EQ(FUID(c.cid).toString(), e.cid);
        EXPECT_STREQ(c.name, "vtMeldra_16");
        EXPECT_EQ(c.classFlags, e.flags);
        EXPECT_STREQ(c.subCategories, e.subCategories);
        // The class record's own vendor is empty, which leaves the vendor of the factory info in
        // force.
        EXPECT_STREQ(c.vendor, "");
        EXPECT_STREQ(c.version, "19.0.5973");
        EXPECT_STREQ(c.sdkVersion, "VST 3.8.0");
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
    }
}

TEST_P(MeldraFactory, OtherLayoutsAreNotRegistered)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    // These layouts have well-formed class ids of their own, so fromString succeeds and the
    // refusal comes from the factory. The pointer starts as null and has to stay null.
    for (const int layout : {0, 1, 2}) {
        FUID cid;
        ASSERT_TRUE(cid.fromString(JOX::classIdsOf(layout).processor.c_str()));
        void* obj = nullptr;
        EXPECT_NE(module.factory()->createInstance(cid.data(), Vst::IComponent::iid, &obj), kResultOk) << layout;
        EXPECT_EQ(obj, nullptr) << layout;
    }
}

// Follows the reference count through addRef's return value. If it is n after the first call,
// addRef gives n + 1, the release returns to n, the second call makes it n + 1, and the next
// addRef gives n + 2, which is before + 1. The three releases at the end leave n - 1, the count
// from before the test, so the module's own use of the factory is not disturbed.
TEST_P(MeldraFactory, IsOnePerProcessWithOneMoreReferencePerCall)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    using GetFactory = IPluginFactory*();
    auto* get = reinterpret_cast<GetFactory*>(module.symbol("GetPluginFactory"));
    ASSERT_NE(get, nullptr);
    IPluginFactory* first = get();
    const uint32 before = first->addRef();
    first->release();
    IPluginFactory* second = get();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->addRef(), before + 1);
    first->release();
    first->release();
    second->release();
}

TEST_P(MeldraFactory, ProcessorNamesTheControllerClassOfTheFactory)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    FUID cid;
    ASSERT_TRUE(cid.fromString(JOX::getProcessorClassId().c_str()));
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->createInstance(cid.data(), Vst::IComponent::iid, &obj), kResultOk);
    // This cast from void is valid only because createInstance was asked for the IComponent
    // interface.
    auto* component = static_cast<Vst::IComponent*>(obj);
    TUID controller{};
    EXPECT_EQ(component->getControllerClassId(controller), kResultTrue);
    // The same id as the second class record in the listing test, so a host that asks the
    // processor for its controller finds that class in the same factory.
    EXPECT_EQ(FUID(controller).toString(), "FAB9EA5E887F4A41B814E403DBEC6DD8");
    // Gives back the reference that createInstance returned, while the module is still loaded.
    component->release();
}

// The test names follow the position in the value list, so a new or reordered build needs the name
// function changed with it.
INSTANTIATE_TEST_SUITE_P(Builds, MeldraFactory, testing::Values(meldra::kMeldraVst3Bundle, meldra::kMeldraVst2Bundle),
                         [](const auto& info) { return info.index == 0 ? "Vst3Only" : "Vst3AndVst2"; });

TEST(MeldraExports, OnlyTheEntryPointsAndTheVst2EntryInItsBuild)
{
    auto only = vexo::os::SharedLibrary::open(vexo::test::vst3::bundleBinaryPath(meldra::kMeldraVst3Bundle));
    // Opens the separate VST2 file, not the binary inside the bundle, so the copy that VST2 hosts
    // load is the one checked.
    auto both = vexo::os::SharedLibrary::open(meldra::kMeldraVst2File);
    ASSERT_TRUE(only.loaded()) << only.error();
    ASSERT_TRUE(both.loaded()) << both.error();
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"}) {
        EXPECT_NE(only.symbol(name), nullptr) << name;
        EXPECT_NE(both.symbol(name), nullptr) << name;
    }
    EXPECT_EQ(only.symbol("VSTPluginMain"), nullptr);
    EXPECT_NE(both.symbol("VSTPluginMain"), nullptr);
    // The mangled name of JOX::initPlugin(), standing in for the library's internal C++ functions,
    // which neither build may export. A new name or signature changes this string, so it has to
    // follow.
    EXPECT_EQ(both.symbol("_ZN3JOX10initPluginEv"), nullptr);
    EXPECT_EQ(only.symbol("_ZN3JOX10initPluginEv"), nullptr);
}

// --- Lifetime ---------------------------------------------------------------

class MeldraLifetime : public vexo::test::plugin_files::Vst2LibraryTest {
protected:
    // The VST2 file has the VST3 entry points as well, so this one library can serve users of both
    // formats in the tests below.
    MeldraLifetime() : Vst2LibraryTest(meldra::kMeldraVst2File) {}
};

TEST_F(MeldraLifetime, TwoEntriesNeedTwoExitsAndAThirdExitIsRefused)
{
    // Starts and ends are counted over the whole process, and other tests add to them, so each
    // test takes the current counts and checks only the difference.
    const std::size_t starts = meldra::startCount();
    const std::size_t ends = meldra::meldraEndCount();
    // Entries are counted: 1 starts the library, 2 changes nothing, the first exit goes back to 1,
    // the second reaches 0 and ends it, and the third has no entry to match.
    EXPECT_TRUE(entry(nullptr));
    EXPECT_TRUE(entry(nullptr));
    EXPECT_EQ(meldra::startCount(), starts + 1) << "the library starts once";
    EXPECT_TRUE(exit());
    EXPECT_EQ(meldra::meldraEndCount(), ends) << "ended while an entry was still open";
    EXPECT_TRUE(exit());
    EXPECT_EQ(meldra::meldraEndCount(), ends + 1);
    EXPECT_FALSE(exit());
    EXPECT_EQ(meldra::meldraEndCount(), ends + 1) << "an unmatched exit runs nothing";
    // Init, deinit, init again: a new start.
    EXPECT_TRUE(entry(nullptr));
    EXPECT_EQ(meldra::startCount(), starts + 2);
    // Balances the last entry, so the library is not left started for the tests that follow.
    EXPECT_TRUE(exit());
}

// A host version of 0 and a missing callback both yield no effect, and the refusal comes before
// the library starts, so there is no start that would need an end.
TEST_F(MeldraLifetime, AHostWithoutAVersionGetsNoEffect)
{
    const std::size_t starts = meldra::startCount();
    hostVersion = 0;
    EXPECT_EQ(main(&hostCallback), nullptr);
    EXPECT_EQ(main(nullptr), nullptr);
    EXPECT_EQ(meldra::startCount(), starts) << "nothing is initialised";
}

TEST_F(MeldraLifetime, ThreeVst2InstancesAreDestroyedOneByOne)
{
    const std::size_t starts = meldra::startCount();
    const std::size_t ends = meldra::meldraEndCount();
    vst2::AEffect* effects[3] = {open(), open(), open()};
    for (vst2::AEffect* effect : effects) {
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->uniqueID, 0x766F6C6F);
    }
    EXPECT_EQ(meldra::startCount(), starts + 1);
    // Closed out of order, the middle one first. The library ends with whichever instance is the
    // last one alive, not with the one that started it.
    close(effects[1]);
    close(effects[0]);
    EXPECT_EQ(meldra::meldraEndCount(), ends);
    close(effects[2]);
    EXPECT_EQ(meldra::meldraEndCount(), ends + 1);
}

// Sixteen channels of the same controls: VST2 hosts tell them apart only by
// their whole names, which effGetParamName's eight bytes cut ("Level C").
TEST_F(MeldraLifetime, Vst2HostsReadEveryParameterByItsWholeName)
{
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    const auto names = wholeParameterNames(effect);
    // Closed before the first check on the names, so a fatal failure there does not leave a live
    // instance behind.
    close(effect);
    // Fatal, because the expected entries index the list directly.
    ASSERT_EQ(names.size(), 171u);
    // A control's sixteen channels lie next to each other, so channel n is at the control's first
    // index plus n - 1. THD starts at 16, right after the sixteen Levels, which puts THD CH10 at
    // 16 + 9 = 25.
    const std::pair<std::size_t, const char*> expected[] = {
        {0, "Level CH1"}, {9, "Level CH10"}, {15, "Level CH16"}, {25, "THD CH10"}, {100, "Solo safe CH5"}};
    for (const auto& [index, name] : expected)
        EXPECT_EQ(names[index], name) << "index " << index;
    std::set<std::string> distinct;
    for (std::size_t index = 0; index < names.size(); ++index) {
        EXPECT_FALSE(names[index].empty()) << "index " << index << " has no name";
        // insert reports false when the name is already in the set, so the failure names the
        // second parameter of a clashing pair.
        EXPECT_TRUE(distinct.insert(names[index]).second) << "two parameters named " << names[index];
    }
}

// A host that restores an instance's own state and saves it again gets the
// same bytes, in both formats of the file: as the instance starts, and after
// the host moved every product parameter (between the steps of the stepped
// ones too).
TEST_F(MeldraLifetime, EachFormatSavesTheStateItRestoredByteForByte)
{
    expectEachFormatSavesWhatItRestored(meldra::meldraProcessorClass());
}

// VST3 modules and VST2 instances hold the library through one shared count. First the module
// leaves before the instance, then the instance before the module; both times the library ends
// only with the second to go, which makes one more end for each half.
TEST_F(MeldraLifetime, Vst2AndVst3UsersInOneProcess)
{
    const std::size_t ends = meldra::meldraEndCount();
    auto module = std::make_unique<Vst3Module>(meldra::kMeldraVst2File);
    ASSERT_TRUE(module->loaded()) << module->error();
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    module.reset();
    EXPECT_EQ(meldra::meldraEndCount(), ends) << "ended under a live VST2 instance";
    close(effect);
    EXPECT_EQ(meldra::meldraEndCount(), ends + 1);

    effect = open();
    ASSERT_NE(effect, nullptr);
    module = std::make_unique<Vst3Module>(meldra::kMeldraVst2File);
    close(effect);
    EXPECT_EQ(meldra::meldraEndCount(), ends + 1) << "ended under an entered VST3 module";
    module.reset();
    EXPECT_EQ(meldra::meldraEndCount(), ends + 2);
}

} // namespace
