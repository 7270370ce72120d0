// The support command: the diagnostics selection dialog, the whole command
// against the simulated service run as a process (logging level raised and
// restored through the supervisor, package, e-mail), a package step that
// fails, the package read back with wxZipInputStream, and the e-mail step
// with a recording link opener.
#include "frame_fixture.h"
#include "modal_script.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/diagnostics_selection_dialog.h>
#include <manager_ui/event_ids.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_ui/sequence_dialog.h>
#include <manager_pages/support_package.h>

#include <manager_core/support_mail.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <sim_units/service_protocol.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>

#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/recording_opener.h>
#include <test_support/temp_data_folder.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace JOX;
using vexo::test::dataFolder;
using vexo::test::duringModal;
using vexo::test::ModalScript;
using vexo::test::pressButton;
using vexo::test::pressMouse;
using vexo::test::textsBelow;
namespace fs = std::filesystem;

// Plain copies of what the tests compare, so an entry stays usable after the zip stream and its
// wxZipEntry are gone.
struct ZipEntry {
    std::string name;
    std::string content;
    wxDateTime time;
};

// Reads the archive front to back as a stream and returns the entries in stored order. The checks
// in here are non-fatal: after a failure the caller still gets whatever was read up to that point.
std::vector<ZipEntry> readZip(const std::string& path)
{
    std::vector<ZipEntry> entries;
    wxFFileInputStream file(wxString::FromUTF8(path));
    EXPECT_TRUE(file.IsOk()) << path;
    wxZipInputStream zip(file, wxConvUTF8);
    std::unique_ptr<wxZipEntry> entry;
    // GetNextEntry hands over ownership of a new object, so reset() both frees the previous entry
    // and keeps the new one; the comma expression then tests the pointer, and null ends the loop.
    while (entry.reset(zip.GetNextEntry()), entry) {
        ZipEntry read{entry->GetInternalName().utf8_string(), {}, entry->GetDateTime()};
        char buffer[65536];
        // CanRead turns false at the end of the current entry, not of the archive. The last block
        // is usually shorter than the buffer, so LastRead gives the length to append, which also
        // keeps zero bytes within the content.
        while (zip.CanRead()) {
            zip.Read(buffer, sizeof buffer);
            read.content.append(buffer, zip.LastRead());
        }
        entries.push_back(std::move(read));
    }
    // GetNextEntry returns null at the regular end as well as on a damaged archive; the stream's
    // last error tells the two apart.
    EXPECT_EQ(zip.GetLastError(), wxSTREAM_EOF) << "the archive does not end cleanly";
    return entries;
}

/// The regular files below the data folder's `folder`, relative to the
/// data folder, with their contents.
std::map<std::string, std::string> filesBelow(const std::string& folder)
{
    // The error_code overloads keep a missing folder from throwing: the loop then does not run and
    // the map stays empty. The keys keep the folder name, as in "config/a.xml", so that they match
    // the keys of entriesByFile.
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataFolder() + folder, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), dataFolder()).string()] = vexo::test::readTextFile(it->path().string());
    return files;
}

/// The archive's entries by their path below the staging folder of
/// `reportId`; every entry must lie there.
std::map<std::string, ZipEntry> entriesByFile(const std::vector<ZipEntry>& entries, const std::string& reportId)
{
    const std::string staging = (dataFolder() + "tmp/" + reportId + "/").substr(1); // zip names have no leading '/'
    std::map<std::string, ZipEntry> byFile;
    for (const ZipEntry& entry : entries) {
        EXPECT_EQ(entry.name.rfind(staging, 0), 0u) << entry.name;
        // The min clamps the start position: substr throws if it lies beyond the end. A
        // 10-character name under a 30-character staging path gives substr(10), an empty key, and
        // the test goes on with the failure reported just above.
        byFile[entry.name.substr(std::min(staging.size(), entry.name.size()))] = entry;
    }
    return byFile;
}

/// A restart stops and starts the service process's work and reconnects the
/// program; on a loaded machine that takes well over the usual wait.
constexpr std::chrono::seconds RestartDeadline{45};

