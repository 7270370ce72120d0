// The product's plug-in files as hosts load them: the factory and its class
// records, the class ids in the byte order Linux hosts use, the processor's
// controller class, and when the library starts and ends as VST3 modules and
// VST2 instances come and go in one process.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <os/shared_library.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <vst2/aeffect.h>
#include <vst2/kit/chunk.h>
#include <plugin_model/param_container.h>
#include <plugin_presets/memory_preset_manager.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <memory>
#include <set>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::Vst3Module;
namespace crestor = vexo::test::crestor;

/// How many of the product's log files the process holds open.
std::size_t productLogsOpen()
{
    std::size_t count = 0;
    // rfind searching from position 0 can match only at the start, so this is a prefix test; its
    // bool adds 1 per matching name.
    for (const std::string& name : vexo::test::LogCapture::openLogFiles())
        count += name.rfind("vtCrestor_", 0) == 0;
    return count;
}

// Turns a raw 16-byte class id into the 32-digit text in which the tests compare ids.
std::string idText(const TUID cid)
{
    return FUID(cid).toString();
}

// The parameter is the path of a bundle; each test of this suite runs once per build listed at
// INSTANTIATE_TEST_SUITE_P.
class Factory : public testing::TestWithParam<std::string> {};

TEST_P(Factory, ListsTheProcessorAndTheControllerOfTheProduct)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    PFactoryInfo info{};
    ASSERT_EQ(module.factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Lorvenix");
    EXPECT_NE(std::string(info.url).find("lorvenix.example"), std::string::npos) << info.url;
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u) << info.email;
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(module.factory()->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
    // queryInterface handed over a reference of its own. The deleter gives it back even when an
    // ASSERT below returns early, and as held is declared after module, it does so before the
    // module goes.
    std::unique_ptr<IPluginFactory2, void (*)(IPluginFactory2*)> held(factory2, [](IPluginFactory2* f) { f->release(); });
    ASSERT_EQ(factory2->countClasses(), 2);
    // Row i is compared with class i of the factory, so the order counts: the processor comes
    // first, then its controller.
    const struct {
        const char* category;
        std::string cid;
        uint32 flags;
        std::string subCategories;
    } expected[] = {
        {"Audio Module Class", JOX::getProcessorClassId(), 1, "Fx|Mastering"},
        {"Component Controller Class", JOX::getControllerClassId(), 0, ""},
    };
    for (int32 i = 0; i < 2; ++i) {
        PClassInfo2 c{};
        ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
        const auto& e = expected[i];
        EXPECT_STREQ(c.category, e.category);
        // Text order: the 32 digits name the bytes as they are stored.
        EXPECT_EQ(idText(c.cid), e.cid);
        EXPECT_STREQ(c.name, "vtCrestor");
        EXPECT_EQ(c.classFlags, e.flags);
        // One side is a std::string, so this compares the text; two plain char arrays would need
        // EXPECT_STREQ.
        EXPECT_EQ(c.subCategories, e.subCategories);
        EXPECT_STREQ(c.vendor, "");
        EXPECT_STREQ(c.version, "19.0.5973");
        EXPECT_STREQ(c.sdkVersion, "VST 3.8.0");
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
    }
}

TEST_P(Factory, IsOnePerProcessWithOneMoreReferencePerCall)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    using GetFactory = IPluginFactory*();
    auto* get = reinterpret_cast<GetFactory*>(module.symbol("GetPluginFactory"));
    ASSERT_NE(get, nullptr);
    IPluginFactory* first = get();
    // addRef returns the new count, which is the only way to read it here. If the count is 2 after
    // the first get(), before is 3 and the release makes it 2 again; the second get() makes it 3,
    // and the next addRef returns 4, which is before + 1.
    const uint32 before = first->addRef();
    first->release();
    IPluginFactory* second = get();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->addRef(), before + 1);
    // Three releases balance the probing addRef and the two get() calls, so the factory is left
    // with the count it had before the test asked for it.
    first->release();
    first->release();
    second->release();
}

