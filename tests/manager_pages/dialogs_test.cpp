// The firmware upgrade dialog over a scripted firmware manager entry, the
// logging dialog against the simulated supervisor, the software update
// dialog against an HTTPS server, and the dialog helpers.
#include "../manager_core/https_test_server.h"
#include <manager_ui/dialog_helper.h>
#include "../../src/manager/pages/src/sw_manager_entry_p.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_pages/joxsa_sw_upgrade.h>
#include <manager_pages/joxsa_upgrade.h>
#include <manager_pages/vexo_logger_manager.h>

#include <firmware/jox_sw_manager_entry.h>
#include <runtime/iconnection_manager.h>
#include <sim_service/service_process.h>

#include <core/file/config_reader.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <condition_variable>
#include <fstream>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace JOX;
namespace fs = std::filesystem;

/// What the scripted entries were asked, and how they answer.
struct Script {
    // Guards the members shared between the test's thread and the thread of the run. The tests set
    // values without it only while no run is going on.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<bool> answers; ///< one per call; true when the list is used up
    // Handed to the monitor by the next call and then emptied, so they count for one call only.
    std::vector<std::string> resultsToAdd;
    bool publishedWhileRunning = true;
    // While true, a call stays inside next(), which keeps a run going for as long as a test needs
    // it.
    bool block = false;
    std::condition_variable wake;

    bool next()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return !block; });
        // The call being answered is already in the list, because run() records it first; with an
        // empty list the subtraction would wrap around. The first call thus gets answers[0].
        const std::size_t i = calls.size() - 1;
        return i < answers.size() ? answers[i] : true;
    }
};

// Stands in for the real upgrade: every request becomes one line of text with its arguments, so a
// test can compare the exact calls and their order.
class ScriptedEntry : public ISWManagerEntry {
public:
    ScriptedEntry(Script& script, IProgressMonitor* monitor) : script_(script), monitor_(monitor) {}
    bool upgradeAllUnits(bool forced) override { return run(std::string("all forced=") + (forced ? "1" : "0")); }
    bool upgradeElement(std::uint32_t id, bool forced) override
    {
        return run("element " + std::to_string(id) + " forced=" + (forced ? "1" : "0"));
    }
    bool upgradeElementWithFile(std::uint32_t id, std::string file, bool forced, bool conditional,
                                bool validation) override
    {
        return run("file " + std::to_string(id) + " " + file + " forced=" + (forced ? "1" : "0") +
                   " conditional=" + (conditional ? "1" : "0") + " validation=" + (validation ? "1" : "0"));
    }

private:
    // Records the call, passes on the scripted failures, logs, and only then asks for the answer,
    // where it may block. A test that sees the call in the list knows that the run has got this
    // far.
    bool run(const std::string& call)
    {
        {
            // The lock must end with this block, since next() takes the same mutex, which is not
            // recursive.
            std::lock_guard<std::mutex> lock(script_.mutex);
            script_.calls.push_back(call);
            for (const std::string& r : script_.resultsToAdd)
                monitor_->addResult(r);
            script_.resultsToAdd.clear();
        }
        monitor_->log("running " + call);
        return script_.next();
    }
    // A reference, so the script has to outlive each entry; the fixture owns it.
    Script& script_;
    IProgressMonitor* monitor_;
};

/// A connection manager that knows one unit, in its bootloader for the
/// first `bootloaderLooks` lookups.
class OneUnitManager : public IConnectionManager {
public:
    explicit OneUnitManager(int bootloaderLooks) : bootloaderLooks_(bootloaderLooks) {}
    bool setup(std::uint32_t, std::uint32_t, const char*, std::uint32_t) override { return true; }
    bool start() override { return true; }
    void release() override {}
    int getConnectionType() const override { return 1; }
    void getConnectedUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint32_t, std::uint16_t, std::uint16_t,
                           std::uint16_t& count) override
    {
        // Reports an empty list: the pointer is cleared along with the count, so the caller does
        // not keep an older array.
        units.reset();
        count = 0;
    }
    void getIncompatibleUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint16_t& count, std::uint16_t) override
    {
        units.reset();
        count = 0;
    }
    bool getConnectionEntry(std::shared_ptr<ConnectionEntry>& entry, std::uint32_t id) override
    {
        // For other ids the caller's entry is left as it was and only the return value tells.
        if (id != 1234)
            return false;
        entry = std::make_shared<ConnectionEntry>();
        // The last number is 0 while the unit is in its bootloader and 1 afterwards. With
        // bootloaderLooks_ at 3, the lookups numbered 0, 1 and 2 give 0 and the fourth gives 1.
        // Each lookup counts, so an additional one in the dialog would shorten the wait that the
        // tests see.
        entry->setVersion(19, 0, 5973, looks_++ < bootloaderLooks_ ? 0 : 1);
        return true;
    }
    bool getProxy(std::shared_ptr<IUnitProxy>&, std::uint32_t) override { return false; }
    bool getElement(std::shared_ptr<IUnitElement>&, std::uint32_t) override { return false; }
    void addUpdateListener(IUpdateListener*) override {}
    void removeUpdateListener(IUpdateListener*) override {}
    bool applyConnectionSettings() override { return true; }