/// Counts the service's restarts on a connection of its own to the service
/// (beside the program's: the program's clients keep the supervisor endpoint
/// to themselves). A stopping service drops its clients, so each stop ends
/// the connection, which is then made again. A connection the service took
/// while running got at least the unit list or the "stopped" alarm; one it
/// refused while stopped gets nothing and is no restart.
class RestartCounter {
public:
    // Connects in the constructor itself, so connected() has its answer at once and no stop after
    // that goes unwatched. Without a connection no reader thread is started and the counter stays
    // at 0.
    explicit RestartCounter(std::uint16_t servicePort) : port_(servicePort), fd_(sim::connectLoopback(servicePort, 3000))
    {
        if (fd_.load() >= 0)
            reader_ = std::thread([this] { run(); });
    }
    // The order matters: set the flag, wake the reader, join it, then close. Closing before the
    // join could let the system give the same descriptor number to something else while the reader
    // still reads from it.
    ~RestartCounter()
    {
        stopping_ = true;
        {
            // The lock keeps the reader from swapping and closing the descriptor between the check
            // and the shutdown. If the reader swaps first, the new connection is shut down; if it
            // swaps afterwards, its loop sees stopping_ and ends.
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd_.load() >= 0)
                ::shutdown(fd_.load(), SHUT_RDWR);
        }
        if (reader_.joinable())
            reader_.join();
        // The descriptor can be -1 here, when the reader was told to stop before it had made a new
        // connection.
        if (fd_.load() >= 0)
            ::close(fd_.load());
    }
    bool connected() const { return fd_.load() >= 0; }
    /// The current connection has been served: a stop from now on counts.
    /// A stop that comes before the counter's new connection was served
    /// would go unseen, so a test waits for this before the next restart.
    bool serving() const { return serving_.load(); }
    // Written by the reader thread and polled by the test's thread, hence atomic.
    std::atomic<int> restarts{0};

private:
    // The reader thread: one pass of the outer loop per connection. It reads frames until the
    // connection ends, counts the end as a restart if the connection had been served, then
    // connects again. For example, unit list received, service stops: restarts goes from 0 to 1; a
    // following connection that ends without a frame leaves it at 1.
    void run()
    {
        sim::ServiceHeader header;
        std::vector<std::uint8_t> payload;
        while (!stopping_) {
            bool served = false;
            // Reading takes no lock, because after construction this thread is the one that
            // replaces fd_. The content of the frames is not looked at; that one arrived is
            // enough.
            while (sim::readServiceFrame(fd_.load(), header, payload)) {
                served = true;
                serving_ = true;
            }
            serving_ = false;
            // The destructor's shutdown ends the read as well, and that must not count as a
            // restart.
            if (served && !stopping_)
                ++restarts;
            int next = -1;
            // Retries until the service listens again or the counter is being destroyed. The mutex
            // is not held here, so the destructor does not have to wait for a connection attempt.
            while (!stopping_ && (next = sim::connectLoopback(port_, 200)) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Swapping and closing form one step under the lock, so the destructor sees either the
            // old descriptor still open or the new one. After a stop request next can be -1, which
            // marks that there is no connection.
            std::lock_guard<std::mutex> lock(mutex_);
            ::close(fd_.exchange(next));
        }
    }

    std::uint16_t port_;
    // The current connection, or -1 for none. Atomic because connected() and the destructor read
    // it while the reader thread may replace it.
    std::atomic<int> fd_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> serving_{false};
    // Guards the replacement of fd_ against the shutdown in the destructor; plain reads of fd_ do
    // without it.
    std::mutex mutex_;
    std::thread reader_;
};

/// Puts `path` into a file dialog as the user's choice; the toolkit's
/// chooser takes a new folder asynchronously.
void choose(wxFileDialog* dialog, const std::string& path)
{
    dialog->SetPath(wxString::FromUTF8(path));
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return dialog->GetPath().utf8_string() == path; }))
        << dialog->GetPath().utf8_string();
}

/// The logging dialog runs its modal loop and ends by itself; any other
/// dialog fails the test.
int loggingDialogOnly(wxDialog* dialog)
{
    // wxID_NONE leaves the dialog to run its own modal loop, while another id answers in its
    // place. Answering an unexpected dialog with cancel keeps the test from hanging in it.
    if (vexo::test::className(dialog) == "VexoLoggerManager")
        return wxID_NONE;
    ADD_FAILURE() << "unexpected " << vexo::test::className(dialog);
    return wxID_CANCEL;
}

