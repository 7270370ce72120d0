// The workspace page with the real vtCrestor bundle against a chassis and two
// vtCrestor units simulated in this process: sessions made, saved (Ctrl+S),
// closed and opened again through the page; a failed save; MIDI events that
// load a session or move a parameter; the editor over the manage window with
// the hole cut into that window; detached windows with their header strips;
// auto-show; and the window's requests to the frame.
#include "../../src/manager/ui/src/x11_shape_p.h"
#include "../host/hosted_units.h"
#include "mapping_window_driver.h"
#include "modal_script.h"
#include "child_program.h"

#include <manager_ui/manage_page.h>
#include <manager_ui/wx_run_loop.h>

#include <bridge/slint_midi_dialog.h>
#include <midi/midi_mapping_model.h>

#include <host/plugin_provider.h>
#include <plugin_controller/iplugin_controller.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>
#include <midi/jox_midi_manager.h>
#include <midi/memory_midi_input.h>
#include <runtime/runtime_options.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <views_contract/ijox_manage_window.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_wx/wx_testing.h>

#include <vst3/iedit_controller.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>

namespace manage_page_test {

using namespace JOX;
using namespace vexo::test::host;
using vexo::test::pumpUntil;
namespace fs = std::filesystem;

/// The manage window as the page sees it: every header call recorded, its
/// native window a real top-level window of the test (for the hole).
class RecordingManageWindow : public IJOXManageWindow {
public:
    // What the page last asked of one header strip. The record stays after the strip is destroyed,
    // with just the flag set, so a test can still look at it.
    struct Header {
        std::string title;
        std::string status;
        int width = 0;
        bool dark = false;
        bool destroyed = false;
        int refreshes = 0;
    };

    explicit RecordingManageWindow(wxFrame* window) : window_(window) {}
    bool initializeWindow(NativeWindow, float, float, float) override { return true; }
    void destroyWindow() override {}
    void setGeometry(int, int, int, int) override {}
    void resizeWindow(int, int) override {}
    void setScaleFactor(float) override {}
    void refreshGUI(bool) override { ++refreshes; }
    void refreshGUITimer() override {}
    unsigned int getRefreshGUITimerFreq() override { return 1000; }
    void setSelectedDeviceId(int id) override { selected.push_back(id); }
    void registerLogManager(IPluginLogDelegate*) override {}
    void registerManageApp(IManageApp*) override {}
    void runStandaloneEventLoop() override {}
    void quitStandaloneEventLoop() override {}
    // The page cuts its hole into this window, so the handle has to belong to a real window on the
    // X server.
    NativeWindow getHWND() override { return X11::handleOf(window_); }
    DetachedHeaderHandle createDetachedHeaderView(void*, int width, int, const std::string& title,
                                                  const std::string& status, bool dark) override
    {
        // The handle carries the record's address. Each record is allocated on its own, so growth
        // of the vector moves the pointers but not the records, and earlier handles stay valid.
        headers.push_back(std::make_unique<Header>(Header{title, status, width, dark}));
        return {headers.back().get()};
    }
    void destroyDetachedHeaderView(DetachedHeaderHandle header) override { of(header).destroyed = true; }
    void refreshDetachedHeaderView(DetachedHeaderHandle header) override { ++of(header).refreshes; }
    void updateDetachedHeaderStatus(DetachedHeaderHandle header, const std::string& status) override
    {
        of(header).status = status;
    }
    void resizeDetachedHeaderView(DetachedHeaderHandle header, int width, int) override { of(header).width = width; }

    std::vector<std::unique_ptr<Header>> headers;
    std::vector<int> selected;
    int refreshes = 0;

private:
    // Valid for handles made by createDetachedHeaderView() of this class, as the pointer is cast
    // back without a check.
    static Header& of(DetachedHeaderHandle header) { return *static_cast<Header*>(header.adapter); }
    wxFrame* window_;
};

// Runs the real page on simulated units, with MIDI input from memory and a recording manage
// window. The manage window is created but not attached: a test that needs it calls
// setManageWindow() itself.
class ManagePageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The MIDI input is replaced before the page is created, so that the page listens to the
        // port the tests send on.
        JOXMidiManager::setInputOverride(midi);
        midiPort = midi->addPort();
        connections = startHostedUnits(kCrestorBundle);
        ASSERT_NE(connections, nullptr);
        // A failed ASSERT inside a helper leaves just that helper. This check turns such a failure
        // into an end of the setup.
        ASSERT_FALSE(HasFailure());
        fs::create_directories(vexo::test::dataFolder() + "config");
        frame = new wxFrame(nullptr, wxID_ANY, "workspace", wxDefaultPosition, wxSize(1200, 1000));
        container = new wxPanel(frame, wxID_ANY);
        manageHost = new wxPanel(container, wxID_ANY, wxPoint(0, 0), wxSize(1180, 960));
        pluginHost = new wxPanel(container, wxID_ANY);
        pluginHost->Hide();
        page = new JOXSAManager(connections, frame);
        ASSERT_TRUE(page->Create());
        page->Hide();
        page->activate();
        // The page is given both host panels before a test opens a session, as the editor is
        // placed in one of them.
        page->setHostWindows(pluginHost, manageHost);
        frame->Show();
        container->SetSize(frame->GetClientSize());
        manageWindowFrame = new wxFrame(nullptr, wxID_ANY, "manage window", wxPoint(0, 0), wxSize(1180, 960));
        manageWindowFrame->Show();
        window = std::make_unique<RecordingManageWindow>(manageWindowFrame);
    }
    void TearDown() override
    {
        // The checks for null are needed because a failed ASSERT in SetUp() leaves the later
        // members unset, and TearDown() still runs.
        if (frame != nullptr)
            frame->Destroy();
        if (manageWindowFrame != nullptr)
            manageWindowFrame->Destroy();
        // Destroy() on a top-level window defers the deletion to the event loop. Pumping it here
        // lets the page go while the connections it was given still exist.
        vexo::test::pumpFor(std::chrono::milliseconds(50));
        if (connections != nullptr)
            connections->release();
        // The override is global state, so it is taken back for the tests that follow.
        JOXMidiManager::setInputOverride(nullptr);
    }

    std::string path(const char* name) const { return vexo::test::dataFolder() + name; }
    double valueOf(std::uint32_t unit, std::uint32_t id)
    {
        auto* provider = page->plugins().findFirstProvider(unit);
        // Normalized values lie between 0 and 1, so -1 cannot be mistaken for a parameter's value.
        if (provider == nullptr)
            return -1;
        // adopt() takes over the reference that getController() hands out without adding another,
        // so the controller is released once at the end of the scope.
        auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
        return controller->getParamNormalized(id);
    }
    void setValue(std::uint32_t unit, std::uint32_t id, double value)
    {
        auto* provider = page->plugins().findFirstProvider(unit);
        ASSERT_NE(provider, nullptr);
        auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
        ASSERT_EQ(controller->setParamNormalized(id, value), Steinberg::kResultOk);
    }
    // Calls the page's handlers directly, so no keyboard focus is needed. The event carries a key
    // code but no modifier flags: Ctrl counts as held because its own key-down was sent earlier.
    void key(wxEventType type, int code)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        if (type == wxEVT_KEY_DOWN)
            page->onKeyDown(event);
        else
            page->onKeyUp(event);
    }
    /// A session with both units whose left high-pass is `left`, saved.
    void makeSession(const std::string& file, double left)
    {
        ASSERT_TRUE(page->openSession(file, true, false, true, true));
        // Both units are paired before the value is set, so the change is made on a running link
        // and the pairing does not follow it.
        ASSERT_TRUE(pumpUntil([&] { return unitPaired(kLeft) && unitPaired(kRight); }, std::chrono::seconds(30)));
        setValue(kLeft, kInputHpf, left);
        page->saveCurrentSession();
        ASSERT_FALSE(page->isSessionModified());
        page->closeSession();
    }

    std::shared_ptr<MemoryMidiInputSystem> midi = std::make_shared<MemoryMidiInputSystem>();
    unsigned midiPort = 0;
    IConnectionManager* connections = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* container = nullptr;
    wxPanel* manageHost = nullptr;
    wxPanel* pluginHost = nullptr;
    wxFrame* manageWindowFrame = nullptr;
    JOXSAManager* page = nullptr;
    std::unique_ptr<RecordingManageWindow> window;
};