TEST_P(Factory, ProcessorNamesTheControllerClassOfTheFactory)
{
    Vst3Module module(GetParam());
    ASSERT_TRUE(module.loaded()) << module.error();
    FUID cid;
    ASSERT_TRUE(cid.fromString(JOX::getProcessorClassId().c_str()));
    void* obj = nullptr;
    // The interface asked for is IComponent, which is what makes the static_cast from void* below
    // valid.
    ASSERT_EQ(module.factory()->createInstance(cid.data(), Vst::IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<Vst::IComponent*>(obj);
    TUID controller{};
    EXPECT_EQ(component->getControllerClassId(controller), kResultTrue);
    // The id is spelled out instead of taken from JOX::getControllerClassId(), so a changed id
    // fails here even when the product's own function changes along with it.
    EXPECT_EQ(idText(controller), "53BC87061CAF4F1EB8308CC89F85079F");
    component->release();
}

// The cases are named by their position in Values, so swapping the two bundles would swap the
// names as well.
INSTANTIATE_TEST_SUITE_P(Builds, Factory, testing::Values(crestor::kVst3Bundle, crestor::kVst2Bundle),
                         [](const auto& info) { return info.index == 0 ? "Vst3Only" : "Vst3AndVst2"; });

TEST(Exports, TheVst3OnlyBuildHasNoVst2Entry)
{
    // A VST3 bundle is a folder, so the path of the binary inside it is needed; the VST2 copy is
    // opened directly as a file.
    auto only = vexo::os::SharedLibrary::open(vexo::test::vst3::bundleBinaryPath(crestor::kVst3Bundle));
    auto both = vexo::os::SharedLibrary::open(crestor::kVst2File);
    ASSERT_TRUE(only.loaded()) << only.error();
    ASSERT_TRUE(both.loaded()) << both.error();
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"}) {
        EXPECT_NE(only.symbol(name), nullptr) << name;
        EXPECT_NE(both.symbol(name), nullptr) << name;
    }
    // Both directions are checked: the entry is absent from one build and present in the other, so
    // a misspelt name could not pass unnoticed.
    EXPECT_EQ(only.symbol("VSTPluginMain"), nullptr);
    EXPECT_NE(both.symbol("VSTPluginMain"), nullptr);
    // Product code stays inside: nothing of it is exported.
    EXPECT_EQ(both.symbol("_ZN3JOX10initPluginEv"), nullptr);
    EXPECT_EQ(only.symbol("_ZN3JOX10initPluginEv"), nullptr);
}

// --- Lifetime ---------------------------------------------------------------

class Lifetime : public vexo::test::plugin_files::Vst2LibraryTest {
protected:
    // Every Lifetime test uses the VST2 copy, because that one file has the entry points of both
    // formats and can therefore show how their users share one library.
    Lifetime() : Vst2LibraryTest(crestor::kVst2File) {}
};

TEST_F(Lifetime, Vst3ModulesStartTheLibraryOnceAndEndItWithTheLast)
{
    // The counts come from log lines that add up over the process, so the checks compare with the
    // values at the start of the test instead of with fixed numbers.
    const std::size_t starts = crestor::startCount();
    const std::size_t ends = crestor::endCount();
    {
        auto first = std::make_unique<Vst3Module>(crestor::kVst2File);
        ASSERT_TRUE(first->loaded()) << first->error();
        auto second = std::make_unique<Vst3Module>(crestor::kVst2File);
        ASSERT_TRUE(second->loaded()) << second->error();
        EXPECT_EQ(crestor::startCount(), starts + 1);
        // One module is still in use after this, so the end count must stay; the second module
        // goes at the closing brace, and only then may the count rise by one.
        first.reset();
        EXPECT_EQ(crestor::endCount(), ends) << "ended while a module was still entered";
    }
    EXPECT_EQ(crestor::endCount(), ends + 1);
    EXPECT_EQ(productLogsOpen(), 0u) << "the ended library keeps no log file open in the host";
    // Init, deinit, init again: a new start.
    Vst3Module again(crestor::kVst2File);
    ASSERT_TRUE(again.loaded()) << again.error();
    EXPECT_EQ(crestor::startCount(), starts + 2);
    EXPECT_EQ(productLogsOpen(), 1u) << "the new start writes its log again";
}

// Covers two refusals: a callback that is there while hostVersion is 0, and no callback at all.
// The unchanged end count shows that a refused call does not pass for the last user leaving.
TEST_F(Lifetime, AHostWithoutAVersionGetsNoEffect)
{
    const std::size_t ends = crestor::endCount();
    hostVersion = 0;
    EXPECT_EQ(main(&hostCallback), nullptr);
    EXPECT_EQ(main(nullptr), nullptr);
    EXPECT_EQ(crestor::endCount(), ends);
}

TEST_F(Lifetime, ThreeVst2InstancesEndTheLibraryOnlyWithTheLast)
{
    const std::size_t starts = crestor::startCount();
    const std::size_t ends = crestor::endCount();
    vst2::AEffect* effects[3] = {open(), open(), open()};
    for (vst2::AEffect* effect : effects) {
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->uniqueID, vst2::fourCC('v', 't', 'V', 'e'));
    }
    EXPECT_EQ(crestor::startCount(), starts + 1);
    // Closing two of three leaves one user, so the end count must not move until the third close.
    close(effects[0]);
    close(effects[1]);
    EXPECT_EQ(crestor::endCount(), ends);
    close(effects[2]);
    EXPECT_EQ(crestor::endCount(), ends + 1);
}