// Compares whole texts, not parts of them: a label that merely contains the wanted words does not
// count.
bool hasText(wxWindow* window, const std::string& text)
{
    const auto texts = textsBelow(window);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Reads the user source, the same one the tests write the level to, so it shows what the command
// has stored and not a default from elsewhere.
std::string storedLevel()
{
    return ConfigReader::getInstance()->getValue(ConfigKeys::LogsLevel, true, ConfigSource::User);
}

// Table-driven: 2 cards with 5 press targets give 10 cases, and three special ones make 13. A
// press on any part of a card must end the dialog with wxID_OK and that card's index; "card1link",
// for instance, expects selection 1. Both ways of cancelling expect wxID_CANCEL with the selection
// at 0.
TEST(DiagnosticsSelection, APressOnACardChoosesItsMethodAndBackOrTheCloseBoxCancel)
{
    enum class How { Press, AccentBarThenBack, CloseBox, RealClick };
    struct Case {
        std::string name;
        int card;
        int target;
        How how;
        int result;
        int selection;
    };
    std::vector<Case> cases;
    // The order is that of the vector pressTargets returns, so an index here is also the index of
    // the window pressed: 2 is the title, 4 the link.
    const char* const targets[] = {"panel", "icon", "title", "description", "link"};
    for (int card = 0; card < 2; ++card)
        for (int target = 0; target < 5; ++target)
            cases.push_back({"card" + std::to_string(card) + targets[target], card, target, How::Press, wxID_OK, card});
    cases.push_back({"accentBarsTakeNoPress", 0, 0, How::AccentBarThenBack, wxID_CANCEL, 0});
    cases.push_back({"closeBox", 0, 0, How::CloseBox, wxID_CANCEL, 0});
    cases.push_back({"realClickOnTheSecondTitle", 1, 2, How::RealClick, wxID_OK, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = new DiagnosticsSelectionDialog(nullptr);
        EXPECT_EQ(dialog->GetTitle(), "_SUPPORT");
        // GetLabelText returns the text without mnemonic markup, so a literal ampersand shows up
        // as a single one here.
        EXPECT_EQ(static_cast<wxStaticText*>(dialog->pressTargets(1)[2])->GetLabelText(), "REPRODUCE & SEND");
        EXPECT_EQ(dialog->pressTargets(0)[4]->GetId(), Ids::SupportSendData);
        EXPECT_EQ(dialog->pressTargets(1)[4]->GetId(), Ids::SupportReproduce);
        int result = 0;
        {
            // The action has to run inside the dialog's modal loop, because presses there are what
            // ends it. The handler therefore hands it to duringModal and returns wxID_NONE, so
            // that ShowModal goes on into the loop.
            ModalScript script([&](wxDialog* d) {
                duringModal(d, [&] {
                    wxWindow* target = dialog->pressTargets(c.card)[static_cast<std::size_t>(c.target)];
                    if (c.how == How::Press) {
                        pressMouse(target);
                    } else if (c.how == How::RealClick) {
                        // A real click passes through the event queue and takes effect later, so
                        // it is given a condition to wait for: the return code is 0 until the
                        // dialog ends with a non-zero id.
                        EXPECT_TRUE(vexo::test::realClick(target, [&] { return dialog->GetReturnCode() != 0; }));
                    } else if (c.how == How::CloseBox) {
                        dialog->Close(false);
                    } else {
                        pressMouse(dialog->accentBar(0));
                        pressMouse(dialog->accentBar(1));
                        // Both bars have been pressed by now; the dialog must still be open, and
                        // it is the back button that ends it.
                        EXPECT_TRUE(dialog->IsModal());
                        pressButton(dialog->backButton());
                    }
                });
                return wxID_NONE;
            });
            result = dialog->ShowModal();
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog->getSelection(), c.selection);
        // Destroy on a top-level window merely schedules the deletion. The idle pass after it
        // carries the deletion out, so no dialog is left over when the next case creates its own.
        dialog->Destroy();
        wxTheApp->ProcessIdle();
    }
}

// Common ground of the command's tests: a log capture to search for messages, a scratch folder,
// and a restart delay cut to a millisecond. The delay is set in SetUp because the page options
// have to be in place before a test makes its frame.
class SupportTest : public vexo::test::FrameTest {
protected:
    void SetUp() override { pageOptions_.loggingRestartDelay = std::chrono::milliseconds(1); }

    vexo::test::LogCapture capture_;
    // Lies apart from the data folder, so archives, the unit scenario and the link targets are not
    // among the files that get packed.
    vexo::test::TempFolder out_;
};

// Runs the command twice against one service process. The first run quits after the level was
// raised and leaves it at 5; the second goes to the end and restores it to 3. That makes three
// restarts: 1 in the first run, 2 and 3 in the second. Afterwards the archive is compared with the
// data folder.
TEST_F(SupportTest, ReproduceAndSendGoesThroughTheSupervisorTheArchiveAndTheMailLink)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    ConfigReader* config = ConfigReader::getInstance();
    // The port has to be stored before the service process starts, since the start arguments name
    // the scenario alone. The counter connects to the same port.
    ASSERT_TRUE(config->setValue(ConfigKeys::NetworkServicePort, std::to_string(port), ConfigSource::User));
    ASSERT_TRUE(config->setValue(ConfigKeys::LogsLevel, "3", ConfigSource::User));
    // The length is given because a string built from the bare literal would end at the zero byte:
    // 6 + 1 + 5 = 12 bytes. It shows that binary content is packed unchanged.
    vexo::test::writeDataFile("queues/outbox/message_1.dat", std::string("queued\0bytes", 12));
    vexo::test::writeDataFile("config/Grüße.txt", "non-ASCII name");
    vexo::test::writeDataFile("logs/earlier_1.log", "an earlier log\n");
    const std::string scenario = out_.path() + "units.txt";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the service reads it.
    std::ofstream(scenario) << "unit id=2002 type=24 slot=254\nunit id=2003 type=20\n";
    sim::ServiceProcess service;
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {"--scenario", scenario}));
    // Connected before the frame exists and before the first restart, so that the count starts
    // from a running service.
    RestartCounter counter(port);
    ASSERT_TRUE(counter.connected());
    RuntimeOptions options;
    // Makes the program talk to the service process instead of simulating units itself. It has to
    // be configured before the frame is made on the runtime.
    options.mode = RuntimeOptions::Mode::Service;
    ASSERT_TRUE(VexoContextExt::configure(options));
    makeFrameOnRuntime(0, 0, {}, Flavour::Manager, 1024);
    auto unitCount = [&] {
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        frame_->connectionManager()->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
        return static_cast<int>(count);
    };
    // The scenario defines two units; seeing both means the program is connected and the service
    // has delivered its list.
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return unitCount() == 2; }));
    vexo::test::RecordingOpener opener;

    {
        SCOPED_TRACE("QUIT on the third page leaves the raised level");
        ModalScript script([&](wxDialog* d) {
            if (auto* selection = dynamic_cast<DiagnosticsSelectionDialog*>(d)) {
                duringModal(d, [selection] { pressMouse(selection->pressTargets(1)[2]); });
            } else if (auto* wizard = dynamic_cast<SequenceDialog*>(d)) {
                // The wizard pointer is captured by value: it is local to the handler, which has
                // returned by the time the modal loop runs this action.
                duringModal(d, [&, wizard] {
                    EXPECT_EQ(wizard->pageCount(), 3);
                    pressButton(wizard->nextButton());
                    pressButton(wizard->nextButton()); // the level goes up, the service restarts
                    EXPECT_EQ(storedLevel(), "5");
                    EXPECT_TRUE(vexo::test::pumpUntil([&] { return counter.restarts == 1 && counter.serving(); },
                                                      RestartDeadline));
                    EXPECT_TRUE(hasText(wizard->page(2), "REPRODUCE THE PROBLEM"));
                    pressButton(wizard->quitButton());
                });
            } else {
                return loggingDialogOnly(d);
            }
            return static_cast<int>(wxID_NONE);
        });
        command(Ids::Support);
        EXPECT_EQ(script.entered(),
                  (std::vector<std::string>{"DiagnosticsSelectionDialog", "SequenceDialog", "VexoLoggerManager"}));
        EXPECT_EQ(frame_->pageState(), 7);
        EXPECT_EQ(storedLevel(), "5");
        EXPECT_TRUE(capture_.has(1, "Operation cancelled!"));
        EXPECT_EQ(counter.restarts, 1);
    }

    // The cancelled run left the level at 5. Back at 3, the second run can show both the raise and
    // the return to the earlier value.
    ASSERT_TRUE(config->setValue(ConfigKeys::LogsLevel, "3", ConfigSource::User));
    // Spaces, an ampersand and a hash have a meaning of their own in links and command lines, so
    // this path shows whether it reaches the mail link whole.
    fs::create_directories(out_.path() + "my pkg & #1");
    const std::string packagePath = out_.path() + "my pkg & #1/Lorvenix Diagnostics.zip";
    std::string reportId;
    const wxDateTime before = wxDateTime::Now();
    {
        SCOPED_TRACE("REPRODUCE && SEND to the end");
        ModalScript script([&](wxDialog* d) {
            if (auto* selection = dynamic_cast<DiagnosticsSelectionDialog*>(d)) {
                duringModal(d, [selection] { pressMouse(selection->pressTargets(1)[4]); });
            } else if (auto* wizard = dynamic_cast<SequenceDialog*>(d)) {
                // Three wizards pass through this handler in one run: reproduce, choose the
                // directory, send the mail. The text on the first page tells them apart.
                duringModal(d, [&, wizard] {
                    if (hasText(wizard->page(0), "CLOSE APPLICATIONS")) {
                        EXPECT_EQ(storedLevel(), "3");
                        pressButton(wizard->nextButton());
                        EXPECT_EQ(storedLevel(), "3");
                        pressButton(wizard->nextButton());
                        // The stored level over the wizard's three Next presses is 3, 5, 3: the
                        // first changes nothing, the second raises it, the third restores it.
                        EXPECT_EQ(storedLevel(), "5");
                        EXPECT_TRUE(vexo::test::pumpUntil([&] { return counter.restarts == 2 && counter.serving(); },
                                                          RestartDeadline));
                        pressButton(wizard->nextButton());
                        EXPECT_EQ(storedLevel(), "3");
                        // No wait for serving() this time, because no further restart follows that
                        // could be missed.
                        EXPECT_TRUE(vexo::test::pumpUntil([&] { return counter.restarts == 3; }, RestartDeadline));
                    } else if (hasText(wizard->page(0), "SEND EMAIL")) {
                        EXPECT_TRUE(hasText(wizard->page(0), packagePath));
                        EXPECT_TRUE(hasText(wizard->page(0), "support@lorvenix.example"));
                        EXPECT_TRUE(wizard->quitButton()->IsShown());
                        pressButton(wizard->nextButton());
                    } else {
                        EXPECT_TRUE(hasText(wizard->page(0), "SELECT DIRECTORY"));
                        pressButton(wizard->nextButton());
                    }
                });
            } else if (auto* files = dynamic_cast<wxFileDialog*>(d)) {
                const std::string name = files->GetFilename().utf8_string();
                EXPECT_EQ(name.rfind("Lorvenix_Diagnostics_", 0), 0u) << name;
                // The suggested file name carries the report id behind the 21-character prefix. It
                // is the test's one source for the id, needed below for the staging folder, the
                // entry names and the mail link.
                reportId = name.substr(std::strlen("Lorvenix_Diagnostics_"));
                EXPECT_EQ(files->GetWildcard(), "*.zip");
                choose(files, packagePath);
                // The restarted service has its units back before the refresh.
                EXPECT_TRUE(vexo::test::pumpUntil([&] { return unitCount() == 2; }));
                return static_cast<int>(wxID_OK);
            } else {
                return loggingDialogOnly(d);
            }
            return static_cast<int>(wxID_NONE);
        });
        command(Ids::Support);
        // The order of the dialogs is the order of the steps. The logging dialog appears twice,
        // once for raising the level and once for restoring it.
        EXPECT_EQ(script.entered(),
                  (std::vector<std::string>{"DiagnosticsSelectionDialog", "SequenceDialog", "VexoLoggerManager",
                                            "VexoLoggerManager", "SequenceDialog", "wxFileDialog", "SequenceDialog"}));
    }
    const wxDateTime after = wxDateTime::Now();
    EXPECT_EQ(counter.restarts, 3);
    EXPECT_EQ(storedLevel(), "3");
    ASSERT_EQ(reportId.size(), 17u);
    EXPECT_FALSE(capture_.has("FINISH collect FILES Failed."));
    EXPECT_FALSE(capture_.has("showEMailSend Failed."));
    EXPECT_FALSE(fs::exists(dataFolder() + "tmp/" + reportId)); // the staging folder is gone

    // The mail program gets the prepared link as its only argument.
    ASSERT_TRUE(opener.waitForCalls(1));
    EXPECT_EQ(opener.calls(), (std::vector<std::vector<std::string>>{
                                  {supportMailLink("support@lorvenix.example", reportId, packagePath)}}));

    // One entry per regular file of config, logs and queues, equal contents
    // (logs go on growing after the copy), dated when packed.
    const auto entries = entriesByFile(readZip(packagePath), reportId);
    auto expected = filesBelow("config");
    // merge would keep the existing element on equal keys, but the keys start with "config/" and
    // "queues/" and cannot clash. Logs are left out because their files may have grown since the
    // copy.
    expected.merge(filesBelow("queues"));
    for (const auto& [file, content] : expected) {
        SCOPED_TRACE(file);
        const auto found = entries.find(file);
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(found, entries.end());
        EXPECT_EQ(found->second.content, content);
    }
    const auto logs = filesBelow("logs");
    for (const auto& [file, entry] : entries) {
        SCOPED_TRACE(file);
        // Zip entries keep their time in steps of two seconds, so an entry packed at 12:00:05 may
        // read 12:00:04. The margin stops that rounding from putting it before the start.
        EXPECT_TRUE(entry.time.IsBetween(before.Subtract(wxTimeSpan::Seconds(2)), after.Add(wxTimeSpan::Seconds(2))));
        if (file.rfind("logs/", 0) == 0) {
            ASSERT_TRUE(logs.count(file));
            // The packed log must be the beginning of the present one: with 100 bytes packed and
            // 130 on disk, the first 100 are compared.
            EXPECT_EQ(logs.at(file).substr(0, entry.content.size()), entry.content);
        } else {
            // The reverse of the loop above: outside the logs, the archive may hold nothing that
            // is not in config or queues.
            EXPECT_TRUE(expected.count(file));
        }
    }
    EXPECT_TRUE(entries.count("logs/earlier_1.log"));
    EXPECT_EQ(entries.at("config/Grüße.txt").content, "non-ASCII name");
    EXPECT_EQ(entries.at("queues/outbox/message_1.dat").content, std::string("queued\0bytes", 12));
    // The stored hardware configuration was refreshed from the service's units.
    ASSERT_TRUE(entries.count("config/hwconfig.xml"));
    const std::string& hwconfig = entries.at("config/hwconfig.xml").content;
    EXPECT_NE(hwconfig.find("-2002"), std::string::npos) << hwconfig;
    EXPECT_NE(hwconfig.find("-2003"), std::string::npos) << hwconfig;

    // The frame goes first, so the program's side is taken down while its service is still
    // running.
    destroyFrame();
    service.stop();
}