/// Counts its calls; unregisters itself from `loop` on the call `stopAt`.
class CountingHandler : public Steinberg::FObject,
                        public Steinberg::Linux::ITimerHandler,
                        public Steinberg::Linux::IEventHandler {
public:
    // The default of 0 means that the handler never stops itself: the counter is incremented
    // before the comparison and so starts at 1.
    explicit CountingHandler(WxRunLoop& loop, int stopAt = 0) : loop_(loop), stopAt_(stopAt) {}
    // Each of the two handler interfaces is tried first; anything else is left to FObject.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::queryAs<Steinberg::Linux::ITimerHandler>(this, iid, obj) ||
            Steinberg::queryAs<Steinberg::Linux::IEventHandler>(this, iid, obj))
            return Steinberg::kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // Three bases declare the reference counting, so both methods are overridden here to lead to
    // the one counter in FObject.
    Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }
    void PLUGIN_API onTimer() override
    {
        // Unregistering from inside the callback is the case under test: the loop must cope with
        // its list of timers changing while it serves one.
        if (++timers == stopAt_)
            (void)loop_.unregisterTimer(this);
    }
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override
    {
        char byte = 0;
        // Taking the byte out makes the descriptor unreadable again; left in the pipe, it would
        // have the handler called over and over.
        if (::read(fd, &byte, 1) == 1)
            ++reads;
    }
    int timers = 0;
    int reads = 0;

private:
    WxRunLoop& loop_;
    int stopAt_;
};

TEST(WxRunLoopTest, TimersTickAndWatchedDescriptorsAreServedInTheEventLoop)
{
    auto* loop = new WxRunLoop;
    auto* ticking = new CountingHandler(*loop);
    auto* stopping = new CountingHandler(*loop, 3);
    // A missing handler and an interval of 0 are refused, and neither leaves an entry, as the
    // timer count of 1 further down confirms.
    EXPECT_EQ(loop->registerTimer(nullptr, 10), Steinberg::kInvalidArgument);
    EXPECT_EQ(loop->registerTimer(ticking, 0), Steinberg::kInvalidArgument);
    ASSERT_EQ(loop->registerTimer(ticking, 10), Steinberg::kResultOk);
    ASSERT_EQ(loop->registerTimer(stopping, 10), Steinberg::kResultOk);
    // Both timers have the same interval, so by the fifth tick of this one the other has had time
    // for its third and for further ones it must not get.
    EXPECT_TRUE(pumpUntil([&] { return ticking->timers >= 5; })) << "the timer ticks in the event loop";
    EXPECT_EQ(stopping->timers, 3) << "a handler that unregisters itself inside its call is not called again";
    EXPECT_EQ(loop->timerCount(), 1u);

    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeFds), 0);
    auto* watching = new CountingHandler(*loop);
    ASSERT_EQ(loop->registerEventHandler(watching, pipeFds[0]), Steinberg::kResultOk);
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    EXPECT_TRUE(pumpUntil([&] { return watching->reads == 1; })) << "a readable descriptor is served";
    EXPECT_EQ(loop->unregisterEventHandler(watching), Steinberg::kResultOk);
    EXPECT_EQ(loop->unregisterEventHandler(watching), Steinberg::kResultFalse) << "not registered any more";
    EXPECT_EQ(loop->unregisterTimer(ticking), Steinberg::kResultOk);
    // The count is taken after unregistering, then the loop runs for ten intervals of 10 ms; a
    // timer still alive would raise it.
    const int ticks = ticking->timers;
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(ticking->timers, ticks) << "unregistered: no more ticks";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The loop is released before the handlers. They keep a reference to it, but it is used in
    // onTimer() alone, and nothing runs the event loop after this.
    loop->release();
    for (CountingHandler* handler : {ticking, stopping, watching})
        handler->release();
}

// An inactive page has no periodic work, so it keeps no timer waking the
// loop; activating it (as the frame and an opened session do) starts one.
TEST_F(ManagePageTest, ItsTimerRunsOnlyOnceThePageIsActive)
{
    EXPECT_TRUE(page->periodicTimerRunning()) << "the fixture's page was activated";
    // A second page on the same connections, because the fixture has already activated its own.
    auto* idle = new JOXSAManager(connections, frame);
    ASSERT_TRUE(idle->Create());
    EXPECT_FALSE(idle->isActive());
    EXPECT_FALSE(idle->periodicTimerRunning());
    idle->activate();
    EXPECT_TRUE(idle->isActive());
    EXPECT_TRUE(idle->periodicTimerRunning());
    // A repeated activation must leave the timer running and not toggle it.
    idle->activate();
    EXPECT_TRUE(idle->periodicTimerRunning());
    idle->Destroy();
}

