// Loading the window factories from UI libraries by name.
#include "recording_windows.h"

#include <bridge/window_libraries.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace vexo::test {
namespace {

// Compares function addresses, then makes one call through a loaded pointer to show that library
// and test share one state.
TEST(WindowLibraries, TheFactoriesOfALoadedLibraryAreTheOnesItExports)
{
    const JOX::WindowFactories factories = JOX::loadWindowFactories({VEXO_TEST_WINDOW_LIBRARY});
    EXPECT_THAT(factories.problems, ::testing::IsEmpty());
    // The test program links the same library: the loader hands back the
    // functions already mapped.
    EXPECT_EQ(factories.starter, &createStarterWindow);
    EXPECT_EQ(factories.controller, &createControllerWindow);
    EXPECT_EQ(factories.midiMapping, &createMidiMappingWindow);
    EXPECT_EQ(factories.manage, &createManageWindow);
    EXPECT_EQ(factories.starterPreparation, &prepareStarterWindow);
    // The count lives as long as the process, so it is reset before the call that is counted.
    resetWindowLibrary();
    EXPECT_NE(factories.manage(), nullptr);
    EXPECT_EQ(windowLibrary().manage.factoryCalls, 1);
}

TEST(WindowLibraries, AMissingLibraryOrOneWithoutFactoriesIsNamedAndLeavesTheFactoriesNull)
{
    // Two different failures: the first name cannot be loaded, while the maths library loads but
    // has none of the factories. Each gives one problem, in the order of the names.
    const JOX::WindowFactories factories =
        JOX::loadWindowFactories({"libvexo_no_such_view.so", "libm.so.6"});
    EXPECT_EQ(factories.starter, nullptr);
    EXPECT_EQ(factories.manage, nullptr);
    EXPECT_EQ(factories.starterPreparation, nullptr);
    ASSERT_EQ(factories.problems.size(), 2u);
    EXPECT_THAT(factories.problems[0], ::testing::HasSubstr("libvexo_no_such_view.so"));
    EXPECT_EQ(factories.problems[1], "libm.so.6: no window factory");
}

TEST(WindowLibraries, TheEarlyStartRunsTheStarterLibrarysPreparationOnce)
{
    // The test's environment names the recording library.
    resetWindowLibrary();
    // Only the preparation may show in the journal: any window made here would add to the factory
    // count.
    JOX::startStarterWindowEarly();
    EXPECT_THAT(windowLibrary().journal, ::testing::ElementsAre("starter:prepare"));
    EXPECT_EQ(windowLibrary().starter.factoryCalls, 0) << "preparing made a window";
}

TEST(WindowLibraries, TheEnvironmentMayNameOtherLibraries)
{
    ASSERT_EQ(::unsetenv("VEXO_WINDOW_LIBRARIES"), 0);
    // Without the variable the built-in names apply, in this order.
    EXPECT_THAT(JOX::defaultWindowLibraries(), ::testing::ElementsAre("libvxm_view.so", "libfleet_view.so"));
    // Names are separated by colons, and the empty one between the two colons is skipped.
    ASSERT_EQ(::setenv("VEXO_WINDOW_LIBRARIES", "/opt/a/libviews.so::libother.so", 1), 0);
    EXPECT_THAT(JOX::defaultWindowLibraries(), ::testing::ElementsAre("/opt/a/libviews.so", "libother.so"));
    ASSERT_EQ(::unsetenv("VEXO_WINDOW_LIBRARIES"), 0);
}

} // namespace
} // namespace vexo::test