private:
    int bootloaderLooks_;
    std::atomic<int> looks_{0};
};

// Replaces the factory that makes upgrade entries, so the dialog runs its own logic on top of
// scripted answers. A test opens the dialog, clicks, waits with finished() and then reads the
// recorded calls and the log.
class UpgradeDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        setSWManagerEntryFactory([this](IProgressMonitor* monitor) {
            EXPECT_EQ(JOXSWManagerEntry::getProgressMonitor(), nullptr); // each entry publishes for itself
            return std::make_unique<ScriptedEntry>(script_, monitor);
        });
    }
    void TearDown() override
    {
        // The installed factory captures this fixture, so it has to be taken out before the
        // fixture is gone.
        setSWManagerEntryFactory({});
        if (dialog_ != nullptr) {
            dialog_->Destroy();
            // Destroy only marks the dialog for deletion; idle processing carries it out before
            // the next test begins.
            wxTheApp->ProcessIdle();
        }
    }

    // The element 65530 stands for all units; the file and the bootloader flag are then ignored.
    JOXSAUpgrade* open(bool admin, IConnectionManager* manager, std::uint32_t element = 65530,
                       const std::string& file = {}, bool viaBootloader = false)
    {
        dialog_ = new JOXSAUpgrade(nullptr, admin, 0, wxDefaultSize);
        // The pause between two looks at a unit, cut to a millisecond so that waiting for the
        // bootloader costs next to no time.
        dialog_->waitStep = std::chrono::milliseconds(1);
        if (element == 65530)
            dialog_->prepareUpgradeAll(manager);
        else
            dialog_->prepareElementUpgrade(manager, element, file, viaBootloader);
        dialog_->Show();
        return dialog_;
    }

    // Handles the event before returning, so a modal dialog opened by the button appears inside
    // this call and wxTEST_DIALOG can answer it. The button's enabled state is not checked on this
    // way.
    void click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog_->button(id));
        dialog_->GetEventHandler()->ProcessEvent(event);
    }

    /// Waits until the run ended and its finished event was applied.
    bool finished()
    {
        // Both conditions are needed: the run can be over before its event has been handled, and
        // Quit, disabled during a run, comes back only with that event.
        return vexo::test::pumpUntil(
            [&] { return !dialog_->ongoing() && dialog_->button(Ids::UpgradeQuit)->IsEnabled(); });
    }

    std::string logText() const { return dialog_->logView()->GetValue().utf8_string(); }

    Script script_;
    JOXSAUpgrade* dialog_ = nullptr;
};

// An ordinary user gets a single run that is not forced. Success swaps Start for Done, and the
// progress monitor is no longer published afterwards.
TEST_F(UpgradeDialogTest, UpgradeAllRunsOnceAndEndsWithDoneForAUser)
{
    open(false, nullptr);
    vexo::test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(logText(), "Please hit \"START\" to execute upgrade for all connected units.\n");
    EXPECT_FALSE(dialog_->button(Ids::UpgradeStartRepeated)->IsShown());
    EXPECT_FALSE(dialog_->button(Ids::UpgradeDone)->IsShown());
    click(Ids::UpgradeStart);
    ASSERT_TRUE(finished());
    EXPECT_EQ(script_.calls, std::vector<std::string>{"all forced=0"});
    EXPECT_TRUE(dialog_->button(Ids::UpgradeDone)->IsShown());
    EXPECT_FALSE(dialog_->button(Ids::UpgradeStart)->IsShown());
    EXPECT_EQ(JOXSWManagerEntry::getProgressMonitor(), nullptr);
}