TEST_F(ManagePageTest, ASessionIsMadeSavedWithCtrlSClosedAndOpenedAgain)
{
    const std::string file = path("studio.joxp");
    // The first flag makes a new session under this name; the opening of a saved file further down
    // passes false.
    ASSERT_TRUE(page->openSession(file, true, false, true, true));
    EXPECT_TRUE(page->isSessionOpen());
    EXPECT_EQ(page->getSessionName(), "studio");
    EXPECT_EQ(page->plugins().providerCount(), 2u) << "one plug-in per unit, none for the chassis";
    EXPECT_FALSE(page->plugins().hasDevice(kChassis));
    // The test waits for the pairing first, so that the edit below is made with both plug-ins
    // linked to their units.
    ASSERT_TRUE(pumpUntil([&] { return unitPaired(kLeft) && unitPaired(kRight); }, std::chrono::seconds(30)));
    EXPECT_EQ(ConfigReader::getInstance()->getValue(ConfigKeys::WorkspaceName, true, ConfigSource::User), "studio");
    ASSERT_FALSE(page->history().getEntries().empty());
    EXPECT_EQ(page->history().getEntries().front(), file);

    editLikeTheEditor(page->plugins(), kLeft, kInputHpf, 1.0);
    EXPECT_TRUE(page->isSessionModified());
    // A lone S in upper case and Ctrl with a lower-case s are both sent, so the page has to depend
    // on Ctrl and not on the letter's case.
    key(wxEVT_KEY_DOWN, 'S');
    key(wxEVT_KEY_UP, 'S');
    EXPECT_TRUE(page->isSessionModified()) << "S alone saves nothing";
    key(wxEVT_KEY_DOWN, WXK_CONTROL);
    key(wxEVT_KEY_DOWN, 's');
    EXPECT_FALSE(page->isSessionModified()) << "Ctrl+S saved";
    key(wxEVT_KEY_UP, 's');
    key(wxEVT_KEY_UP, WXK_CONTROL);
    // A separate session manager reads the file, so the check covers what is on disk and not what
    // the page holds in memory.
    SessionManager onDisk;
    ASSERT_TRUE(onDisk.loadSession(file));
    EXPECT_EQ(onDisk.elements().size(), 2u);

    // This edit comes after the save and is dropped by closing. It moves the unit to 0, so the 41
    // expected after opening must come from the file and cannot be left over from before.
    editLikeTheEditor(page->plugins(), kLeft, kInputHpf, 0.0);
    EXPECT_TRUE(page->isSessionModified());
    ASSERT_TRUE(pumpUntil([&] { return unitHolds(kLeft, kInputHpf, 0); }, std::chrono::seconds(30)))
        << "the unsaved edit reached the unit";
    page->closeSession();
    EXPECT_FALSE(page->isSessionOpen());
    EXPECT_EQ(page->plugins().providerCount(), 0u);

    ASSERT_TRUE(page->openSession(file, false, false, true, true));
    EXPECT_DOUBLE_EQ(valueOf(kLeft, kInputHpf), 1.0) << "the saved value, not the later edit";
    EXPECT_TRUE(pumpUntil([&] { return unitHolds(kLeft, kInputHpf, 41); }, std::chrono::seconds(30)))
        << "and it reaches the unit";
    // The mark may appear for a while as the plug-ins pair, so the test waits for it to settle and
    // does not look just once.
    EXPECT_TRUE(pumpUntil([&] { return !page->isSessionModified(); }, std::chrono::seconds(30)))
        << "opened and connected, nothing changed";
}

TEST_F(ManagePageTest, AFailedSaveIsShownAndTheSessionStaysModified)
{
    const std::string file = path("studio.joxp");
    ASSERT_TRUE(page->openSession(file, true, false, true, true));
    setValue(kLeft, kInputHpf, 1.0);
    // A folder where the file was: the new file cannot take its name.
    fs::remove(file);
    fs::create_directory(file);
    // Exactly one message box has to appear inside this call, and it is answered with OK; a save
    // that fails silently makes the test fail.
    wxTEST_DIALOG(page->saveCurrentSession(), ExpectDialog<wxMessageDialog>(wxID_OK));
    EXPECT_TRUE(page->isSessionModified()) << "nothing was written";
    fs::remove(file);
    // The directory is gone again, so this save runs without any dialog expected and must clear
    // the mark.
    page->saveCurrentSession();
    EXPECT_FALSE(page->isSessionModified());
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(ManagePageTest, ASaveThatFailsWhenClosingKeepsTheProgramAndTheChangesAndSaysWhy)
{
    const std::string file = path("studio.joxp");
    ASSERT_TRUE(page->openSession(file, true, false, true, true));
    // A folder where the file was: the new file cannot take its name.
    fs::remove(file);
    fs::create_directory(file);
    std::string said;
    // Keeps the text of the box while it is open, as the dialog no longer exists once the call
    // returns.
    const auto failure = [&](wxMessageDialog* box) { said = box->GetMessage().utf8_string(); };
    // The two ways to answer "save" when the program is quitting. Both must end the same way when
    // the save fails, so they share the checks below.
    struct Answer {
        const char* how;
        std::function<void()> answerYes;
    };
    const Answer answers[] = {
        {"the manage window's question at quit",
         [&] {
             // Puts the page into the state of a quit that waits for the answer; the failed save
             // has to take this back, which the loop checks.
             page->setPendingClose(true);
             wxTEST_DIALOG(page->onSaveConfirmed(), ExpectDialog<wxMessageDialog>(wxID_OK, failure));
         }},
        {"the page's own question at quit",
         [&] {
             // Starts as true so that only a real false from the page satisfies the check. Two
             // dialogs follow each other here: the question, answered with Yes, then the failure,
             // answered with OK.
             bool close = true;
             wxTEST_DIALOG(close = page->askSaveSession(true), ExpectDialog<wxMessageDialog>(wxID_YES),
                           ExpectDialog<wxMessageDialog>(wxID_OK, failure));
             EXPECT_FALSE(close) << "the close goes on as if saved";
         }},
    };
    for (const Answer& answer : answers) {
        // Emptied so that the text of the first way cannot satisfy the checks of the second.
        said.clear();
        answer.answerYes();
        EXPECT_FALSE(frame->IsBeingDeleted()) << answer.how << ": the program ends";
        EXPECT_FALSE(page->pendingClose()) << answer.how;
        EXPECT_TRUE(page->isSessionOpen()) << answer.how;
        EXPECT_TRUE(page->isSessionModified()) << answer.how;
        // The message must carry the system's own reason for a write onto a directory, together
        // with the path, and not just say that saving failed.
        EXPECT_NE(said.find("Is a directory"), std::string::npos) << answer.how << ": " << said;
        EXPECT_NE(said.find(file), std::string::npos) << answer.how << ": " << said;
    }
}

/// The element id and the state's place of each device chunk of a session
/// file: (id, offset of the state, its size).
std::vector<std::tuple<std::uint32_t, std::size_t, std::size_t>> chunksOf(const std::string& bytes)
{
    // Reads four bytes with the lowest first: D1 07 00 00 gives 0xD1 + 7 * 256 = 2001. The step
    // through unsigned char keeps bytes from 0x80 up from being sign-extended into the higher
    // bits.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return value;
    };
    std::vector<std::tuple<std::uint32_t, std::size_t, std::size_t>> chunks;
    // The first 200 bytes belong to the file; then each device has a 200-byte header followed by
    // its state. With a first state of 1000 bytes, its header is at 200, the state at 400 and the
    // next header at 1400. The loop ends when less than a whole header is left.
    for (std::size_t at = 200; at + 200 <= bytes.size();) {
        const std::size_t size = u32(at + 2);
        chunks.emplace_back(u32(at + 6), at + 200, size);
        at += 200 + size;
    }
    return chunks;
}

