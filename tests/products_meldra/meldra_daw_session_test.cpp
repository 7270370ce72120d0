// vtMeldra inside a real DAW session: Ardour's headless Lua session tool
// (Dummy audio backend) loads the plug-in files the way the README tells
// users to install them, on a track, against a 16-channel unit of the
// simulated service running as its own process, paired for every channel.
// What the session does must reach the unit's channel as bytes, what the
// unit's panel does must reach the session, the host must tell the sixteen
// channels' parameters apart by name, and the project must come back whole.
#include "daw/meldra_daw.h"

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vexo::test::daw;
namespace meldra = vexo::test::meldra;

class MeldraDawSession : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (const std::string why = unavailable(VEXO_TEST_SANITIZED); !why.empty())
            GTEST_SKIP() << why;
        rig = std::make_unique<DawRig>(meldra::dawProduct(), GetParam());
        ASSERT_EQ(rig->start(), "");
        ASSERT_EQ(rig->createPairedProject(), "");
    }

    bool vst3() const { return GetParam() == Kind::Vst3; }

    /// Lets the play step run through the session changes, the automation
    /// and the unit's panel (the first channel's THD to 37) to its save,
    /// with `settings` set before the save.
    void playToTheEnd(const std::string& settings = {})
    {
        rig->setStepSettings(settings);
        ASSERT_EQ(rig->openPaired("play"), "");
        for (const char* name : {"set", "automation", "panel"}) {
            ASSERT_EQ(rig->awaitScript(name), "");
            if (std::string(name) == "panel") {
                ASSERT_TRUE(turnUnitPanel(rig->product(), 0, meldra::kThdAddress, 37));
            }
            rig->letScriptGo(name);
        }
        ASSERT_EQ(rig->finishStep(), "");
    }

    std::unique_ptr<DawRig> rig;
};

TEST_P(MeldraDawSession, SessionChangesAndAutomationReachTheChannelAndItsPanelReachesTheSession)
{
    ASSERT_EQ(rig->openPaired("play"), "");
    // Four changes from the session, each reaching the first channel.
    ASSERT_EQ(rig->awaitScript("set"), "");
    const std::vector<std::uint16_t> expected{100, 0, 100, 0};
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            std::vector<std::uint16_t> steps;
            for (std::uint16_t v : writesTo(rig->product()))
                if (steps.empty() || steps.back() != v)
                    steps.push_back(v);
            return steps.size() >= expected.size() && std::equal(expected.rbegin(), expected.rend(), steps.rbegin());
        },
        30s))
        << "the first channel's writes to THD: " << testing::PrintToString(writesTo(rig->product()));
    for (const std::uint16_t value : writesTo(rig->product(), 1, meldra::kThdAddress))
        EXPECT_NE(value, 100u) << "the second channel took the first one's change";
    const std::size_t beforeAutomation = writesTo(rig->product()).size();
    rig->letScriptGo("set");

    // A ramp of session automation: the channel follows it upwards, to the top.
    ASSERT_EQ(rig->awaitScript("automation"), "");
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] {
            const auto writes = writesTo(rig->product());
            return writes.size() > beforeAutomation && writes.back() == 100;
        },
        30s));
    const auto all = writesTo(rig->product());
    const std::vector<std::uint16_t> ramp(all.begin() + static_cast<std::ptrdiff_t>(beforeAutomation), all.end());
    EXPECT_GE(ramp.size(), 5u) << "the ramp reached the unit in steps";
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end())) << testing::PrintToString(ramp);
    rig->letScriptGo("automation");

    // The unit's panel turns the first channel's THD to 37 %.
    ASSERT_EQ(rig->awaitScript("panel"), "");
    ASSERT_TRUE(turnUnitPanel(rig->product(), 0, meldra::kThdAddress, 37));
    rig->letScriptGo("panel");
    ASSERT_EQ(rig->finishStep(), "");
    EXPECT_NEAR(rig->reported("panel"), vst3() ? 37.0 : 0.37, 1e-6) << rig->scriptLog();
}

// VST2's parameter names are cut to eight bytes: the host takes the whole
// names from the parameter properties, or it shows "Level C" sixteen times.
TEST_P(MeldraDawSession, TheHostTellsTheSixteenChannelsApartByName)
{
    ASSERT_NO_FATAL_FAILURE(playToTheEnd());
    const auto names = rig->reportedTexts("names");
    ASSERT_GT(names.size(), static_cast<std::size_t>(meldra::kBalanceIndex));
    EXPECT_EQ(names[0], "Level CH1");
    EXPECT_EQ(names[15], "Level CH16");
    EXPECT_EQ(names[meldra::kThdIndex], "THD CH1");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "every name once";
}

// Every parameter comes back as the host saved it, the panel's change
// included, and the unit takes the project's values again.
TEST_P(MeldraDawSession, AReloadedProjectComesBackWhole)
{
    ASSERT_NO_FATAL_FAILURE(playToTheEnd());
    const auto saved = rig->reportedList("saved");
    ASSERT_FALSE(saved.empty()) << rig->scriptLog();
    const std::size_t before = writesTo(rig->product()).size();
    ASSERT_EQ(rig->openPaired("reload"), "");
    ASSERT_EQ(rig->finishStep(), "");
    EXPECT_NEAR(rig->reported("moved"), vst3() ? 37.0 : 0.37, 1e-6) << "the panel's value came back";
    EXPECT_EQ(rig->reportedList("reloaded"), saved);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return writesTo(rig->product()).size() > before; }, 30s))
        << "the reloaded project's values went to the unit";
    const auto writes = writesTo(rig->product());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), 37u);
}

// Balance's last value name, "C", is the unit's 3: set by the host, saved,
// reloaded, it must come back and reach the unit as 3.
TEST_P(MeldraDawSession, AReloadedProjectKeepsBalancesLastEntry)
{
    const std::string setting = std::to_string(meldra::kBalanceIndex) + (vst3() ? "=3" : "=0.75");
    ASSERT_NO_FATAL_FAILURE(playToTheEnd(setting));
    const auto saved = rig->reportedList("saved");
    ASSERT_GT(saved.size(), static_cast<std::size_t>(meldra::kBalanceIndex)) << rig->scriptLog();
    EXPECT_DOUBLE_EQ(saved[meldra::kBalanceIndex], vst3() ? 3.0 : 0.75) << "as the host set it";
    const bool three = vexo::test::waitUntil(
        [&] {
            const auto writes = writesTo(rig->product(), 0, meldra::kBalanceAddress);
            return !writes.empty() && writes.back() >= 3;
        },
        30s);
    const auto writes = writesTo(rig->product(), 0, meldra::kBalanceAddress);
    EXPECT_TRUE(three && writes.back() == 3) << "the unit's Balance writes: " << testing::PrintToString(writes);
    ASSERT_EQ(rig->openPaired("reload"), "");
    ASSERT_EQ(rig->finishStep(), "");
    const auto reloaded = rig->reportedList("reloaded");
    ASSERT_GT(reloaded.size(), static_cast<std::size_t>(meldra::kBalanceIndex));
    EXPECT_DOUBLE_EQ(reloaded[meldra::kBalanceIndex], saved[meldra::kBalanceIndex]) << "C after the reload";
}

std::string kindCaseName(const testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Vst3 ? "Vst3Bundle" : "Vst2File";
}

INSTANTIATE_TEST_SUITE_P(Files, MeldraDawSession, testing::Values(Kind::Vst3, Kind::Vst2), kindCaseName);

} // namespace
