#include "tray_test_support.h"

#include <tray/tray_menu_model.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

struct MenuCase {
    const char* name;
    int state;
    bool newVersion;
    std::vector<std::string> entries; ///< top level; "~" marks a disabled entry
    // Ids start at 1000 and separators and submenu entries use one each. The shortest menu has
    // four top entries plus three under Service, so Quit gets 1006; a notice with its separator
    // adds two, giving 1008, and two notices give 1010.
    int quitId;
    const char* icon;
};

class TrayMenuTable : public testing::TestWithParam<MenuCase> {};

TEST_P(TrayMenuTable, EntriesIdsAndIconFollowTheState)
{
    const MenuCase& c = GetParam();
    const auto table = buildTrayMenuTable(c.state, c.newVersion);
    std::vector<std::string> shown;
    // The disabled mark is folded into the text, so one vector comparison covers order, wording
    // and enabled state together.
    for (const auto& item : table)
        shown.push_back((item.disabled ? "~" : "") + item.text);
    EXPECT_EQ(shown, c.entries);
    const auto commands = assignTrayMenuIds(table);
    // Fatal on purpose: back() on an empty vector is undefined, so the checks below must not run
    // then.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().item->text, "Quit");
    EXPECT_EQ(commands.back().id, c.quitId);
    EXPECT_EQ(trayIconName(c.state), c.icon);
}

// The top-level start shared by all cases. The entries below Service are nested in the table and
// so do not appear here.
const std::vector<std::string> head{"Open VexoManager", "Service", "-"};
// Puts the state's own entries between the shared head and Quit. It works on a copy, so head stays
// the same for the next case; with({}) gives the plain four-entry menu.
std::vector<std::string> with(std::vector<std::string> middle)
{
    std::vector<std::string> out = head;
    out.insert(out.end(), middle.begin(), middle.end());
    out.push_back("Quit");
    return out;
}