// The missing folder makes the copy fail after config and logs are already staged. The failure
// must be logged once at each of the two places that report it, and the command must end there,
// with neither a package nor a mail dialog.
TEST_F(SupportTest, SendDataWithoutAQueuesFolderFailsThePackageOnceAndSkipsTheMail)
{
    fs::remove_all(dataFolder() + "queues");
    // Taken before the frame is made, to show at the end that this path has not rewritten the
    // user's settings.
    const std::string userFileBefore = vexo::test::readTextFile(dataFolder() + "config/joxconfig_user.xml");
    makeFrame();
    vexo::test::RecordingOpener opener;
    const std::string packagePath = out_.path() + "package.zip";
    std::string reportId;
    ModalScript script([&](wxDialog* d) {
        if (auto* selection = dynamic_cast<DiagnosticsSelectionDialog*>(d)) {
            duringModal(d, [selection] { pressMouse(selection->pressTargets(0)[0]); });
        } else if (auto* wizard = dynamic_cast<SequenceDialog*>(d)) {
            duringModal(d, [wizard] {
                EXPECT_TRUE(hasText(wizard->page(0), "SELECT DIRECTORY"));
                pressButton(wizard->nextButton());
            });
        } else if (auto* files = dynamic_cast<wxFileDialog*>(d)) {
            reportId = files->GetFilename().utf8_string().substr(std::strlen("Lorvenix_Diagnostics_"));
            choose(files, packagePath);
            return static_cast<int>(wxID_OK);
        } else {
            ADD_FAILURE() << "unexpected " << vexo::test::className(d);
            return static_cast<int>(wxID_CANCEL);
        }
        return static_cast<int>(wxID_NONE);
    });
    command(Ids::Support);
    EXPECT_EQ(script.entered(),
              (std::vector<std::string>{"DiagnosticsSelectionDialog", "SequenceDialog", "wxFileDialog"}));
    const auto lines = capture_.defaultLines();
    EXPECT_EQ(vexo::test::LogCapture::count(lines, 1, "Couldn't copy directory: " + dataFolder() + "queues"), 1u);
    EXPECT_EQ(vexo::test::LogCapture::count(lines, 2, "FINISH collect FILES Failed."), 1u);
    // The cause must be logged before the summary of the failed step.
    EXPECT_LT(vexo::test::LogCapture::lineOf(lines, "Couldn't copy directory: "),
              vexo::test::LogCapture::lineOf(lines, "FINISH collect FILES Failed."));
    EXPECT_FALSE(capture_.has("showEMailSend Failed."));
    // The staging folder keeps what was copied; no package, no mail.
    const std::string staging = dataFolder() + "tmp/" + reportId + "/";
    EXPECT_TRUE(fs::exists(staging + "config/joxconfig_user.xml"));
    EXPECT_TRUE(fs::is_directory(staging + "logs"));
    EXPECT_FALSE(fs::exists(packagePath));
    EXPECT_TRUE(opener.calls().empty());
    // SEND DATA leaves the logging configuration alone.
    EXPECT_EQ(vexo::test::readTextFile(dataFolder() + "config/joxconfig_user.xml"), userFileBefore);
    EXPECT_FALSE(capture_.has("Log level"));
}

