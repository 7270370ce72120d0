// Loading the window factories from UI libraries by name.
#include "recording_windows.h"

#include <bridge/window_libraries.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexo::test {
namespace {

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
    resetWindowLibrary();
    EXPECT_NE(factories.manage(), nullptr);
    EXPECT_EQ(windowLibrary().manage.factoryCalls, 1);
}

TEST(WindowLibraries, AMissingLibraryOrOneWithoutFactoriesIsNamedAndLeavesTheFactoriesNull)
{
    const JOX::WindowFactories factories =
        JOX::loadWindowFactories({"libvexo_no_such_view.so", "libm.so.6"});
    EXPECT_EQ(factories.starter, nullptr);
    EXPECT_EQ(factories.manage, nullptr);
    ASSERT_EQ(factories.problems.size(), 2u);
    EXPECT_THAT(factories.problems[0], ::testing::HasSubstr("libvexo_no_such_view.so"));
    EXPECT_EQ(factories.problems[1], "libm.so.6: no window factory");
}

} // namespace
} // namespace vexo::test