// One entered text and what it should lead to: the number of runs, whether the log mentions the
// default value, and whether the upgrade is forced.
struct IterationCase {
    const char* name;
    const char* text;
    std::size_t runs;
    bool message;
    bool forced;
};

class StartRepeatedTest : public UpgradeDialogTest, public testing::WithParamInterface<IterationCase> {};

TEST_P(StartRepeatedTest, IterationsFromTheEnteredText)
{
    const IterationCase& c = GetParam();
    // Zero bootloader lookups: the unit is found running its application at the first look. The
    // object is local, so the run has to end before the test returns.
    OneUnitManager manager(0);
    open(true, &manager, 1234);
    EXPECT_TRUE(dialog_->button(Ids::UpgradeStartRepeated)->IsShown());
    // The question for the number opens during the click; the callback types the text before the
    // box is closed with OK.
    wxTEST_DIALOG(click(Ids::UpgradeStartRepeated),
                  ExpectDialog<wxTextEntryDialog>(wxID_OK, [&](wxTextEntryDialog* d) { d->SetValue(c.text); }));
    ASSERT_TRUE(finished());
    ASSERT_EQ(script_.calls.size(), c.runs);
    EXPECT_EQ(script_.calls.front(), std::string("element 1234 forced=") + (c.forced ? "1" : "0"));
    const std::string log = logText();
    // Compared with the expected flag and not just searched for, so the message must also be
    // missing when the text was valid.
    EXPECT_EQ(log.find("Wrong iteration value entered - default value: 1 will be used: ") != std::string::npos,
              c.message)
        << log;
    // The summary is for repeated runs only; with a single run it must not appear.
    EXPECT_EQ(log.find("MULTIPLE upgrade successful, number of iterations: " + std::to_string(c.runs)) !=
                  std::string::npos,
              c.runs > 1);
    // The unit runs its application: one look between iterations, none after the last.
    std::size_t looks = 0;
    // Advancing by one after a match moves the search past it; otherwise the same line would be
    // found forever.
    for (std::size_t p = 0; (p = log.find("got OUT from Bootloader state.", p)) != std::string::npos; ++p)
        ++looks;
    // Three runs have two gaps between them, hence two looks; a single run has none.
    EXPECT_EQ(looks, c.runs - 1);
}

// Leading digits are enough, so "12abc" gives 12 runs without a message, while "abc", "0" and "-2"
// fall back to one run that is not forced. Test names allow only letters, digits and underscores,
// so the name is used and not the text.
INSTANTIATE_TEST_SUITE_P(Texts, StartRepeatedTest,
                         testing::Values(IterationCase{"three", "3", 3, false, true},
                                         IterationCase{"letters", "abc", 1, true, false},
                                         IterationCase{"digitsThenLetters", "12abc", 12, false, true},
                                         IterationCase{"zero", "0", 1, true, false},
                                         IterationCase{"negative", "-2", 1, true, false}),
                         [](const testing::TestParamInfo<IterationCase>& info) { return info.param.name; });

TEST_F(UpgradeDialogTest, RepeatedRunWaitsForTheUnitToLeaveItsBootloader)
{
    // The first three lookups find the unit in its bootloader and the fourth finds it out. Two
    // runs have one gap between them, so all three waiting lines come from the same wait.
    OneUnitManager manager(3);
    open(true, &manager, 1234);
    wxTEST_DIALOG(click(Ids::UpgradeStartRepeated),
                  ExpectDialog<wxTextEntryDialog>(wxID_OK, [](wxTextEntryDialog* d) { d->SetValue("2"); }));
    ASSERT_TRUE(finished());
    const std::string log = logText();
    std::size_t waits = 0;
    for (std::size_t p = 0; (p = log.find("Waiting for element: 1234 to get out from Bootloader state.", p)) !=
                            std::string::npos;
         ++p)
        ++waits;
    EXPECT_EQ(waits, 3u);
    EXPECT_NE(log.find("Element: 1234 got OUT from Bootloader state."), std::string::npos);
    EXPECT_EQ(script_.calls.size(), 2u);
}