TEST_F(ManagePageTest, ADamagedSessionNamesTheUnitsLeftAtTheirDefaultsAndARefusedOneTheFileAndWhy)
{
    const std::string file = path("damaged.joxp");
    makeSession(file, 1.0);
    std::string bytes = vexo::test::readTextFile(file);
    // The places are taken from the undamaged file, before any byte is changed.
    const auto chunks = chunksOf(bytes);
    ASSERT_EQ(chunks.size(), 2u);
    const auto [firstId, firstAt, firstSize] = chunks[0];
    const auto [secondId, secondAt, secondSize] = chunks[1];
    // Makes sure that the 16 bytes overwritten below lie well inside the first state and do not
    // run into the second device's header.
    ASSERT_GT(firstSize, 32u);
    // The first state's head overwritten (its plug-in refuses it), the
    // second state cut short by the end of the file.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(firstAt), 16, '\xff');
    // Half of the second state is cut away while its header stays whole, so the reader can still
    // tell which unit is affected and name it.
    bytes.resize(secondAt + secondSize / 2);
    vexo::test::writeDataFile("damaged.joxp", bytes);

    std::string said;
    const auto tell = [&](wxMessageDialog* box) { said = box->GetMessage().utf8_string(); };
    bool opened = false;
    wxTEST_DIALOG(opened = page->openSession(file, false, false, true, true),
                  ExpectDialog<wxMessageDialog>(wxID_OK, tell));
    EXPECT_TRUE(opened) << "what is whole opens";
    // Both kinds of damage have to be reported in the one message box: the state its plug-in
    // refuses and the one that ends too early.
    for (const std::uint32_t id : {firstId, secondId})
        EXPECT_NE(said.find(std::to_string(id)), std::string::npos) << id << " not named in: " << said;
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_TRUE(page->plugins().hasDevice(firstId)) << "its unit keeps a plug-in, at its defaults";
    page->closeSession();

    // With 120 bytes the file is shorter than the 200 that precede the first device, so it is
    // refused as a whole and not opened in part.
    vexo::test::writeDataFile("short.joxp", std::string(120, 'x'));
    wxTEST_DIALOG(opened = page->openSession(path("short.joxp"), false, false, true, true),
                  ExpectDialog<wxMessageDialog>(wxID_OK, tell));
    // The variable is true from the opening above, so false here must be the result of this call.
    EXPECT_FALSE(opened);
    // rfind() with position 0 matches at the start alone, so this asks whether the message begins
    // with the sentence.
    EXPECT_EQ(said.rfind("Something went wrong during session read!", 0), 0u) << said;
    EXPECT_NE(said.find(path("short.joxp")), std::string::npos) << said;
    EXPECT_NE(said.find("too small"), std::string::npos) << said;
}

TEST_F(ManagePageTest, MidiLoadsAMappedSessionAndMovesAMappedParameter)
{
    makeSession(path("a.joxp"), 0.0);
    makeSession(path("b.joxp"), 1.0);
    ASSERT_TRUE(page->openSession(path("a.joxp"), false, false, true, true));
    // Channels are counted from 0 here. The first two mappings listen to programs 5 and 6, the
    // second naming a file that does not exist.
    page->midiManager().addWorkspaceMapping(0, JOXMidiManager::PROGRAM_CHANGE, 5, path("b.joxp"), 0);
    page->midiManager().addWorkspaceMapping(0, JOXMidiManager::PROGRAM_CHANGE, 6, path("gone.joxp"), 1);
    page->midiManager().addParameterMapping(0, JOXMidiManager::CONTROL_CHANGE, 7, kRight, kInputHpf, 0, 0);

    // 0xC0 is a program change on the first channel, followed by the program number. The event
    // waits until runPeriodicWork() takes it, so nothing has changed before that call.
    midi->send(midiPort, {0xC0, 6});
    page->runPeriodicWork();
    EXPECT_EQ(page->getSessionName(), "a") << "a mapped session that is gone loads nothing";
    midi->send(midiPort, {0xC0, 5});
    page->runPeriodicWork();
    EXPECT_EQ(page->getSessionName(), "b");
    EXPECT_DOUBLE_EQ(valueOf(kLeft, kInputHpf), 1.0);
    // 0xB0 is a control change on the first channel, then the controller 7 and its value. The
    // 7-bit range 0 to 127 is spread over the parameter's 0 to 1, and both ends are checked.
    midi->send(midiPort, {0xB0, 7, 127});
    page->runPeriodicWork();
    EXPECT_DOUBLE_EQ(valueOf(kRight, kInputHpf), 1.0) << "value 127 is the top";
    midi->send(midiPort, {0xB0, 7, 0});
    page->runPeriodicWork();
    EXPECT_DOUBLE_EQ(valueOf(kRight, kInputHpf), 0.0);
    EXPECT_TRUE(page->hasMidiMapping(kRight));
    EXPECT_FALSE(page->hasMidiMapping(kLeft));
}

/// Lets every dialog the page opens run its modal loop with `act` inside it;
/// counts the MIDI mapping dialogs.
struct MappingDialogScript {
    // The script captures this object's address, so an instance must stay where it was built for
    // as long as dialogs may open.
    explicit MappingDialogScript(std::function<void(SlintMidiDialog&)> act)
        : script([this, act = std::move(act)](wxDialog* d) {
              auto* dialog = dynamic_cast<SlintMidiDialog*>(d);
              if (dialog == nullptr) {
                  ADD_FAILURE() << "unexpected dialog " << vexo::test::className(d);
                  // A dialog of another kind is recorded as a failure and cancelled, so that the
                  // test does not hang in its modal loop.
                  return static_cast<int>(wxID_CANCEL);
              }
              ++opened;
              vexo::test::duringModal(d, [dialog, act] { act(*dialog); });
              // wxID_NONE lets the real modal loop run, where any other value would be taken as
              // the dialog's answer without showing it.
              return static_cast<int>(wxID_NONE);
          })
    {
    }
    int opened = 0;
    vexo::test::ModalScript script;
};