// Calls the package builder directly, without dialogs. It covers what goes in, the clean-up of the
// staging folder after success, archives that cannot be written, and report ids that must be
// refused.
TEST_F(SupportTest, PackageHoldsEveryFileOnceAndAFailedArchiveKeepsTheStagingFolder)
{
    vexo::test::writeDataFile("config/a.xml", "<a/>");
    vexo::test::writeDataFile("config/deep/er/Grüße.txt", "tief");
    vexo::test::writeDataFile("queues/q.dat", "q");
    vexo::test::writeDataFile("queues/empty.dat", "");
    // A folder without files must not produce an entry: the loop over the archive below accepts
    // nothing but known files and logs.
    fs::create_directories(dataFolder() + "queues/no_files_here");
    // Left in the staging folder of the very id used below, so it must be cleared before packing.
    // The folder of id 999 beside it must stay untouched.
    vexo::test::writeDataFile("tmp/1234/left_from_before.txt", "old");
    vexo::test::writeDataFile("tmp/999/other_run.txt", "other");
    makeFrame(); // units simulated in this process
    IConnectionManager* manager = frame_->connectionManager();

    const std::string packagePath = out_.path() + "pkg.zip";
    const wxDateTime before = wxDateTime::Now();
    ASSERT_TRUE(buildSupportPackage(frame_, "1234", packagePath, manager));
    const wxDateTime after = wxDateTime::Now();
    EXPECT_TRUE(capture_.has(2, "Strange output folder exists: " + dataFolder() + "tmp/1234"));
    EXPECT_FALSE(fs::exists(dataFolder() + "tmp/1234"));
    EXPECT_TRUE(fs::exists(dataFolder() + "tmp/999/other_run.txt"));
    const auto entries = entriesByFile(readZip(packagePath), "1234");
    auto expected = filesBelow("config");
    expected.merge(filesBelow("queues"));
    for (const auto& [file, content] : expected) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(entries.count(file));
        EXPECT_EQ(entries.at(file).content, content);
    }
    std::size_t logEntries = 0;
    for (const auto& [file, entry] : entries) {
        EXPECT_TRUE(expected.count(file) || file.rfind("logs/", 0) == 0) << file;
        logEntries += file.rfind("logs/", 0) == 0 ? 1 : 0;
        EXPECT_TRUE(entry.time.IsBetween(before.Subtract(wxTimeSpan::Seconds(2)), after.Add(wxTimeSpan::Seconds(2))));
    }
    // Contents of logs may change while the test runs, so they are compared by number: as many log
    // entries as there are log files.
    EXPECT_EQ(logEntries, filesBelow("logs").size());
    EXPECT_EQ(entries.at("config/deep/er/Grüße.txt").content, "tief");
    EXPECT_FALSE(entries.count("left_from_before.txt"));
    const std::string& hwconfig = entries.at("config/hwconfig.xml").content;
    EXPECT_NE(hwconfig.find("-1001"), std::string::npos);
    EXPECT_NE(hwconfig.find("-2002"), std::string::npos);

    // An empty folder packs into an archive without entries: nothing but the
    // 22-byte end of the central directory, which counts no entry.
    fs::create_directories(out_.path() + "empty");
    ASSERT_TRUE(zipDirectory(nullptr, out_.path() + "empty", out_.path() + "empty.zip"));
    const std::string empty = vexo::test::readTextFile(out_.path() + "empty.zip");
    ASSERT_EQ(empty.size(), 22u);
    EXPECT_EQ(empty.substr(0, 4), "PK\x05\x06");
    EXPECT_EQ(empty.substr(8, 4), std::string(4, '\0')); // entries on this disk and in all

    // An archive that cannot be written fails the step and keeps the staging folder.
    fs::create_directories(out_.path() + "a folder.zip");
    struct Failure {
        const char* name;
        const char* reportId;
        std::string archive;
        const char* logged;
    };
    // A report id per case gives each its own staging folder to check. The first two archives
    // cannot be opened; /dev/full opens, but writing to it fails as on a full disk, so the error
    // comes up later, during the writing.
    const Failure failures[] = {
        {"folderMissing", "2001", out_.path() + "no/such/folder/p.zip", "Can't open archive file: "},
        {"archiveIsAFolder", "2002", out_.path() + "a folder.zip", "Can't open archive file: "},
        {"deviceFull", "2003", "/dev/full", "/dev/full"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(buildSupportPackage(frame_, f.reportId, f.archive, manager));
        EXPECT_TRUE(capture_.has(1, f.logged));
        EXPECT_TRUE(capture_.has(1, std::string("The support package could not be written: ") + f.archive));
        EXPECT_TRUE(fs::exists(dataFolder() + "tmp/" + f.reportId + "/config/a.xml"));
        EXPECT_TRUE(fs::exists(dataFolder() + "tmp/" + f.reportId + "/queues/q.dat"));
    }
    // The clean-up after a failed archive must not remove a folder that already had that name.
    EXPECT_TRUE(fs::is_directory(out_.path() + "a folder.zip"));

    // The staging folder is named after the report id and nothing else.
    for (const char* id : {"", "..", "../config", "12/34", "12a"}) {
        // Below tmp/, an empty id would mean tmp itself, ".." the data folder and "../config" the
        // configuration. As a staging folder found in place is cleared first, accepting such an id
        // would delete them; the checks after the loop show they are still there.
        SCOPED_TRACE(id);
        EXPECT_FALSE(buildSupportPackage(frame_, id, out_.path() + "x.zip", manager));
    }
    EXPECT_TRUE(fs::exists(dataFolder() + "config/a.xml"));
    EXPECT_TRUE(fs::exists(dataFolder() + "tmp/999/other_run.txt"));
    EXPECT_FALSE(fs::exists(out_.path() + "x.zip"));
}