// Both formats count as users of the same library, whichever came first. The first half lets the
// VST3 module enter first and leave first; the second half does the same with the VST2 instance.
// Each half must end the library exactly once, giving ends + 1 and then ends + 2.
TEST_F(Lifetime, Vst2AndVst3UsersInOneProcess)
{
    const std::size_t ends = crestor::endCount();
    auto module = std::make_unique<Vst3Module>(crestor::kVst2File);
    ASSERT_TRUE(module->loaded()) << module->error();
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    module.reset();
    EXPECT_EQ(crestor::endCount(), ends) << "ended under a live VST2 instance";
    close(effect);
    EXPECT_EQ(crestor::endCount(), ends + 1);

    effect = open();
    ASSERT_NE(effect, nullptr);
    module = std::make_unique<Vst3Module>(crestor::kVst2File);
    close(effect);
    EXPECT_EQ(crestor::endCount(), ends + 1) << "ended under an entered VST3 module";
    module.reset();
    EXPECT_EQ(crestor::endCount(), ends + 2);
}

// Names that share their first seven characters ("Input H", "Saturat",
// "Output "): VST2 hosts tell them apart only by their whole names.
TEST_F(Lifetime, Vst2HostsReadEveryParameterByItsWholeName)
{
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    const auto names = wholeParameterNames(effect);
    close(effect);
    // This has to be an ASSERT: the table below indexes up to 32, which would read past the end of
    // a shorter list.
    ASSERT_EQ(names.size(), 34u);
    const std::pair<std::size_t, const char*> expected[] = {
        {3, "Input HPF Freq"},   {4, "Input HPF on/off"}, {20, "Saturation Mix"},   {21, "Saturation Drive"},
        {22, "Saturation on/off"}, {29, "Output Insert"}, {30, "Output Insert MS"}, {32, "ConnectionId"}};
    for (const auto& [index, name] : expected)
        EXPECT_EQ(names[index], name) << "index " << index;
    std::set<std::string> distinct;
    for (std::size_t index = 0; index < names.size(); ++index) {
        EXPECT_FALSE(names[index].empty()) << "index " << index << " has no name";
        // insert().second is false when the set already holds the name, which is how a duplicate
        // shows.
        EXPECT_TRUE(distinct.insert(names[index]).second) << "two parameters named " << names[index];
    }
}

// A host that restores an instance's own state and saves it again gets the
// same bytes, in both formats of the file: as the instance starts, and after
// the host moved every product parameter (between the steps of the stepped
// ones too).
TEST_F(Lifetime, EachFormatSavesTheStateItRestoredByteForByte)
{
    expectEachFormatSavesWhatItRestored(crestor::processorClass());
}

// Takes the chunk by value because the dispatcher wants a writable pointer, so the caller's bytes
// stay as they are. The answer is dropped; callers judge by the state the effect holds afterwards.
void setChunk(vst2::AEffect* effect, std::vector<std::uint8_t> chunk)
{
    (void)effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data(), 0.f);
}