TEST_F(ManagePageTest, TheUnitsMidiButtonOpensTheRealMappingWindowAndItsEditMovesTheParameter)
{
    ASSERT_TRUE(page->openSession(path("a.joxp"), true, false, true, true));
    ASSERT_TRUE(pumpUntil([&] { return unitPaired(kRight); }, std::chrono::seconds(30)));
    const auto names = page->getParameterNames(kRight);
    // The high-pass has to be present, or at() below would throw; more than one name makes the
    // choice in the window a real one.
    ASSERT_TRUE(names.count(kInputHpf) == 1 && names.size() > 1) << names.size() << " parameters";
    const std::string highPass = names.at(kInputHpf);

    MappingDialogScript dialogs([&](SlintMidiDialog& dialog) {
        const auto window = vexo::test::MappingWindowDriver::attach(dialog);
        if (window == nullptr) {
            ADD_FAILURE() << "the dialog shows no MIDI mapping window of libvxm_view.so";
            // The dialog must be ended before returning, or openMidiMappingFor() would wait in its
            // modal loop for good.
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        EXPECT_TRUE(window->shows("mode", std::to_string(MidiMappingModel::parameterMode)));
        EXPECT_TRUE(window->shows("header-title", "\"MIDI PARAMETER MAPPING\""));
        window->raise("add-mapping"); // ADD MAPPING
        EXPECT_TRUE(window->shows("mapping-count", "1"));
        // The choices are offered on request: the first name asks for them, the second holds the
        // list, and the third reports the picked entry. The value actually on offer is printed
        // when the pick fails.
        EXPECT_TRUE(window->pickOffered("request-channels", "available-channels", "channel-changed", "3"))
            << window->value("available-channels");
        EXPECT_TRUE(window->pickOffered("request-midi-data", "available-midi-data", "midi-data-changed", "20"))
            << window->value("available-midi-data");
        EXPECT_TRUE(window->pickOffered("request-params", "available-params", "parameter-selected", highPass))
            << window->value("available-params");
        // The edit has to arrive in the page's MIDI manager while the window is still open. The
        // file is written by DONE alone, which the check after this relies on.
        EXPECT_TRUE(pumpUntil([&] {
            const auto mappings = page->midiManager().getElementMappings(kRight);
            return mappings.size() == 1 && mappings.begin()->second.getParameterId() == kInputHpf;
        })) << "the edit did not reach the engine's table";
        EXPECT_FALSE(fs::exists(page->midiManager().filePath())) << "written before DONE";
        window->raise("done");
    });
    page->openMidiMappingFor(kRight); // returns when the modal loop ends
    EXPECT_EQ(dialogs.opened, 1);

    // The edit is in the engine's table and, after DONE, in the file.
    const auto mappings = page->midiManager().getElementMappings(kRight);
    // An ASSERT, because begin() is read next and would be invalid on an empty table.
    ASSERT_EQ(mappings.size(), 1u);
    const JOXMidiConfig& mapping = mappings.begin()->second;
    EXPECT_EQ(mapping.getChannel(), 2); // channel 3 counted from 1
    EXPECT_EQ(mapping.getMidiData(), 20);
    EXPECT_EQ(mapping.getParameterId(), kInputHpf);
    // A second manager on the same file, with an empty input of its own, shows that the mapping
    // was really written and can be read back.
    JOXMidiManager reread(page->midiManager().filePath(), std::make_shared<MemoryMidiInputSystem>());
    (void)reread.init();
    EXPECT_EQ(reread.getElementMappings(kRight).size(), 1u);

    // A control change on channel 3, controller 20, now moves the high-pass.
    midi->send(midiPort, {0xB2, 20, 127});
    // The status byte 0xB2 is a control change whose low half, 2, is the channel counted from 0,
    // that is the channel 3 picked in the window.
    page->runPeriodicWork();
    EXPECT_DOUBLE_EQ(valueOf(kRight, kInputHpf), 1.0);
    midi->send(midiPort, {0xB2, 20, 0});
    page->runPeriodicWork();
    EXPECT_DOUBLE_EQ(valueOf(kRight, kInputHpf), 0.0);
}

TEST_F(ManagePageTest, MidiGlobalConfigOpensTheRealMappingWindowInWorkspaceMode)
{
    // Saving b beforehand puts it among the recent sessions, from which the popup makes its offer.
    makeSession(path("b.joxp"), 1.0);
    ASSERT_TRUE(page->openSession(path("a.joxp"), true, false, true, true));
    MappingDialogScript dialogs([&](SlintMidiDialog& dialog) {
        const auto window = vexo::test::MappingWindowDriver::attach(dialog);
        if (window == nullptr) {
            ADD_FAILURE() << "the dialog shows no MIDI mapping window of libvxm_view.so";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        EXPECT_TRUE(window->shows("mode", std::to_string(MidiMappingModel::workspaceMode)));
        EXPECT_TRUE(window->shows("header-title", "\"MIDI WORKSPACE MAPPING\""));
        // ADD MAPPING opens the popup of recent sessions; the row comes with
        // the session picked there.
        window->raise("add-mapping");
        EXPECT_TRUE(window->shows("workspace-popup-open", "true"));
        // The list is filled while the event loop runs, so the test waits for the path before it
        // picks it.
        EXPECT_TRUE(pumpUntil([&] { return window->value("recent-sessions").find(path("b.joxp")) != std::string::npos; }))
            << window->value("recent-sessions");
        window->raiseRowText("workspace-selected", -1, path("b.joxp"));
        EXPECT_TRUE(window->shows("mapping-count", "1"));
        EXPECT_TRUE(pumpUntil([&] { return !page->midiManager().getWorkspaceMappings().empty(); }));
        window->raise("done");
    });
    page->openMidiMapping(); // MIDI GLOBAL CONFIG
    EXPECT_EQ(dialogs.opened, 1);

    const auto mappings = page->midiManager().getWorkspaceMappings();
    // One mapping exactly: opening the popup must not have left an empty one beside the picked
    // session.
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings.begin()->second.getPresetPath(), path("b.joxp"));
    JOXMidiManager reread(page->midiManager().filePath(), std::make_shared<MemoryMidiInputSystem>());
    (void)reread.init();
    EXPECT_EQ(reread.getWorkspaceMappings().size(), 1u);
}

TEST_F(ManagePageTest, TheShownEditorLiesInAHoleOfTheManageWindow)
{
    page->setManageWindow(window.get());
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    // The native handle is used as the X window id, with which the test asks the server for the
    // window's real shape.
    const auto xid = reinterpret_cast<std::uintptr_t>(window->getHWND());
    ASSERT_NE(xid, 0u);
    // Asked to show the editor panel (an overlay closed) with no unit
    // selected: nothing to show, and no hole.
    page->showPluginHost(true);
    EXPECT_FALSE(pluginHost->IsShown()) << "an empty editor panel is shown";
    // A window without a hole has a shape of one rectangle; cutting a hole splits it into several
    // around the opening.
    EXPECT_EQ(X11::shapeRectangles(xid).size(), 1u) << "a hole without an editor";
    page->selectWholeDevice(kLeft);
    ASSERT_TRUE(pluginHost->IsShown());
    EXPECT_EQ(page->plugins().currentEditor(), page->plugins().findFirstProvider(kLeft));
    const wxRect hole = pluginHost->GetRect();
    // The editor must stay right of the left margin plus the gap, both scaled for the display.
    EXPECT_GE(hole.x, frame->FromDIP(JOXSAManager::marginLeft + JOXSAManager::minimumGap));
    EXPECT_GT(hole.width, 0);
    // The result is not checked here. Should the hole never come, the single full rectangle
    // overlaps the editor and the loop below fails.
    pumpUntil([&] { return X11::shapeRectangles(xid).size() > 1; });
    for (const X11::Hole& r : X11::shapeRectangles(xid)) {
        const wxRect part(r.x, r.y, r.width, r.height);
        EXPECT_FALSE(part.Intersects(hole)) << "the window keeps nothing over the editor";
    }
    page->showPluginHost(false);
    // One rectangle starting at 0,0 again shows that the hole was closed and not just moved or
    // made smaller.
    const auto whole = X11::shapeRectangles(xid);
    ASSERT_EQ(whole.size(), 1u) << "the hole closes with the editor hidden";
    EXPECT_EQ(whole[0].x, 0);
    EXPECT_EQ(whole[0].y, 0);
}

TEST_F(ManagePageTest, TheHostScaleReachesTheShownEditor)
{
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    page->selectWholeDevice(kLeft);
    double width = 0, height = 0;
    // The unscaled size is measured first, so the expectation follows the plug-in and needs no
    // fixed numbers.
    ASSERT_TRUE(page->plugins().getEditorSize(width, height));
    page->plugins().setEditorScale(2.0f);
    // The new scale is compared after a refresh of the editor that is already shown; selecting the
    // unit again is not needed.
    page->plugins().refreshEditor();
    double scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE(page->plugins().getEditorSize(scaledWidth, scaledHeight));
    EXPECT_EQ(std::make_pair(scaledWidth, scaledHeight), std::make_pair(2 * width, 2 * height))
        << "the plug-in's own editor takes the program's scale";
}

TEST_F(ManagePageTest, FittingGrowsTheFrameToTheMarginsAndCentresTheEditor)
{
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    pluginHost->Show();
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {{"small: the minimum frame", 700, 400}, {"taller than the space between the margins", 700, 1400}};
    for (const Case& c : cases) {
        page->fitFrameToPlugin(c.width, c.height);
        ASSERT_FALSE(HasFailure()) << c.name;
        const wxSize decorations = frame->GetSize() - frame->GetClientSize();
        // The height is made of 48 above, 48 below, twice the gap of 4 and the editor. A 400 high
        // editor needs 504 plus decorations and gets the minimum of 950, while 1400 needs 1504
        // plus decorations and passes it.
        const int neededHeight = decorations.y + 48 + 48 + 8 + c.height;
        EXPECT_EQ(frame->GetMinSize(), wxSize(std::max(decorations.x + 256 + 8 + c.width, 1130),
                                              std::max(neededHeight, 950)))
            << c.name;
        const wxSize client = container->GetClientSize();
        const wxRect placed = pluginHost->GetRect();
        EXPECT_EQ(placed.GetSize(), wxSize(c.width, c.height)) << c.name;
        // Centred in the space right of the 256 margin, but at least 4 from it. In a client area
        // 1130 wide, an editor of 700 leaves 174, so it is placed at 256 + 87 = 343.
        EXPECT_EQ(placed.x, 256 + std::max(4, (client.x - 256 - c.width) / 2)) << c.name;
        // Asks whether the centred editor would reach into the bottom margin. With a client height
        // of 1000 and an editor of 1400, the gap is held at 4 and the bottom is at 1452, past the
        // limit of 952; it is then aligned to the bottom, but never above 52. An editor of 400 has
        // room and stays centred.
        if (48 + std::max(4, (client.y - 48 - 48 - c.height) / 2) + c.height > client.y - 48) {
            EXPECT_EQ(placed.y, std::max(48 + 4, client.y - 48 - c.height)) << c.name;
        } else {
            EXPECT_EQ(placed.y, 48 + std::max(4, (client.y - 48 - 48 - c.height) / 2)) << c.name;
        }
    }
}

TEST_F(ManagePageTest, TheFrameGrowingForAnEditorStaysOnItsScreen)
{
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    pluginHost->Show();
    // The client area leaves out panels and task bars, so the frame has to stay clear of those as
    // well.
    const wxRect area = wxDisplay(0u).GetClientArea();
    struct Case {
        const char* name;
        wxPoint at;
        int editorWidth;
    };
    // A wide editor grows the frame past the screen's right edge when its
    // left edge stays; the same from the screen's left edge fits as it is.
    const Case cases[] = {{"near the right edge", wxPoint(area.GetRight() - 400, area.y + 10), area.width - 300},
                          {"at the left edge", wxPoint(area.x, area.y), area.width - 300},
                          {"near the bottom", wxPoint(area.x + 20, area.GetBottom() - 100), 700}};
    for (const Case& c : cases) {
        // The previous case left a large minimum size, which would keep SetSize() from making the
        // frame 800 by 600 again.
        frame->SetMinSize(wxSize(100, 100));
        frame->SetSize(wxRect(c.at, wxSize(800, 600)));
        // The wide cases leave little room: on a screen 1920 wide the editor is 1620, and with 256
        // and 8 the content needs 1884 before decorations. The frame can fit, but only when it is
        // moved.
        page->fitFrameToPlugin(c.editorWidth, 400);
        const wxRect placed = frame->GetRect();
        EXPECT_TRUE(area.Contains(placed)) << c.name << ": frame at " << placed.x << "," << placed.y << " "
                                           << placed.width << "x" << placed.height << " on a screen of "
                                           << area.width << "x" << area.height;
        // Equality with the minimum size shows that the frame was moved to fit and not cut down to
        // the screen.
        EXPECT_EQ(placed.GetSize(), frame->GetMinSize()) << c.name << ": the frame has the size the editor needs";
    }
}

TEST_F(ManagePageTest, EveryWayOfOpeningASessionShowsItsSelectedUnitsEditorThroughAHole)
{
    // b's selected unit is the right one.
    makeSession(path("a.joxp"), 0.0);
    ASSERT_TRUE(page->openSession(path("b.joxp"), true, false, true, true));
    // The selection is made before the save, because it is part of what each way of opening has to
    // bring back.
    page->selectWholeDevice(kRight);
    page->saveCurrentSession();
    page->closeSession();
    page->midiManager().addWorkspaceMapping(0, JOXMidiManager::PROGRAM_CHANGE, 5, path("b.joxp"), 0);
    const auto xid = reinterpret_cast<std::uintptr_t>(window->getHWND());
    IJOXManageWindow* attached = nullptr;
    // The page asks this lookup for the manage window. It returns null until the first way sets
    // the variable, which imitates a window that is attached late.
    page->setManageWindowLookup([&] { return attached; });
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"opened before the manage window was attached (the command line)",
         [&] {
             page->setManageWindow(nullptr);
             ASSERT_TRUE(page->openSession(path("b.joxp"), false, false, true, true));
             // One round of periodic work runs with the session open and no window, so the page
             // must try again later and not give up.
             page->runPeriodicWork();
             attached = window.get();
         }},
        {"a MIDI program change", [&] {
             ASSERT_TRUE(page->openSession(path("a.joxp"), false, false, true, true));
             // The event is just queued here; the session changes in the wait below, which runs
             // the periodic work.
             midi->send(midiPort, {0xC0, 5});
         }},
        {"the recent list, the window attached", [&] {
             ASSERT_TRUE(page->openSession(path("b.joxp"), false, false, true, true));
         }},
    };
    for (const Way& way : ways) {
        page->closeSession();
        // Selections from the previous way are dropped, so the one looked for at the end must have
        // been sent by this opening.
        window->selected.clear();
        way.open();
        ASSERT_FALSE(HasFailure()) << way.name;
        EXPECT_TRUE(pumpUntil(
            [&] {
                // The periodic work is called in each round, as it takes the queued MIDI event and
                // finds a window attached in the meantime.
                page->runPeriodicWork();
                return pluginHost->IsShown() && X11::shapeRectangles(xid).size() > 1;
            },
            std::chrono::seconds(10)))
            << way.name << ": no editor in a hole";
        EXPECT_EQ(page->getSessionName(), "b") << way.name;
        EXPECT_EQ(page->plugins().currentEditor(), page->plugins().findFirstProvider(kRight)) << way.name;
        EXPECT_NE(std::find(window->selected.begin(), window->selected.end(), int{kRight}), window->selected.end())
            << way.name << ": the window shows another selection";
    }
}