TEST_F(UpgradeDialogTest, FailuresOfOneRunAreNotReportedByTheNext)
{
    open(false, nullptr);
    // Both calls report success, so the reported result alone has to make the first run count as
    // failed.
    script_.answers = {true, true};
    script_.resultsToAdd = {"unit 7 did not answer"};
    click(Ids::UpgradeStart);
    ASSERT_TRUE(finished());
    EXPECT_NE(logText().find("Following errors have been detected: \n"), std::string::npos);
    EXPECT_NE(logText().find("  - unit 7 did not answer \n"), std::string::npos);
    // Start stays available after a failure, which is what allows the second run below.
    EXPECT_FALSE(dialog_->button(Ids::UpgradeDone)->IsShown());

    // Emptied so that the search after the second run cannot find the messages of the first.
    dialog_->logView()->Clear();
    click(Ids::UpgradeStart);
    ASSERT_TRUE(finished());
    EXPECT_EQ(logText().find("Following errors"), std::string::npos) << logText();
    EXPECT_TRUE(dialog_->button(Ids::UpgradeDone)->IsShown());
}

TEST_F(UpgradeDialogTest, ClosingIsRefusedWhileARunGoesOn)
{
    open(false, nullptr);
    // Set before the click, while no other thread is reading it yet.
    script_.block = true;
    click(Ids::UpgradeStart);
    // Waits until the entry has been called, so the attempt to close falls surely within the run.
    // The lock is needed because the run's thread fills the list.
    ASSERT_TRUE(vexo::test::pumpUntil([&] {
        std::lock_guard<std::mutex> lock(script_.mutex);
        return !script_.calls.empty();
    }));
    // With false the close request may be refused; the dialog warns and stays open.
    wxTEST_DIALOG(dialog_->Close(false), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the warning"));
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_TRUE(dialog_->ongoing());
    EXPECT_FALSE(dialog_->button(Ids::UpgradeQuit)->IsEnabled());
    {
        // Changed under the mutex, so the waiting thread cannot miss the wake-up between checking
        // the flag and going to sleep.
        std::lock_guard<std::mutex> lock(script_.mutex);
        script_.block = false;
    }
    script_.wake.notify_all();
    ASSERT_TRUE(finished());
    dialog_->Close(false);
    // The close only hides the dialog, which can still be asked here; the fixture destroys it
    // later.
    EXPECT_FALSE(dialog_->IsShown());
}

TEST_F(UpgradeDialogTest, OneUnitWithAFileGoesThroughTheBootloaderWithValidation)
{
    OneUnitManager manager(0);
    open(false, &manager, 1234, "/fw/unit_v19.0.5973.hex", true);
    ASSERT_NE(dialog_->validationBox(), nullptr);
    EXPECT_TRUE(dialog_->validationBox()->GetValue());
    vexo::test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(logText(), "Starting upgrade for: \nElement id : 1234\nFile: /fw/unit_v19.0.5973.hex\n");
    click(Ids::UpgradeStart);
    ASSERT_TRUE(finished());
    // With a file and the way through the bootloader the upgrade is forced and conditional even
    // for an ordinary user, and validation follows the box, which starts ticked.
    EXPECT_EQ(script_.calls,
              std::vector<std::string>{"file 1234 /fw/unit_v19.0.5973.hex forced=1 conditional=1 validation=1"});
}

// Runs the same steps without and with a service process on the chosen port. In both cases the
// dialog must end with OK and the configuration must hold the expected level, which for a
// requested 5 is 3.
TEST(LoggingDialog, WritesTheLevelAndAsksTheSupervisorToRestartTheService)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    vexo::test::writeServicePort(port);
    ConfigReader* config = ConfigReader::getInstance();
    struct Case {
        const char* name;
        bool supervisor;
        int level;
        std::string stored;
    };
    const Case cases[] = {{"supervisorDown", false, 5, "3"}, {"supervisorUp", true, -1, "-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the first one starts with nothing running.
        sim::ServiceProcess service;
        if (c.supervisor) {
            ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {}));
        }
        auto* dialog = new VexoLoggerManager(nullptr);
        dialog->restartDelay = std::chrono::milliseconds(1);
        int result = 0;
        // applyLoggingLevel returns only after its modal dialog ends. The callback therefore keeps
        // events going until the dialog is no longer busy, and OK is sent after that.
        wxTEST_DIALOG(result = dialog->applyLoggingLevel(c.level),
                      ExpectDialog<VexoLoggerManager>(wxID_OK, [](VexoLoggerManager* d) {
                          // The close box is refused while the level is applied.
                          vexo::test::pumpUntil([&] { return !d->busy(); });
                      }));
        EXPECT_EQ(result, wxID_OK);
        dialog->Destroy();
        EXPECT_EQ(config->getValue("logs/level", true, 1), c.stored);
        service.stop();
    }
}