// Links in the data folder are never followed: neither a linked key file
// nor a linked home folder, in config or in logs, reaches the package, and
// a named pipe is left out without stopping it.
TEST_F(SupportTest, PackageHoldsTheDataFolderOnlyNoLinkedFileOrFolder)
{
    const std::string outside = out_.path() + "home/";
    fs::create_directories(outside + ".ssh");
    std::ofstream(outside + ".ssh/id_rsa") << "PRIVATE KEY";
    fs::create_directories(outside + "Documents");
    std::ofstream(outside + "Documents/private.txt") << "PRIVATE TEXT";
    vexo::test::writeDataFile("config/own.xml", "<own/>");
    vexo::test::writeDataFile("logs/own.log", "own log\n");
    for (const char* folder : {"config/", "logs/"}) {
        // The links carry "_link" in their names and their targets contain "PRIVATE", so a
        // followed link shows up by name or by content.
        fs::create_symlink(outside + ".ssh/id_rsa", dataFolder() + folder + "id_rsa_link");
        fs::create_symlink(outside, dataFolder() + folder + "home_link");
    }
    // Opening a pipe for reading waits for a writer, and there is none here: a copy that tried to
    // open it would hang.
    ASSERT_EQ(::mkfifo((dataFolder() + "logs/pipe").c_str(), 0600), 0);
    makeFrame();

    const std::string packagePath = out_.path() + "pkg.zip";
    ASSERT_TRUE(buildSupportPackage(frame_, "4321", packagePath, frame_->connectionManager()));
    const auto entries = entriesByFile(readZip(packagePath), "4321");
    EXPECT_EQ(entries.at("config/own.xml").content, "<own/>");
    EXPECT_EQ(entries.at("logs/own.log").content, "own log\n");
    for (const auto& [file, entry] : entries) {
        SCOPED_TRACE(file);
        EXPECT_EQ(file.find("_link"), std::string::npos);
        EXPECT_EQ(file.find("pipe"), std::string::npos);
        EXPECT_EQ(entry.content.find("PRIVATE"), std::string::npos);
    }
    // Clearing the staging folder deletes files; this shows that no deletion went through a link
    // to its target.
    EXPECT_EQ(vexo::test::readTextFile(outside + ".ssh/id_rsa"), "PRIVATE KEY") << "the targets are left alone";
    EXPECT_TRUE(fs::is_symlink(dataFolder() + "config/home_link"));
    EXPECT_FALSE(fs::exists(dataFolder() + "tmp/4321"));
}

