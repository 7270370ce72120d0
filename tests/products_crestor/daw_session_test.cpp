// vtCrestor inside a real DAW session: Ardour's headless Lua session tool
// (Dummy audio backend) loads the plug-in files the way the README tells
// users to install them, on a track, against a unit of the simulated service
// running as its own process. What the session does must reach the unit as
// bytes, what the unit does must reach the session, and the project must
// come back whole. The Lua steps are in test_support_daw's session.lua.
#include "daw/crestor_daw.h"

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vexo::test::daw;
using vexo::test::crestor::kHpfAddress;
using vexo::test::crestor::kHpfTop;

class DawSession : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (const std::string why = unavailable(VEXO_TEST_SANITIZED); !why.empty())
            GTEST_SKIP() << why;
        rig = std::make_unique<DawRig>(vexo::test::crestor::dawProduct(), GetParam());
        ASSERT_EQ(rig->start(), "");
        ASSERT_EQ(rig->createPairedProject(), "");
    }

    /// Lets the play step run through the session changes, the automation
    /// and the unit's panel (turned to the high-pass's first step) to its
    /// save.
    void playToTheEnd()
    {
        ASSERT_EQ(rig->openPaired("play"), "");
        for (const char* name : {"set", "automation", "panel"}) {
            ASSERT_EQ(rig->awaitScript(name), "");
            if (std::string(name) == "panel") {
                ASSERT_TRUE(turnUnitPanel(rig->product(), kWholeUnit, kHpfAddress, 0));
            }
            rig->letScriptGo(name);
        }
        ASSERT_EQ(rig->finishStep(), "");
    }

    std::unique_ptr<DawRig> rig;
};

/// The unit's writes with repeats of one value folded into one.
std::vector<std::uint16_t> distinctWrites(const Product& product)
{
    std::vector<std::uint16_t> steps;
    for (std::uint16_t v : writesTo(product))
        if (steps.empty() || steps.back() != v)
            steps.push_back(v);
    return steps;
}

TEST_P(DawSession, SessionChangesReachTheUnitAndTheUnitsPanelReachesTheSession)
{
    // Opened and played: the plug-in pairs with the unit on its own.
    ASSERT_EQ(rig->openPaired("play"), "");

    // Four changes from the session, each reaching the unit, in order.
    ASSERT_EQ(rig->awaitScript("set"), "");
    const std::vector<std::uint16_t> expected{kHpfTop, 0, kHpfTop, 0};
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            const auto steps = distinctWrites(rig->product());
            return steps.size() >= expected.size() && std::equal(expected.rbegin(), expected.rend(), steps.rbegin());
        },
        30s))
        << "the unit's writes to the high-pass: " << testing::PrintToString(writesTo(rig->product()));
    const std::size_t beforeAutomation = writesTo(rig->product()).size();
    rig->letScriptGo("set");

    // A ramp of session automation over one second: the unit follows it
    // upwards, in order, to the top.
    ASSERT_EQ(rig->awaitScript("automation"), "");
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            const auto writes = writesTo(rig->product());
            return writes.size() > beforeAutomation && writes.back() == kHpfTop;
        },
        30s));
    const auto all = writesTo(rig->product());
    ASSERT_GE(all.size(), beforeAutomation);
    const std::vector<std::uint16_t> ramp(all.begin() + static_cast<std::ptrdiff_t>(beforeAutomation), all.end());
    EXPECT_GE(ramp.size(), 5u) << "the ramp reached the unit in steps";
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end())) << testing::PrintToString(ramp);
    rig->letScriptGo("automation");

    // The unit's panel turns the high-pass down to its first step: the
    // session shows its lowest value.
    ASSERT_EQ(rig->awaitScript("panel"), "");
    ASSERT_TRUE(turnUnitPanel(rig->product(), kWholeUnit, kHpfAddress, 0));
    rig->letScriptGo("panel");
    ASSERT_EQ(rig->finishStep(), "");
    EXPECT_DOUBLE_EQ(rig->reported("panel"), rig->lowest()) << rig->scriptLog();
}

TEST_P(DawSession, AReloadedProjectComesBackWholeAndFollowsTheMemorySyncSetting)
{
    // Played and saved: the last change was the unit's panel turning the
    // high-pass to its first step.
    ASSERT_NO_FATAL_FAILURE(playToTheEnd());
    const auto saved = rig->reportedList("saved");
    ASSERT_FALSE(saved.empty()) << rig->scriptLog();

    for (const bool memorySync : {true, false}) {
        SCOPED_TRACE(memorySync ? "memory sync on" : "memory sync off");
        rig->writeConfiguration(memorySync);
        const std::size_t before = stateWrites(rig->product());
        const std::size_t hpfWritesBefore = writesTo(rig->product()).size();
        ASSERT_EQ(rig->openPaired("reload"), "");
        ASSERT_EQ(rig->finishStep(), "");
        // The project's value came back.
        EXPECT_DOUBLE_EQ(rig->reported("moved"), rig->lowest()) << rig->scriptLog();
        EXPECT_EQ(rig->reportedList("reloaded"), saved) << "every parameter as the host saved it";
        // With the project as the master copy the reloaded state is written
        // to the unit's memory on connect; without, the unit keeps its own
        // memory, and the project's values go to it as values.
        if (memorySync) {
            EXPECT_GT(stateWrites(rig->product()), before);
        } else {
            EXPECT_EQ(stateWrites(rig->product()), before);
            EXPECT_TRUE(vexo::test::waitUntil([&] { return writesTo(rig->product()).size() > hpfWritesBefore; }, 30s))
                << "the reloaded project's values went to the unit";
            const auto writes = writesTo(rig->product());
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.back(), 0u) << "the project's value: the high-pass's first step";
        }
    }
}

// A VST2 host unloads the library right after the instance closes: the
// pairing's end must still go out on the way.
TEST_P(DawSession, RemovingThePluginReleasesTheUnitAndTheLibrary)
{
    ASSERT_EQ(rig->openPaired("remove"), "");
    ASSERT_EQ(rig->awaitScript("removed"), "");
    rig->letScriptGo("removed");
    // The plug-in removed and the session closed: the session tool ends on
    // its own (none of the library's threads keeps it), the unit is free
    // again, and the library says goodbye in its log. (When the host frees
    // a removed plug-in while the session is open is the host's choice.)
    ASSERT_EQ(rig->finishStep(), "");
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !unitPaired(rig->product()); }, 30s)) << "the unit is still paired";
    std::string logs;
    for (const auto& entry : fs::directory_iterator(vexo::test::dataFolder() + "logs"))
        if (entry.path().filename().string().rfind("vtCrestor_", 0) == 0)
            logs += vexo::test::readTextFile(entry.path().string());
    EXPECT_NE(logs.find("Module vtCrestor UNLOADED"), std::string::npos);
}

std::string kindCaseName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Vst3 ? "Vst3Bundle" : "Vst2File";
}

INSTANTIATE_TEST_SUITE_P(Files, DawSession, testing::Values(Kind::Vst3, Kind::Vst2), kindCaseName);

} // namespace