// The two cases with a new version pin down the order: a firmware mismatch stands above the
// version notice, a lost supervisor below it. State 6 shows the same entries as state 0 and
// differs only in its icon. The lambda turns the case name into the test name, so names must be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    States, TrayMenuTable,
    testing::Values(
        MenuCase{"Normal", 0, false, with({}), 1006, "icon_green_white"},
        MenuCase{"SupervisorLost", 1, false, with({"~Vexo Supervisor is disconnected", "-"}), 1008, "icon_black_white"},
        MenuCase{"ServiceLost", 2, false, with({"~Vexo Service is disconnected", "-"}), 1008, "icon_red_white"},
        MenuCase{"SoftwareMismatch", 3, false, with({"Firmware Mismatch - upgrade!", "-"}), 1008, "icon_green_red"},
        MenuCase{"SoftwareMismatchAndNewVersion", 3, true,
                 with({"Firmware Mismatch - upgrade!", "-", "New software version available!", "-"}), 1010,
                 "icon_green_red"},
        MenuCase{"IdMismatch", 4, false, with({"Vexo ID Mismatch - change!", "-"}), 1008, "icon_green_red"},
        MenuCase{"NotEvaluated", 6, false, with({}), 1006, "icon_green_red"},
        MenuCase{"SupervisorLostAndNewVersion", 1, true,
                 with({"New software version available!", "-", "~Vexo Supervisor is disconnected", "-"}), 1010,
                 "icon_black_white"}),
    [](const testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

// Numbering goes depth first with children ahead of their parent: Restart, Stop and Start take
// 1001 to 1003, and only then does Service get 1004. The separator uses 1005 although it cannot be
// chosen.
TEST(TrayMenuIds, SubmenuEntriesTakeTheirIdsBeforeTheirParent)
{
    const auto table = buildTrayMenuTable(0, false);
    const auto commands = assignTrayMenuIds(table);
    std::vector<std::pair<int, std::string>> seen;
    for (const auto& c : commands)
        seen.emplace_back(c.id, c.item->text);
    const std::vector<std::pair<int, std::string>> expected{
        {1000, "Open VexoManager"}, {1001, "Restart"}, {1002, "Stop"}, {1003, "Start"},
        {1004, "Service"},          {1005, "-"},       {1006, "Quit"}};
    EXPECT_EQ(seen, expected);
    // A path holds the index at each level. Stop is commands[2]: top entry 1 is Service, and Stop
    // is child 1 below it.
    EXPECT_EQ(commands[2].path, (std::vector<std::size_t>{1, 1}));
}

// Keeps operations in order of arrival, so a doubled call shows up as well as a wrong one.
struct RecordingDelegate : ITrayManagerDelegate {
    void onTrayOperation(int operation) override { operations.push_back(operation); }
    std::vector<int> operations;
};

TEST(TrayMenuClicks, EachEntryLogsItsLineAndHandsItsOperationOn)
{
    vexo::test::LogCapture log;
    RecordingDelegate delegate;
    struct Click {
        int state;
        bool newVersion;
        const char* text;
        int operation; ///< None: nothing reaches the delegate
        // Null for entries without an operation; it is read only in the branch that expects one.
        const char* line;
    };
    const Click clicks[] = {
        {0, false, "Open VexoManager", TrayOperation::OpenManager, "Open VexoManager"},
        {0, false, "Restart", TrayOperation::Restart, "Tray operation submenu: clicked on Restart"},
        {0, false, "Stop", TrayOperation::Stop, "Tray operation submenu: clicked on Stop"},
        {0, false, "Start", TrayOperation::Start, "Tray operation submenu: clicked on Start"},
        {0, true, "New software version available!", TrayOperation::NewSoftware, "Software download requested."},
        {3, false, "Firmware Mismatch - upgrade!", TrayOperation::FirmwareUpgrade, "Software upgrade requested."},
        {4, false, "Vexo ID Mismatch - change!", TrayOperation::OpenManager, "Open VexoManager"},
        {0, false, "Quit", TrayOperation::Quit, "Quit process requested"},
        {1, false, "Vexo Supervisor is disconnected", TrayOperation::None, nullptr},
        {2, false, "Vexo Service is disconnected", TrayOperation::None, nullptr},
        {0, false, "Service", TrayOperation::None, nullptr},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.text);
        auto record = std::make_shared<vexo::test::TrayMenuRecord>();
        // Menu and record are new for each case, so a click can only find entries of the current
        // state. The log is shared by all cases.
        vexo::test::RecordingTrayMenu menu(record, delegate);
        menu.buildMenu(c.state, c.newVersion, true);
        // Drops whatever building the menu may have reported, so that only the click counts.
        delegate.operations.clear();
        // The click must find its entry even when that entry is disabled or a submenu parent; what
        // differs is whether an operation follows.
        ASSERT_TRUE(record->click(c.text));
        if (c.operation == TrayOperation::None) {
            EXPECT_TRUE(delegate.operations.empty());
        } else {
            // Compares the whole vector: exactly one operation, not merely one among several.
            EXPECT_EQ(delegate.operations, std::vector<int>{c.operation});
            EXPECT_TRUE(log.has(3, c.line));
        }
    }
}

TEST(TrayBalloons, KindsOneToFourHaveTheirTextsOthersNone)
{
    const auto b1 = trayBalloon(1, "help@example.org");
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->title, "Software version update");
    const auto b2 = trayBalloon(2, "help@example.org");
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->title, "Problem detected");
    EXPECT_EQ(b2->text, "Vexo supervisor is disabled. If your units do not work properly, please contact "
                        "help@example.org.");
    EXPECT_EQ(trayBalloon(3, "")->title, "Problem detected");
    EXPECT_EQ(trayBalloon(4, "")->text, "New Lorvenix software version available!");
    // 0 and 5 lie directly outside the valid range 1 to 4, and -1 covers negative kinds.
    for (int kind : {0, 5, -1})
        EXPECT_FALSE(trayBalloon(kind, "x")) << kind;
    // The contact alone has 400 characters, so the finished text must be cut; it ends up with
    // exactly 255.
    const auto longContact = trayBalloon(2, std::string(400, 'a'));
    EXPECT_EQ(longContact->text.size(), 255u) << "the text field's size";
}

} // namespace