TEST_F(SupportTest, MailStepHandsThePreparedLinkToTheMailProgramOnlyOnNext)
{
    vexo::test::RecordingOpener opener;
    struct Case {
        const char* name;
        const char* contact; ///< the support-address setting; null: the default
        std::string path;
        bool quit;
    };
    // The order counts: the contact set for the last case stays in the configuration, so the cases
    // that expect the default address come before it.
    const Case cases[] = {
        {"spaces", nullptr, out_.path() + "my files/package 1.zip", false},
        {"quit", nullptr, out_.path() + "never.zip", true},
        {"ampersandHashPercent", "desk@studio.example", out_.path() + "R&D #2/100% done.zip", false},
    };
    std::size_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contact != nullptr) {
            ASSERT_TRUE(ConfigReader::getInstance()->setValue("core/support-contact", c.contact, ConfigSource::User));
        }
        const std::string address = c.contact != nullptr ? c.contact : "support@lorvenix.example";
        ModalScript script([&](wxDialog* d) {
            auto* wizard = dynamic_cast<SequenceDialog*>(d);
            EXPECT_NE(wizard, nullptr);
            if (wizard == nullptr)
                return static_cast<int>(wxID_CANCEL);
            duringModal(d, [&, wizard] {
                EXPECT_EQ(wizard->pageCount(), 1);
                EXPECT_TRUE(hasText(wizard->page(0), c.path));
                EXPECT_TRUE(hasText(wizard->page(0), address));
                pressButton(c.quit ? wizard->quitButton() : wizard->nextButton());
            });
            return static_cast<int>(wxID_NONE);
        });
        // The call returns once the dialog has ended: true after Next, false after QUIT.
        EXPECT_EQ(showEMailSend(nullptr, "17040672000000000", c.path), !c.quit);
        if (c.quit) {
            EXPECT_TRUE(capture_.has(1, "Operation cancelled!"));
        } else {
            ++calls;
            ASSERT_TRUE(opener.waitForCalls(calls));
            EXPECT_EQ(opener.calls().back(),
                      std::vector<std::string>{supportMailLink(address, "17040672000000000", c.path)});
        }
        wxTheApp->ProcessIdle();
    }
    // Gives a late, unwanted call time to arrive before the final count, which must be 2: the two
    // cases that pressed Next.
    vexo::test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(opener.calls().size(), calls);
}

} // namespace