TEST_F(ManagePageTest, TheSaveQuestionIsNeverUnderADetachedWindow)
{
    page->setManageWindow(window.get());
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    page->DetachWindow(kLeft);
    const DetachedPluginWindow* detached = page->detachedEditors().window(kLeft);
    // Checked before the frame is used: the entry for a unit and the window in it are separate
    // pointers.
    ASSERT_TRUE(detached != nullptr && detached->frame() != nullptr);
    ASSERT_TRUE(detached->frame()->IsShown());

    // The manage window's question (closing the program), cancelled.
    page->prepareSaveQuestion();
    EXPECT_FALSE(detached->frame()->IsShown()) << "the detached window stays over the question";
    page->onSaveCancelled();
    EXPECT_TRUE(detached->frame()->IsShown()) << "cancelled: the window comes back";

    // The page's own question, cancelled.
    bool shownDuringQuestion = true;
    wxTEST_DIALOG((void)page->askSaveSession(false), ExpectDialog<wxMessageDialog>(wxID_CANCEL, [&](wxMessageDialog*) {
                      shownDuringQuestion = detached->frame()->IsShown();
                  }));
    EXPECT_FALSE(shownDuringQuestion);
    EXPECT_TRUE(detached->frame()->IsShown());
}

TEST_F(ManagePageTest, DetachedWindowsCarryAHeaderAndComeBackWithTheSession)
{
    page->setManageWindow(window.get());
    const std::string file = path("studio.joxp");
    ASSERT_TRUE(page->openSession(file, true, false, true, true));
    page->DetachWindow(kLeft);
    ASSERT_TRUE(page->isDetached(kLeft));
    ASSERT_EQ(window->headers.size(), 1u);
    // Stays valid through the whole test, since the recording window keeps its records after the
    // page destroys a header.
    const auto& header = *window->headers[0];
    EXPECT_EQ(header.title, JOXConfigManager::getUnitName(1, kCrestorType, false, true));
    EXPECT_FALSE(header.dark);
    const DetachedPluginWindow* detached = page->detachedEditors().window(kLeft);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->frame()->GetTitle().utf8_string(),
              "Vexo HOST " + JOXConfigManager::getUnitName(1, kCrestorType, false, true) + " 2001");
    EXPECT_EQ(header.width, detached->frame()->GetClientSize().x) << "the header spans the window";
    EXPECT_EQ(detached->frame()->GetPosition(), frame->GetPosition() + wxPoint(300, 0))
        << "beside the main window, at its top";
    // The status text depends on the link, so the test waits for the connection and then lets one
    // round of periodic work pass it on to the header.
    ASSERT_TRUE(pumpUntil([&] { return page->plugins().isDeviceConnected(kLeft); }, std::chrono::seconds(30)));
    page->runPeriodicWork();
    EXPECT_EQ(header.status, "ID: 2001 / CONNECTED");
    EXPECT_TRUE(page->isSessionModified()) << "a window the session does not have";

    int x = 0, y = 0, width = 0, height = 0;
    // The rectangle is taken before saving and closing, to be compared with the window that comes
    // back. The size alone is compared later, not the position.
    ASSERT_TRUE(page->getDetachedWindowRect(kLeft, x, y, width, height));
    page->saveCurrentSession();
    EXPECT_FALSE(page->isSessionModified());
    page->closeSession();
    EXPECT_TRUE(header.destroyed) << "closing the session closes the window and its header";
    EXPECT_FALSE(page->isDetached(kLeft));

    ASSERT_TRUE(page->openSession(file, false, false, true, true));
    ASSERT_TRUE(page->isDetached(kLeft)) << "the window comes back";
    EXPECT_FALSE(page->isDetached(kRight));
    int x2 = 0, y2 = 0, width2 = 0, height2 = 0;
    ASSERT_TRUE(page->getDetachedWindowRect(kLeft, x2, y2, width2, height2));
    EXPECT_EQ(std::make_pair(width2, height2), std::make_pair(width, height));
    page->selectWholeDevice(kLeft);
    EXPECT_FALSE(pluginHost->IsShown()) << "a detached unit is shown by raising its window";
    // The right unit's window is opened and closed while the left one is selected, so the
    // selection has something to lose.
    page->DetachWindow(kRight);
    page->closeDetachedWindow(kRight);
    EXPECT_EQ(page->getSelectedDeviceId(), kLeft) << "closing another unit's window keeps the selection";
    page->closeDetachedWindow(kLeft);
    EXPECT_FALSE(page->isDetached(kLeft));
    // Index 1 is the header made when the session was opened again; index 0 belonged to the first
    // window and index 2 to the right unit's.
    EXPECT_TRUE(window->headers[1]->destroyed);
    EXPECT_TRUE(pluginHost->IsShown()) << "the selected unit's editor comes back into the manage window";
    EXPECT_EQ(page->plugins().currentEditor(), page->plugins().findFirstProvider(kLeft));
}

