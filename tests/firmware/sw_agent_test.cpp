// The network agent against units of the runtime (direct mode): the
// decision from version, software status and the forced flag, the start
// requests and their refusals, and the connection attempts.
#include "firmware_test_support.h"
#include "runtime_units.h"

#include "agents/sw_agent_p.h"
#include "runs/upgrade_run_book_p.h"
#include "runs/upgrade_result_registry_p.h"
#include <runtime/simulation_control.h>

#include <gtest/gtest.h>

namespace {

using Start = JOX::SWAgent::Start;

// Every test gets the same seven units. The agent reaches them through a FaultyManager around the
// runtime's manager, which lets a test make lookups miss.
class NetworkAgent : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    void SetUp() override
    {
        // 4401 and 4407 run the same version, so one can be tried unforced and the other forced.
        // 4405 refuses type 17 with cause 10 without a count, while 4406 refuses with cause 3
        // exactly three times. The final 7 is the number of unit lines.
        ASSERT_TRUE(units.start(vexo::test::Road::Direct,
                                "unit id=4401 type=13 firmware=19.0.5973\n"
                                "unit id=4402 type=13 firmware=0.0.7\n"
                                "unit id=4403 type=13 firmware=18.5.100\n"
                                "unit id=4404 type=13 status=0\n"
                                "unit id=4405 type=13 firmware=18.5.100\n"
                                "fault unit=4405 kind=refuse type=17 cause=10\n"
                                "unit id=4406 type=13 firmware=18.5.100\n"
                                "fault unit=4406 kind=refuse type=17 cause=3 count=3\n"
                                "unit id=4407 type=13 firmware=19.0.5973\n",
                                7));
        manager = std::make_unique<vexo::test::FaultyManager>(units.manager());
    }
    void TearDown() override { units.stop(); }

    // The agent pauses on the fixture's clock, so the tests can read each pause back from
    // sleeps().
    JOX::UpgradeTimings timings() const
    {
        JOX::UpgradeTimings t;
        t.clock = clock;
        return t;
    }

    /// The bootloader entry requests the unit received.
    std::size_t startRequests(std::uint32_t id) const
    {
        std::size_t count = 0;
        // The comparison adds 1 or 0. The size is tested first, so byte 1 is read only from frames
        // of at least 13 bytes.
        for (const auto& frame : JOX::SimulationControl::receivedFrames(id))
            count += frame.size() >= 13 && frame[1] == 17;
        return count;
    }

    vexo::test::RuntimeUnits units;
    std::unique_ptr<vexo::test::FaultyManager> manager;
};

TEST_F(NetworkAgent, DecidesFromVersionStatusAndForcedFlag)
{
    struct Case {
        const char* name;
        std::uint32_t id;
        bool forced;
        Start start;
        std::size_t requests;
        const char* booked; ///< null: no entry
    };
    // Each row has a unit of its own, because received frames add up per unit and a second row on
    // the same id would see the requests of the first. Requests of 0 mean the decision was made
    // without asking the unit.
    const Case cases[] = {
        {"up to date", 4401, false, Start::UpToDate, 0, "SUCCESS, reason: Firmware up to date"},
        {"up to date, forced", 4407, true, Start::Started, 1, nullptr},
        {"debug version", 4402, false, Start::Started, 1, nullptr},
        {"outdated", 4403, false, Start::Started, 1, nullptr},
        {"in its bootloader, forced", 4404, true, Start::InBootloader, 0, nullptr},
        {"version unsupported", 4405, false, Start::VersionUnsupported, 1,
         "FAILED , reason: This software version isn't supported for this Hardware type."},
        {"refused three times", 4406, false, Start::RefusedUnclear, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JOX::SWAgent::startUpgrade(JOX::processUpgradeBook(), manager.get(), c.id, c.forced, timings()), c.start);
        EXPECT_EQ(startRequests(c.id), c.requests);
        const std::string text = JOX::UpgradeResultRegistry::getInstance().getResultsText();
        const std::string line = "Element: " + std::to_string(c.id) + " Result: ";
        if (c.booked) {
            // The closing newline makes the match cover the whole line, so a result with an extra
            // reason behind it would not pass.
            EXPECT_NE(text.find(line + c.booked + "\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find(line), std::string::npos) << text;
        }
    }
    EXPECT_EQ(monitor.count("log(Element is already in bootlaoder state (ID4404))"), 1u);
    EXPECT_TRUE(log.contains("Debug version is active on element. Perform update..."));
    EXPECT_EQ(monitor.count("log(Upgrade for id: 4406 CANCELED. CAUSE: 3)"), 3u);
    EXPECT_EQ(log.count("SW upgrade start. FAILED. Please check jox_upgrade.log and jox_runtime.log - CAUSE: 3"), 3u);
    // This covers all seven rows: only 4406 causes a pause, one of 1000 ms for its three refusals.
    EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)}))
        << "one pause, after the third refusal";
    // upgrade reduces the decision to a bool: true for 4403, where the bootloader stage must
    // follow, and false for 4401, which is up to date.
    EXPECT_TRUE(JOX::SWAgent::upgrade(JOX::processUpgradeBook(), manager.get(), 4403, false, timings())) << "the bootloader stage takes over";
    EXPECT_FALSE(JOX::SWAgent::upgrade(JOX::processUpgradeBook(), manager.get(), 4401, false, timings()));
}

TEST_F(NetworkAgent, ConnectsWithinItsAttempts)
{
    // Two lookups miss and the third succeeds, which gives two pauses.
    manager->missingProxies = 2;
    EXPECT_NE(JOX::SWAgent::connect(manager.get(), 4403, timings()), nullptr);
    EXPECT_NE(monitor.printed().find("Connecting to 4403...... Connected.\n"), std::string::npos) << monitor.printed();
    EXPECT_EQ(clock->sleeps().size(), 2u);

    monitor.clear();
    try {
        JOX::SWAgent::connect(manager.get(), 9999, timings());
        ADD_FAILURE() << "an unreachable unit throws";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not connect to element: 9999!");
    }
    // Each of the 30 attempts prints one dot. The monitor was cleared but the clock was not, so
    // the two earlier pauses still count: 2 + 29 = 31.
    EXPECT_EQ(monitor.count("print(.)"), 30u);
    EXPECT_EQ(monitor.count("print(Could not connect to element: 9999\n)"), 1u);
    EXPECT_EQ(clock->sleeps().size(), 2u + 29u) << "no pause after the last attempt";
    // startUpgrade lets the connection failure through as an exception instead of turning it into
    // a Start value.
    EXPECT_THROW(JOX::SWAgent::startUpgrade(JOX::processUpgradeBook(), manager.get(), 9999, false, timings()), std::runtime_error);
}

} // namespace
