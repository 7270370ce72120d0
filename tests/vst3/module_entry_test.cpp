// The module's entry counting, linked into this test program with hooks
// that count their calls (a bundle supplies the real ones).
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>

#include <gtest/gtest.h>

#include <string>

extern "C" {
// Declared by hand with C linkage, so the names and signatures here must match the linked
// definitions exactly.
bool ModuleEntry(void* sharedLibraryHandle);
bool ModuleExit();
Steinberg::IPluginFactory* GetPluginFactory();
}

namespace {

int gInits = 0;
int gDeinits = 0;
int gFactoriesMade = 0;
bool gInitAnswer = true;

} // namespace

namespace Steinberg::Module {

CPluginFactory* createFactory()
{
    ++gFactoriesMade;
    PFactoryInfo info{};
    // The new object's first reference goes to the caller, and nothing here keeps a pointer to it.
    return new CPluginFactory(info);
}

bool initModule()
{
    ++gInits;
    // The call is counted before the answer is given, so a refused initialisation still shows in
    // gInits.
    return gInitAnswer;
}

bool deinitModule()
{
    ++gDeinits;
    return true;
}

} // namespace Steinberg::Module

namespace {

using namespace Steinberg;

class ModuleEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The entry count is process-wide, so entries left by a test that stopped early have to be
        // drained first. Draining may run the deinit hook, which raises gDeinits, so the counters
        // are zeroed only afterwards.
        while (Module::entryCount() > 0)
            Module::exit();
        gInits = gDeinits = gFactoriesMade = 0;
        gInitAnswer = true;
    }
};

TEST_F(ModuleEntryTest, FirstEntryInitialisesAndLastExitDeinitialises)
{
    int handle = 0;
    EXPECT_TRUE(ModuleEntry(&handle));
    EXPECT_TRUE(ModuleEntry(nullptr));
    EXPECT_EQ(gInits, 1);
    EXPECT_EQ(Module::entryCount(), 2);
    EXPECT_EQ(Module::handle(), &handle) << "the first entry's handle is kept";
    EXPECT_TRUE(ModuleExit());
    EXPECT_EQ(gDeinits, 0);
    EXPECT_TRUE(ModuleExit());
    EXPECT_EQ(gDeinits, 1);
    EXPECT_EQ(Module::entryCount(), 0);
}

TEST_F(ModuleEntryTest, UnmatchedExitIsRefusedAndTheNextEntryStillInitialises)
{
    EXPECT_FALSE(ModuleExit());
    EXPECT_EQ(gDeinits, 0);
    EXPECT_EQ(Module::entryCount(), 0);
    EXPECT_TRUE(ModuleEntry(nullptr));
    EXPECT_EQ(gInits, 1);
    EXPECT_TRUE(ModuleExit());
}

TEST_F(ModuleEntryTest, FailedInitialisationFailsTheEntry)
{
    gInitAnswer = false;
    EXPECT_FALSE(ModuleEntry(nullptr));
    // A refused entry still has to be matched by an exit: the exit succeeds and runs the deinit
    // hook once, although initialisation answered false.
    EXPECT_TRUE(ModuleExit());
    EXPECT_EQ(gDeinits, 1);
}

TEST_F(ModuleEntryTest, OneFactoryPerProcessWhileItLives)
{
    IPluginFactory* first = GetPluginFactory();
    ASSERT_NE(first, nullptr);
    IPluginFactory* second = GetPluginFactory();
    EXPECT_EQ(first, second);
    EXPECT_EQ(gFactoriesMade, 1);
    // Each GetPluginFactory call hands out a reference of its own, so two calls give a count of 2.
    // The cast is valid because createFactory above makes a CPluginFactory.
    EXPECT_EQ(static_cast<CPluginFactory*>(first)->getRefCount(), 2u);
    // Both references have to go back before the factory dies. With one still held, the next call
    // would return the same object and gFactoriesMade would stay at 1.
    second->release();
    first->release();
    IPluginFactory* third = GetPluginFactory();
    EXPECT_EQ(gFactoriesMade, 2) << "a released factory is made anew";
    third->release();
}

} // namespace