// Feeds the effect chunks whose controller half is cut or has random bytes at its end, and checks
// that a refused one leaves the saved state byte for byte as it was.
TEST_F(Lifetime, RandomTailsOfARealVst2ChunkThatAreRefusedChangeNothing)
{
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    ASSERT_GT(effect->numParams, 2);
    effect->setParameter(effect, 1, 0.75f);
    effect->setParameter(effect, 2, 0.25f);
    const auto real = chunkOf(effect); // hands the host's values over first
    const auto layout = vst2::parseChunk(real);
    ASSERT_TRUE(layout);
    const std::vector<std::uint8_t> component(layout->componentState.begin(), layout->componentState.end());
    const std::vector<std::uint8_t> controller(layout->controllerState.begin(), layout->controllerState.end());
    ASSERT_GT(controller.size(), 100u);
    // The values now differ from those in the real chunk (0.75 and 0.25 there, 0.125 and 0.5
    // here). A refused chunk that was partly applied would bring old values back and so show up in
    // the comparison.
    effect->setParameter(effect, 1, 0.125f);
    effect->setParameter(effect, 2, 0.5f);
    const auto before = chunkOf(effect);
    // Were the two chunks equal, a partly applied chunk could look like no change and the rounds
    // below would prove nothing.
    ASSERT_NE(before, real);

    // The fixed seed gives the same generator output on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20261218);
    int refused = 0;
    for (int round = 0; round < 120; ++round) {
        // The controller's half cut at some point, with or without a random
        // tail, in a chunk whose sizes are right.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, controller.size() - 1)(random);
        std::vector<std::uint8_t> half(controller.begin(), controller.begin() + static_cast<std::ptrdiff_t>(at));
        if (round % 2 == 1)
            for (int n = 0; n < 24; ++n)
                half.push_back(static_cast<std::uint8_t>(random()));
        // buildChunk gets only a pointer, so the buffer must already have room for the header and
        // both halves. The component half is intact and comes from the earlier chunk, so the check
        // below also covers that it is not applied without its partner.
        std::vector<std::uint8_t> damaged(vst2::kChunkHeaderSize + component.size() + half.size());
        vst2::buildChunk(component, half, damaged.data());
        // Whether a state chunk loads follows from its bytes alone.
        JOX::ParamContainer probe(1);
        JOX::MemoryPresetManager reader;
        // Loading the same half into a separate container tells beforehand whether these bytes are
        // loadable, without asking the effect under test.
        const bool loads = reader.loadFrom(&probe, half);
        setChunk(effect, damaged);
        // A damaged half that still loads may rightly change the effect, so there is nothing to
        // compare. Putting the earlier state back lets the next round start from the same point.
        if (loads) {
            setChunk(effect, before);
            continue;
        }
        ++refused;
        ASSERT_EQ(chunkOf(effect), before) << "round " << round << ", cut at " << at;
    }
    // Keeps the test from passing with hardly any refusals: more than 30 of the 120 rounds must
    // have reached the comparison.
    EXPECT_GT(refused, 30);
    close(effect);
}

TEST_F(Lifetime, ADamagedVst2ChunkChangesNothingAndTheProductLogSaysWhy)
{
    vst2::AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    void* saved = nullptr;
    const intptr_t size = effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &saved, 0.f);
    // The two 8-byte sizes at the front take 16 bytes, so a larger chunk holds some state as well.
    ASSERT_GT(size, 16);
    // Copied at once, because effGetChunk hands out memory that belongs to the plug-in and a later
    // call may reuse it.
    const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(saved), static_cast<std::uint8_t*>(saved) + size);

    // Ten bytes cannot hold the 16 bytes of the two sizes, so this chunk must be refused before
    // any state is read.
    std::vector<std::uint8_t> shortChunk(10, 0);
    // The refused chunks and the whole one below all answer 0, so the result cannot tell them
    // apart; the saved state and the log do.
    EXPECT_EQ(effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(shortChunk.size()),
                                 shortChunk.data(), 0.f),
              0);
    // Bytes 0 to 7 hold the first size, so index 8 is where the second one starts. Everything else
    // stays as saved, which leaves that size as the only reason to refuse.
    std::vector<std::uint8_t> overlong = before;
    overlong[8] = 0xff; // the controller state's size now reaches far past the chunk
    EXPECT_EQ(effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(overlong.size()),
                                 overlong.data(), 0.f),
              0);

    void* after = nullptr;
    const intptr_t afterSize = effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &after, 0.f);
    ASSERT_EQ(afterSize, size);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(after), static_cast<std::uint8_t*>(after) + afterSize),
              before);
    // The whole chunk goes through the product's restore.
    std::vector<std::uint8_t> whole = before;
    EXPECT_EQ(effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(whole.size()), whole.data(), 0.f),
              0);
    close(effect);

    namespace fs = std::filesystem;
    std::string logs;
    // Gathers the text of every log of the product, since the test does not know which file the
    // running library writes to.
    for (const auto& entry : fs::directory_iterator(vexo::test::dataFolder() + "logs"))
        if (entry.path().filename().string().rfind("vtCrestor", 0) == 0)
            logs += vexo::test::readTextFile(entry.path().string());
    EXPECT_NE(logs.find("VST2 setChunk refused: a chunk needs its two 8-byte sizes"), std::string::npos);
    EXPECT_NE(logs.find("VST2 setChunk refused: the chunk's state sizes reach outside the chunk"), std::string::npos);
    const auto transfer = logs.find("Before we will set states, we need to transfer all GUI changes!");
    ASSERT_NE(transfer, std::string::npos);
    // The search starts at the first message, so the second must come after it. The spelling has
    // to match the logged text exactly.
    EXPECT_NE(logs.find("GUI changes transfered!", transfer), std::string::npos);
}

} // namespace