TEST_F(ManagePageTest, ActivityShowsItsUnitWhenAutoShowIsOn)
{
    page->setManageWindow(window.get());
    ASSERT_TRUE(page->openSession(path("studio.joxp"), true, false, true, true));
    page->setAutoShow(false);
    page->onPluginActivity(kRight);
    // That nothing happens can only be shown by giving the event loop time in which it could have
    // happened.
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(window->selected.empty()) << "auto-show off";
    page->setAutoShow(true);
    page->onPluginActivity(kRight);
    // The selection arrives through the event loop and not within onPluginActivity(), so it has to
    // be waited for.
    ASSERT_TRUE(pumpUntil([&] { return !window->selected.empty(); }));
    EXPECT_EQ(window->selected.back(), static_cast<int>(kRight));
    EXPECT_EQ(page->getSelectedDeviceId(), kRight);
    EXPECT_TRUE(pluginHost->IsShown());
    page->onPluginActivity(kRight);
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    // The same unit's second report must not select it again; the count would then be 2.
    EXPECT_EQ(window->selected.size(), 1u) << "already shown";
}

TEST_F(ManagePageTest, TheWindowsRequestsGoToTheFrameAsBackCommands)
{
    std::vector<int> backs;
    // Both requests arrive as button events with the same command id; the number in the event
    // tells them apart.
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { backs.push_back(event.GetInt()); },
                JOXSAManager::backCommand);
    page->requestRefresh();
    page->onSaveDeclined();
    // The commands are delivered by the event loop, so the test waits for both before it compares
    // their order.
    ASSERT_TRUE(pumpUntil([&] { return backs.size() == 2; }));
    EXPECT_EQ(backs, (std::vector<int>{0, 1})) << "back, then leave without asking again";
}

} // namespace manage_page_test

namespace manage_page_process_test {

using namespace JOX;
using namespace vexo::test::host;
using vexo::test::ChildProgram;
using vexo::test::pumpUntil;
namespace fs = std::filesystem;

/// A plug-in manager of this process on a session of its own.
struct InProcessHost {
    // The order matters: the download mode is set before the session is created, and the run loop
    // and the session are handed over before the plug-ins are discovered.
    explicit InProcessHost(const std::string& file, std::uint8_t downloadMode)
    {
        session.downloadMode = downloadMode;
        EXPECT_TRUE(session.createSession(file, true));
        manager.host().setRunLoop(loop);
        manager.setSessionManager(&session);
        manager.discover();
    }
    // The plug-ins are shut down while their run loop is still set, so they can unregister their
    // timers from it. Then the host lets go of the loop and the last step gives up this object's
    // reference.
    ~InProcessHost()
    {
        manager.shutdown();
        manager.host().setRunLoop(nullptr);
        loop->release();
    }
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller(std::uint32_t unit)
    {
        // Null when the unit has no plug-in, so callers must have synchronised the devices
        // successfully before they use the result.
        auto* provider = manager.findFirstProvider(unit);
        return provider == nullptr ? nullptr
                                   : Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
    }
    /// Runs the plug-ins' loop until `done` holds, at most 30 s.
    bool runUntil(const std::function<bool()>& done) { return loop->runUntil(done, std::chrono::seconds(30)); }
    /// Runs the plug-ins' loop until the unit's link is up and its first
    /// tick with the link up has run.
    bool waitForLink(std::uint32_t unit)
    {
        auto* provider = manager.findFirstProvider(unit);
        IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
        // Parameter 103 at 0 is taken as the link being up. Without a controller the condition can
        // never hold, so the wait runs its full 30 seconds and the result is false.
        if (!runUntil([own] { return own != nullptr && own->getParamPlain(103) == 0; }))
            return false;
        loop->fireTimers();
        return true;
    }

