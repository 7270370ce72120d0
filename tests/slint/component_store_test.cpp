// The rules of the generated API that hold without an interpreter process
// (VEXO_SLINT_BRIDGE=0 keeps the store alone).
#include "test_root.h"

#include <slint/model.h>

#include <slint/bridge_client.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vexo::test::DeviceRow;
using vexo::test::TestRoot;

// Runs a component on its store alone. TearDown hides the windows because a shown one keeps its
// component alive past the test.
class StoreOnly : public testing::Test {
protected:
    // The variable stays set after the test, so a test that wants a real start has to unset it
    // first, as CreateNamesWhatIsMissing does.
    void SetUp() override { setenv("VEXO_SLINT_BRIDGE", "0", 1); }
    void TearDown() override { slint::ComponentBase::hide_all_windows(); }
};

TEST_F(StoreOnly, AnEqualValueNotifiesNobody)
{
    auto root = TestRoot::create();
    ASSERT_FALSE(root->bridged());
    std::vector<std::string> seen;
    auto watch = root->store().observeAll([&](std::string_view name, const slint::Value&) { seen.emplace_back(name); });
    root->set_caption("Units");
    root->set_caption("Units");
    root->set_current({7, "Frame"});
    root->set_current({7, "Frame"});
    root->set_current({7, "Module"});
    root->set_palette_accent("#ff0000");
    root->set_palette_accent("#ff0000");
    // Seven sets give four notices: the repeated caption, current and accent are dropped, while
    // {7, "Module"} differs from {7, "Frame"} in one field and counts. A global's property is
    // reported with the global's name in front.
    EXPECT_EQ(seen, (std::vector<std::string>{"caption", "current", "current", "Palette.accent"}));
    EXPECT_EQ(root->get_caption(), "Units");
    EXPECT_EQ(root->get_current(), (DeviceRow{7, "Module"}));
}

TEST_F(StoreOnly, ANewModelObjectIsAChangeTheSameOneIsNot)
{
    auto root = TestRoot::create();
    auto rows = std::make_shared<slint::VectorModel<DeviceRow>>(std::vector<DeviceRow>{{1, "a"}});
    root->set_rows(rows);
    root->set_rows(rows);
    // Two sets but one revision: the second passed the same object.
    EXPECT_EQ(root->modelRevision("rows"), 1u);
    root->set_rows(std::make_shared<slint::VectorModel<DeviceRow>>(std::vector<DeviceRow>{{1, "a"}}));
    EXPECT_EQ(root->modelRevision("rows"), 2u) << "equal rows in another object are still a new model";
}

TEST(VectorModel, EveryEditIsNoticedWithItsRows)
{
    using Kind = slint::ModelNotice::Kind;
    // The notice expected from one edit of a model holding 1, 2, 3, and all its rows afterwards.
    struct Step {
        const char* name;
        std::function<void(slint::VectorModel<int>&)> edit;
        Kind kind;
        std::size_t index;
        std::size_t count;
        std::vector<int> rows;
    };
    // For added rows the index is where they ended up: push_back reports 3, the old size, and an
    // insert at 99 is moved to the end and reports 3 too. Clearing is a removal of three rows from
    // 0, not a Reset. A Reset carries index and count 0, so an observer has to read the rows
    // again.
    const std::vector<Step> steps{
        {"push_back", [](auto& m) { m.push_back(4); }, Kind::RowsAdded, 3, 1, {1, 2, 3, 4}},
        {"insert", [](auto& m) { m.insert(1, 9); }, Kind::RowsAdded, 1, 1, {1, 9, 2, 3}},
        {"insert past the end", [](auto& m) { m.insert(99, 9); }, Kind::RowsAdded, 3, 1, {1, 2, 3, 9}},
        {"erase", [](auto& m) { m.erase(0); }, Kind::RowsRemoved, 0, 1, {2, 3}},
        {"set_row_data", [](auto& m) { m.set_row_data(2, 8); }, Kind::RowChanged, 2, 1, {1, 2, 8}},
        {"clear", [](auto& m) { m.clear(); }, Kind::RowsRemoved, 0, 3, {}},
        {"set_vector", [](auto& m) { m.set_vector({5}); }, Kind::Reset, 0, 0, {5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        slint::VectorModel<int> model({1, 2, 3});
        std::vector<slint::ModelNotice> notices;
        // Declared after the model and the vector it writes to, so it is destroyed before both.
        auto watch = model.observe([&](const slint::ModelNotice& n) { notices.push_back(n); });
        step.edit(model);
        // Exactly one notice for each edit; fatal, because the checks below index it.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, step.kind);
        EXPECT_EQ(notices[0].index, step.index);
        EXPECT_EQ(notices[0].count, step.count);
        std::vector<int> rows;
        for (std::size_t i = 0; i < model.row_count(); ++i)
            rows.push_back(*model.row_data(i));
        EXPECT_EQ(rows, step.rows);
    }
}

TEST(VectorModel, EditsOutOfRangeChangeNothingAndAnEndedWatchHearsNothing)
{
    slint::VectorModel<int> model({1});
    int notices = 0;
    auto watch = model.observe([&](const slint::ModelNotice&) { ++notices; });
    // With one row, index 5 does not exist: both edits are ignored without a notice, and reading
    // the row gives an empty optional.
    model.erase(5);
    model.set_row_data(5, 2);
    EXPECT_FALSE(model.row_data(5).has_value());
    EXPECT_EQ(notices, 0);
    // Ends the watch. The push below does change the model, yet the count stays 0.
    watch.reset();
    model.push_back(2);
    EXPECT_EQ(notices, 0);
}

TEST_F(StoreOnly, AReplacedHandlerIsTheOnlyOneCalledAndNoHandlerIsNoCall)
{
    auto root = TestRoot::create();
    root->invoke_add_device(); // none set: nothing happens
    std::vector<std::string> calls;
    root->on_add_device([&] { calls.push_back("first"); });
    root->on_add_device([&] { calls.push_back("second"); });
    root->invoke_add_device();
    root->on_row_clicked([&](int id, slint::SharedString name) {
        calls.push_back(std::to_string(id) + ":" + name.str());
    });
    root->invoke_row_clicked(3, "Frame");
    // "first" is missing because setting a handler replaces the earlier one instead of adding to
    // it. The entry "3:Frame" shows both arguments arriving in order.
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "3:Frame"}));
}

