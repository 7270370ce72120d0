// Every button command of the frame, walked in one frame per program: the
// page each one shows, the dialogs it opens (in order) and the file it
// writes. VexoHost has no configuration, settings or controller page and
// treats their commands, the tools' and the installation's as unknown ids.
#include "frame_fixture.h"
#include "modal_script.h"

#include <manager_pages/device_page/joxsa_config_panel.h>
#include <manager_ui/event_ids.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_ui/manage_page.h>
#include <bridge/manage_bridge.h>
#include <bridge/starter_bridge.h>

#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using vexo::test::FrameTest;
namespace fs = std::filesystem;

using PageOf = wxWindow* (*)(JOXSA*);

wxWindow* startPage(JOXSA* f) { return f->startPageContainer(); }
wxWindow* configPage(JOXSA* f) { return f->configPage(); }
wxWindow* settingsPage(JOXSA* f) { return f->settingsPage(); }
wxWindow* managePage(JOXSA* f) { return f->manageContainer(); }
wxWindow* controllerPage(JOXSA* f) { return f->controllerContainer(); }

const std::string controllerFile = "config/joxsa_hui.config";

struct Row {
    int id;
    int pageState;
    PageOf shown;
    std::vector<std::string> dialogs;
    /// Below the data folder; removed before the command.
    std::string written;
    /// For the manager command: the name of the session the manager page
    /// holds open.
    const char* session;
    /// A page left shown beside `shown`.
    PageOf alsoShown = nullptr;
};

class FrameCommandsTest : public FrameTest {
protected:
    /// Runs the rows in order on one frame opened on a new workspace. Every
    /// dialog is answered with Cancel without showing.
    void walk(Flavour flavour, const std::vector<Row>& rows)
    {
        const std::string workspace = vexo::test::dataFolder() + "walk.joxp";
        vexo::test::writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config/>");
        makeFrame(0, 0, workspace, vexo::test::plainScenario, flavour);
        ASSERT_EQ(frame_->pageState(), 4) << "the workspace is open";
        for (const Row& row : rows) {
            SCOPED_TRACE(row.id);
            const std::string written = row.written.empty() ? "" : vexo::test::dataFolder() + row.written;
            fs::remove(vexo::test::dataFolder() + controllerFile);
            std::vector<std::string> dialogs;
            {
                vexo::test::ModalScript script([](wxDialog*) { return wxID_CANCEL; });
                command(row.id);
                dialogs = script.entered();
            }
            EXPECT_EQ(dialogs, row.dialogs);
            EXPECT_EQ(frame_->pageState(), row.pageState);
            wxWindow* page = row.shown(frame_);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->IsShown());
            for (PageOf other : {startPage, configPage, settingsPage, managePage, controllerPage}) {
                wxWindow* hidden = other(frame_);
                if (other != row.shown && other != row.alsoShown && hidden != nullptr) {
                    EXPECT_FALSE(hidden->IsShown()) << "only one page shows";
                }
            }
            if (!written.empty()) {
                EXPECT_TRUE(fs::exists(written)) << written;
            } else {
                EXPECT_FALSE(fs::exists(vexo::test::dataFolder() + controllerFile)) << "nothing saved";
            }
            if (row.session != nullptr) {
                EXPECT_TRUE(frame_->managerPage()->isSessionOpen());
                EXPECT_EQ(frame_->managerPage()->getSessionName(), row.session);
                EXPECT_TRUE(frame_->manageHost()->holder().isAttached()) << "the manage window is up";
            }
        }
    }
};

TEST_F(FrameCommandsTest, ManagerWalksEveryCommand)
{
    const std::vector<std::string> install = {"JOXSAPluginSelector", "SequenceDialog", "JOXSAUpgrade"};
    walk(Flavour::Manager,
         {
             {Ids::Manager, 4, managePage, {}, "", "walk"},
             {Ids::BackFromConfig, 0, startPage, {}, "", nullptr},
             {Ids::ConfigPage, 1, configPage, {}, "", nullptr},
             {Ids::BackFromConfig, 0, startPage, {}, "", nullptr},
             {Ids::FirmwareUpgrade, 3, startPage, {"JOXSAUpgrade"}, "", nullptr},
             {Ids::SettingsPage, 2, settingsPage, {}, "", nullptr},
             {Ids::BackFromSettings, 0, startPage, {}, "", nullptr},
             {Ids::Manager, 0, startPage, {}, "", nullptr},
             {Ids::ControllerPage, 5, controllerPage, {}, "", nullptr},
             {Ids::BackFromController, 0, startPage, {}, controllerFile, nullptr},
             {Ids::PluginSelector, 6, startPage, {"JOXSAPluginSelector"}, "", nullptr},
             {Ids::Support, 7, startPage, {"DiagnosticsSelectionDialog"}, "", nullptr},
             {Ids::Install, 7, startPage, install, "", nullptr},
         });
    // The start page was hidden at start (the workspace was open): its
    // window attaches once the page is painted, with the view kept meanwhile.
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->starterHost()->isAttached(); }));
    EXPECT_EQ(windows().starterValues.activeView, "workspace-setup") << "the manager without a session";
}

// An unknown id shows the start page without closing the workspace (and
// leaves the manage container as it is): the manager command after it finds
// the session still open.
TEST_F(FrameCommandsTest, HostTreatsThePagesItLacksAsUnknownIds)
{
    walk(Flavour::Host,
         {
             {Ids::ConfigPage, 0, startPage, {}, "", nullptr, managePage},
             {Ids::Manager, 4, managePage, {}, "", "walk"},
             {Ids::FirmwareUpgrade, 0, startPage, {}, "", nullptr, managePage},
             {Ids::SettingsPage, 0, startPage, {}, "", nullptr, managePage},
             {Ids::ControllerPage, 0, startPage, {}, "", nullptr, managePage},
             {Ids::PluginSelector, 0, startPage, {}, "", nullptr, managePage},
             {Ids::Support, 0, startPage, {}, "", nullptr, managePage},
             {Ids::Install, 0, startPage, {}, "", nullptr, managePage},
             {Ids::Manager, 4, managePage, {}, "", "walk"},
             {Ids::BackFromSettings, 0, startPage, {}, "", nullptr},
             {Ids::Manager, 0, startPage, {}, "", nullptr},
             {Ids::BackFromController, 0, startPage, {}, "", nullptr},
             {Ids::BackFromConfig, 0, startPage, {}, "", nullptr},
         });
    EXPECT_EQ(frame_->configPage(), nullptr);
    EXPECT_EQ(frame_->settingsPage(), nullptr);
}

} // namespace
