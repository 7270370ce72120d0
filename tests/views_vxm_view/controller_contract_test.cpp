// The stand-in class ControllerWindow against its markup as the interpreter
// runs it: the ten properties, the eleven callbacks with their argument
// types, no global, and the fields of MappingEntry.
#include <views_vxm_view/controller_window.h>

#include <test_support_slint/slint_contract.h>
#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ControllerContract, StandInMatchesTheMarkup)
{
    vexo::test::RecordingPlatform platform;
    auto root = JOX::views::ControllerWindow::create();
    ASSERT_TRUE(root->bridged());
    const auto differences =
        vexo::test::contractDifferences(*root, {{"MappingEntry", vexo::test::fieldsOf<JOX::views::MappingEntry>()}});
    std::string text;
    for (const auto& line : differences)
        text += line + "\n";
    EXPECT_TRUE(differences.empty()) << text;
    EXPECT_TRUE(root->reflectedApi().globals.empty()) << "the window exports no global";
}

} // namespace