    vexo::test::vst3::TestPlugFrame* loop = new vexo::test::vst3::TestPlugFrame;
    SessionManager session;
    // Declared after the session it was given a pointer to, so it is destroyed first.
    VST3PluginManager manager;
};

/// The left unit's high-pass as a new plug-in takes it from the unit when
/// it pairs (a session that downloads the units' values); -1 when none did.
double leftHighPassOnTheUnit(IConnectionManager* connections, const std::string& file)
{
    // Download mode 1 makes the plug-in take over the unit's values, so what it shows after
    // pairing is what the unit has stored. The file is a throwaway session of its own.
    InProcessHost reader(file, 1);
    if (!reader.manager.syncDevices(connections, false, nullptr) || !reader.waitForLink(kLeft))
        return -1;
    return reader.controller(kLeft)->getParamNormalized(kInputHpf);
}

TEST(HostProgramWorkspace, OpensTheSessionOnItsCommandLineAndItsValuesReachTheUnit)
{
    const std::string folder = vexo::test::dataFolder();
    // A free port keeps this service apart from others running on the machine; the client settings
    // below name the same port.
    const std::uint16_t port = vexo::test::freeTcpPort();
    // "core/memory-sync" stays at its default (off): the plug-ins do not
    // write their whole state on pairing, yet a restored session's values
    // must still reach the units.
    vexo::test::writeDataFile("config/joxconfig_user.xml",
                              "<?xml version=\"1.0\"?><jox-config><network>"
                              "<service-port>" + std::to_string(port) + "</service-port></network></jox-config>");
    vexo::test::writeDataFile("scenario.txt", "unit id=1000 type=1\n"
                                              "unit id=2001 type=24 parent=1000 slot=0\n"
                                              "unit id=2002 type=24 parent=1000 slot=1\n");
    sim::ServiceProcess service;
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {"--scenario", folder + "scenario.txt"}));
    // The bundle is copied into the data folder and the configuration below ties unit type 24 to
    // it, so the child program finds the same plug-in as this process.
    fs::create_directories(folder + "vst3");
    fs::copy(kCrestorBundle, folder + "vst3/" + fs::path(kCrestorBundle).filename().string(),
             fs::copy_options::recursive);
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><plugins><plugin HWType=\"24\" "
                              "HWVersion=\"1\"><vst3>vtcrestor_x64.vst3</vst3></plugin></plugins></jox-config>");
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* connections = VexoContext::getConnectionManager();
    ASSERT_TRUE(connections != nullptr && connections->setup(0, 0, "sa", 0) && connections->start());
    // Three are expected: the chassis and its two units. Nothing may be synchronised before all of
    // them have reported.
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        connections->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
        return count == 3;
    }));

    // The session holds the top of the left unit's high-pass; the unit does not.
    const std::string file = folder + "studio.joxp";
    {
        // Mode 0 keeps the session's values and does not take the unit's, so the 1.0 set here is
        // what gets saved. The block ends the writer's plug-ins before the next ones pair with the
        // same unit.
        InProcessHost writer(file, 0);
        ASSERT_TRUE(writer.manager.syncDevices(connections, false, nullptr));
        ASSERT_EQ(writer.controller(kLeft)->setParamNormalized(kInputHpf, 1.0), Steinberg::kResultOk);
        // The plug-ins' states are first copied into the session; saving before that would write a
        // file without the new value.
        writer.manager.storeSessionStates(connections);
        ASSERT_TRUE(writer.session.saveSession());
    }
    constexpr std::uint16_t topStep = 41; // the high-pass's top on the unit
    {
        // The writer may have paired around its change and sent it: a paired
        // plug-in sets the unit's high-pass below its top (to a value other
        // than the one it shows, or it would send nothing).
        InProcessHost resetter(folder + "reset.joxp", 1);
        ASSERT_TRUE(resetter.manager.syncDevices(connections, false, nullptr) && resetter.waitForLink(kLeft));
        const double shown = resetter.controller(kLeft)->getParamNormalized(kInputHpf);
        // The target always differs from the shown value: 0.0 leads to 0.5, while 0.5 and 1.0 lead
        // to 0.25. Neither is the top, which the checks below depend on.
        ASSERT_EQ(resetter.controller(kLeft)->setParamNormalized(kInputHpf, shown < 0.5 ? 0.5 : 0.25),
                  Steinberg::kResultOk);
        ASSERT_TRUE(resetter.runUntil([] { return !unitHolds(kLeft, kInputHpf, topStep); }));
    }
    // The unit's stored value before the program runs, to be compared with a second reading at the
    // end. -1 would mean that no plug-in paired, so it is ruled out first.
    const double inMemoryBefore = leftHighPassOnTheUnit(connections, folder + "before.joxp");
    ASSERT_GE(inMemoryBefore, 0.0) << "a plug-in paired with the unit and read its memory";
    ASSERT_NE(inMemoryBefore, 1.0);
    // The starting point has to be off the top, or the wait for topStep below would succeed
    // without the program doing anything.
    ASSERT_FALSE(unitHolds(kLeft, kInputHpf, topStep));

    {
        // The program runs as a process of its own on the same data folder and service, so it
        // shares with this test just the files and the simulated units.
        ChildProgram run(ChildProgram::binary("VexoHost"), {"-m", file},
                       {{"VEXO_DATA_DIR", folder}, {"VEXO_RUNTIME_MODE", "service"}}, folder);
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(pumpUntil([&] { return unitHolds(kLeft, kInputHpf, topStep); }, std::chrono::seconds(60)))
            << "the program's plug-ins paired and wrote the session's values";
        EXPECT_EQ(run.stop(), 0) << run.standardError();
    }
    // Read after the program has stopped, so that the lines written while it closes are included.
    const std::string log = vexo::test::readTextFile(folder + "logs/jox_vexohost_0.log");
    EXPECT_NE(log.find("Creating plugin for ID: 2001"), std::string::npos);
    EXPECT_NE(log.find("Creating plugin for ID: 2002"), std::string::npos);
    EXPECT_NE(log.find("manager destroyed, closing app"), std::string::npos) << "SIGTERM closed it as its close box";
    // Without memory sync the unit's memory stays its own: the session's
    // values run on the unit, they are not stored in its memory.
    EXPECT_DOUBLE_EQ(leftHighPassOnTheUnit(connections, folder + "after.joxp"), inMemoryBefore)
        << "the unit's memory was written";
    // The client lets go of its connection before the service is stopped, whose exit code must be
    // 0 as well.
    connections->release();
    EXPECT_EQ(service.stop(), 0);
}

} // namespace manage_page_process_test
