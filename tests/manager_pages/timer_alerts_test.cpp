// The frame's one-second timer (shortened) against the simulated service
// and simulated units: the connection type in the title and on the start
// page, the admin marker, the alert summary, the new-version alert and its
// ignore action.
#include "frame_fixture.h"

#include <manager_ui/event_ids.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_pages/joxsa_sw_upgrade.h>
#include <manager_pages/joxsa_upgrade.h>
#include <bridge/starter_bridge.h>

#include <manager_core/ignored_versions.h>
#include <manager_core/start_choice.h>
#include <manager_core/unit_state_summary.h>

#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

namespace {

using namespace JOX;
using vexo::test::FrameTest;

const std::string base = "Lorvenix Vexo System v19.0.5973";

TEST_F(FrameTest, TitleAndStartPageFollowTheServiceThroughItsLife)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    vexo::test::writeServicePort(port);
    sim::ServiceProcess service;
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {}));
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    ASSERT_TRUE(VexoContextExt::configure(options));
    makeFrameOnRuntime(0, 0, {}, Flavour::Manager, 1024);
    // Type 0 is the start value: the plain title until the first change.
    EXPECT_EQ(frame_->GetTitle().utf8_string(), base);

    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == 2; }));
    EXPECT_EQ(frame_->GetTitle().utf8_string(), base + " - Connection Type: service");
    EXPECT_EQ(windows().starterValues.connectionType, "SERVICE");

    service.stop();
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == 0; }));
    EXPECT_EQ(frame_->GetTitle().utf8_string(), base + " - Connection Type: none");
    EXPECT_EQ(windows().starterValues.connectionType, "NONE");

    // Admin switched on in the settings page: the next change carries it.
    settingsPanel()->switchAdminMode(true);
    EXPECT_EQ(frame_->GetTitle().utf8_string(), base + " ADMIN MODE - Connection Type: none");
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {}));
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == 2; }));
    EXPECT_EQ(frame_->GetTitle().utf8_string(), base + " ADMIN MODE - Connection Type: service");
    destroyFrame();
    service.stop();
}

struct AlertCase {
    const char* name;
    const char* scenario;
    bool oneShot;
    bool firmwareAlert;
    const char* message;
};

class AlertTest : public FrameTest, public testing::WithParamInterface<AlertCase> {};

TEST_P(AlertTest, TheFirstUnitThatNeedsFirmwareDecides)
{
    const AlertCase& c = GetParam();
    makeFrame(0, 0, {}, c.scenario);
    frame_->oneShotRun = c.oneShot;
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return windows().starterValues.alertsSet >= 3; }));
    const IJOXStarterWindow::AlertInfo alerts = windows().starterValues.alerts;
    EXPECT_EQ(alerts.firmwareAlert, c.firmwareAlert);
    EXPECT_EQ(alerts.firmwareMessage, c.message);
    EXPECT_FALSE(alerts.newVersionAlert);
}

INSTANTIATE_TEST_SUITE_P(
    Units, AlertTest,
    testing::Values(
        AlertCase{"allFine", vexo::test::plainScenario, false, false, ""},
        AlertCase{"bootloaderFirst",
                  "unit id=1000 type=3 firmware=19.0.5973 status=0\nunit id=1001 type=5 firmware=18.0.1 status=1\n",
                  false, true, bootloaderMessage},
        AlertCase{"incompatibleFirst",
                  "unit id=1000 type=3 firmware=18.0.1 status=1\nunit id=1001 type=5 firmware=19.0.5973 status=0\n",
                  false, true, incompatibleFirmwareMessage},
        AlertCase{"oneShotToolKeepsAlertsEmpty",
                  "unit id=1000 type=3 firmware=19.0.5973 status=0\n", true, false, ""}),
    [](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

TEST_F(FrameTest, NewVersionAlertUntilTheUserIgnoresIt)
{
    // The developer override names a newer installer without any transfer.
    vexo::test::writeDataFile("config/swupgrade.xml",
                              "<swupgrade><base url=\"https://dev.lorvenix.example/b\"/>"
                              "<windows file=\"Lorvenix_v20.0.1.exe\"/></swupgrade>");
    makeFrame();
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return windows().starterValues.alerts.newVersionAlert; }));
    EXPECT_EQ(windows().starterValues.alerts.newVersion, "20.0.1");

    // Alert actions that do not exist change nothing.
    frame_->onStarterAlertAction("firmware", "ignore");
    frame_->onStarterAlertAction("new-version", "upgrade");
    EXPECT_TRUE(windows().starterValues.alerts.newVersionAlert);

    starterWindowApp().onAlertAction("new-version", "ignore");
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return !windows().starterValues.alerts.newVersionAlert; }));
    EXPECT_TRUE(IgnoredVersions::isIgnored("20.0.1"));
    destroyFrame();

    // A later start does not alert for the ignored version.
    makeFrame();
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->updateCheckDone(); }));
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(windows().starterValues.alerts.newVersionAlert);
}

// The alert buttons as the start window reports them: each reaches the
// frame through its app, queued, and opens its dialog over the frame.
TEST_F(FrameTest, AlertButtonsOfTheStartWindowOpenTheirDialogs)
{
    struct Case {
        const char* kind;
        const char* action;
        int pageState;
    };
    const Case cases[] = {{"firmware", "upgrade", 3}, {"new-version", "download", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.action);
        makeFrame();
        wxWindow* parent = nullptr;
        auto seen = [&](wxDialog* dialog) { parent = dialog->GetParent(); };
        if (std::string(c.kind) == "firmware") {
            wxTEST_DIALOG(starterWindowApp().onAlertAction(c.kind, c.action);
                          vexo::test::pumpUntil([&] { return parent != nullptr; }),
                          ExpectDialog<JOXSAUpgrade>(wxID_OK, seen));
        } else {
            wxTEST_DIALOG(starterWindowApp().onAlertAction(c.kind, c.action);
                          vexo::test::pumpUntil([&] { return parent != nullptr; }),
                          ExpectDialog<JOXSASWUpgrade>(wxID_CANCEL, seen));
        }
        EXPECT_EQ(parent, frame_);
        EXPECT_EQ(frame_->pageState(), c.pageState);
        destroyFrame();
    }
}

TEST_F(FrameTest, HostFrameSendsEmptySummariesAndHasNoConfigurationPages)
{
    makeFrame(0, 0, {}, "unit id=1000 type=3 firmware=19.0.5973 status=0\n", Flavour::Host);
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return windows().starterValues.alertsSet >= 3; }));
    EXPECT_FALSE(windows().starterValues.alerts.firmwareAlert);
    EXPECT_EQ(frame_->configPage(), nullptr);
    EXPECT_EQ(frame_->settingsPage(), nullptr);
    EXPECT_TRUE(windows().starterValues.hostMode);
    EXPECT_EQ(windows().starterValues.activeView, "workspace-setup");
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == 1; }));
    EXPECT_EQ(frame_->GetTitle().utf8_string(), "Lorvenix VexoHost v19.0.5973 - Connection Type: direct");
    // Commands the host does not have lead back to the start page; support
    // and the install sequence open no dialog (any would fail the test).
    for (int id : {Ids::ConfigPage, Ids::Support, Ids::SettingsPage, Ids::Install}) {
        command(id);
        EXPECT_EQ(frame_->pageState(), 0) << id;
        EXPECT_TRUE(frame_->startPageContainer()->IsShown()) << id;
    }
}

} // namespace