TEST(SoftwareUpdateDialog, DownloadsTheInstallerAndShowsWhereItIs)
{
    const std::string pki = vexo::test::dataFolder() + "pki/";
    fs::create_directories(pki);
    fs::create_directories(vexo::test::dataFolder() + "tmp");
    // The certificate has to name the address that the client connects to, and the client is given
    // the matching authority file below; without either, the TLS connection would be refused.
    ASSERT_TRUE(vexo::test::makeTestCertificates(pki, "IP:127.0.0.1"));
    vexo::test::HttpsTestServer server;
    ASSERT_TRUE(server.start(pki + "server.pem", pki + "server.key"));
    server.route("/download/", vexo::test::HttpsTestServer::ok("<a href=\"https://" + server.site() +
                                                               "/uploads/Lorvenix_v20.0.0.exe\">new</a>"));
    server.route("/uploads/Lorvenix_v20.0.0.exe", vexo::test::HttpsTestServer::ok(std::string(50000, 'z')));

    auto* dialog = new JOXSASWUpgrade(nullptr);
    // Set before prepare() and the start, so the check goes to the local server. The lambda refers
    // to locals of this test and must not be called after it.
    dialog->options = [&] {
        UpdateCheckOptions o;
        o.site = server.site();
        o.caBundle = pki + "ca.pem";
        o.reference = VersionInfo{19, 0, 5973};
        return o;
    };
    dialog->prepare();
    dialog->Show();
    EXPECT_FALSE(dialog->button(Ids::SoftwareCancel)->IsShown());
    wxCommandEvent start(wxEVT_BUTTON, Ids::SoftwareStart);
    dialog->GetEventHandler()->ProcessEvent(start);
    // Visible as soon as the click has been handled, while the download still goes on.
    EXPECT_TRUE(dialog->button(Ids::SoftwareCancel)->IsShown());
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return dialog->finished(); }));
    const std::string stored = vexo::test::dataFolder() + "tmp/Lorvenix_v20.0.0.exe";
    EXPECT_EQ(dialog->installerPath(), stored);
    EXPECT_EQ(dialog->mainGauge()->GetValue(), 100);
    EXPECT_NE(dialog->logView()->GetValue().utf8_string().find("Installer saved to: " + stored), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(stored.c_str(), &info), 0);
    // The mask 0111 covers the execute bits of owner, group and others: the stored installer must
    // have none of them.
    EXPECT_EQ(info.st_mode & 0111, 0u);
    EXPECT_FALSE(dialog->button(Ids::SoftwareStart)->IsEnabled());
    EXPECT_TRUE(dialog->button(Ids::SoftwareQuit)->IsShown());
    dialog->Destroy();
}

// The answers are numbers: 0 for yes, 1 for no and 2 for cancel. Callers depend on yes being 0, so
// the result must not be read as a boolean.
TEST(DialogHelper, AnswersAndTheWarningLogLine)
{
    wxTEST_DIALOG(EXPECT_EQ(DialogHelper::askYesNoCancel("Save?"), 0), wxExpectModal<wxMessageDialog>(wxID_YES));
    wxTEST_DIALOG(EXPECT_EQ(DialogHelper::askYesNoCancel("Save?"), 2), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    wxTEST_DIALOG(EXPECT_EQ(DialogHelper::askYesNo("Sure?"), 1), wxExpectModal<wxMessageDialog>(wxID_NO));
    wxTEST_DIALOG(DialogHelper::showWarning("Can't change ID, because other unit is connected with same ID"),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
}

// Written as literals on purpose: other tests compare pixels with the palette functions themselves
// and would not notice a changed value.
TEST(Palette, FixedValues)
{
    EXPECT_EQ(JOXColours::background(), wxColour(9, 20, 33));
    EXPECT_EQ(JOXColours::paramGroupRose(), wxColour(217, 144, 138));
    EXPECT_EQ(JOXColours::paramGroupRed(), wxColour(217, 122, 107));
    EXPECT_EQ(JOXColours::accentCyan().Alpha(), 255);
}

} // namespace