TEST_F(StoreOnly, AShownWindowKeepsItsComponentUntilHidden)
{
    // What is done while a handle exists, and whether the component should survive once that
    // handle is gone.
    struct Case {
        const char* name;
        bool show;
        bool hideBeforeRelease;
        bool aliveAfterRelease;
    };
    for (const Case& c : {Case{"never shown", false, false, false}, Case{"shown, released", true, false, true},
                          Case{"shown, hidden, released", true, true, false}}) {
        SCOPED_TRACE(c.name);
        // Watches the component without keeping it alive; a second handle here would hide the
        // release being tested.
        std::weak_ptr<TestRoot> weak;
        {
            auto root = TestRoot::create();
            weak = root.weak();
            if (c.show)
                root->window().show();
            if (c.hideBeforeRelease)
                root->window().hide();
        }
        // The inner scope has ended, so only a window still shown can hold the component: true for
        // "shown, released", false for the other two.
        EXPECT_EQ(!weak.expired(), c.aliveAfterRelease);
        slint::ComponentBase::hide_all_windows();
        EXPECT_TRUE(weak.expired()) << "hiding releases the last reference";
    }
}

// Without node, or without the interpreter package, create says which.
// A start that cannot work says why, in words and in a cause the windows
// can tell apart: node missing, the interpreter not installed (markup that
// does not compile: tests/slint/bridge_test.cpp, the interpreter needs a
// display to start).
TEST(BridgeStart, CreateNamesWhatIsMissing)
{
    using Cause = slint::BridgeStartError::Cause;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("slint-share-" + std::to_string(::getpid()));
    // Creates the parent folder as well, which the file written next needs.
    std::filesystem::create_directories(folder / "empty-bin");
    std::ofstream(folder / "bridge.mjs") << "// placeholder\n";
    // With the value 0 left by a StoreOnly test, create would start no process and so have nothing
    // to throw.
    unsetenv("VEXO_SLINT_BRIDGE");
    unsetenv("VEXO_NODE");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv
    // changes PATH.
    const std::string path = std::getenv("PATH");
    setenv("VEXO_SLINT_SHARE", folder.c_str(), 1);
    struct Case {
        const char* name;
        std::string path;
        const char* says;
        Cause cause;
    };
    // The first row's PATH holds one empty folder, so no node can be found. The second uses the
    // real PATH and therefore needs node on the machine; it then stops at the share folder, which
    // has a bridge.mjs but no package.
    const Case cases[] = {
        {"no node", (folder / "empty-bin").string(), "node not found", Cause::NoNode},
        {"no package", path, "slint-ui package is not installed", Cause::NoInterpreter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("PATH", c.path.c_str(), 1);
        try {
            TestRoot::create();
            // Not fatal, like the checks in the handler, so the loop goes on and the lines after
            // it still restore PATH and remove the folder.
            ADD_FAILURE() << "create did not throw";
        } catch (const slint::BridgeStartError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(e.cause(), c.cause) << e.what();
        }
    }
    setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(folder);
}

} // namespace
