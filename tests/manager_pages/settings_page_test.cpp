// The settings page in the main frame: locked until a real click on its
// EXPERT REQUIRED card, check boxes and drop-downs written at once, text
// fields on APPLY (a table of field cases) or Enter, the connection settings
// applied only for USB and UDP/ETH, the admin box and the frame title in
// step with the frame timer, and the mirror row of the hidden admin mode.
#include "frame_fixture.h"
#include "modal_script.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_pages/joxsa_settings.h>
#include <bridge/starter_bridge.h>

#include <manager_core/start_choice.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>

#include <test_support/file_size_limit.h>
#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using namespace JOX;
using Box = JOXSASettings::Box;
using Field = JOXSASettings::Field;
using Choice = JOXSASettings::Choice;
using vexo::test::pressButton;
using vexo::test::pressMouse;

// The fixed start of the window title in the title checks. It holds no " -" itself, so the first "
// -" in a full title is the one before "Connection Type", and the admin marker goes in front of
// that: base + " - Connection Type: none" becomes base + " ADMIN MODE - Connection Type: none".
const std::string base = "Lorvenix Vexo System v19.0.5973";

// Puts recording hooks in front of the page's two connection actions and gives the tests short
// ways to act on the page and to read three separate things: the text on screen (shown), the value
// the config reader returns (stored) and the bytes on disk (userFile).
class SettingsPageTest : public vexo::test::FrameTest {
protected:
    // The hooks go into the page options here, before a test makes its frame. Their bodies look up
    // page() and frame_ only when they are called, so it does not matter that neither window
    // exists yet.
    void SetUp() override
    {
        pageOptions_.settings.changeCommunicationPort = [this](wxWindow* parent, IConnectionManager* manager,
                                                               std::uint16_t port) {
            // The page must pass itself as the parent and hand over the frame's own connection
            // manager. Both are checked on each call, so a case that reaches this hook tests them
            // as well.
            EXPECT_EQ(parent, page());
            EXPECT_EQ(manager, frame_->connectionManager());
            // The port is recorded before the answer is given, so a refused port is still seen:
            // the case that types 9200 and gets false expects {9200} here.
            portChanges_.push_back(port);
            return portAnswer_;
        };
        // Counts the call and then still runs the real action, so the check box cases see its true
        // effect and not a stub's.
        pageOptions_.settings.applyConnectionSettings = [this] {
            ++connectionApplies_;
            return VexoHelper::applyConnectionSettings();
        };
    }

    JOXSASettings* page() const { return settingsPanel(); }
    // Asks for the user source by name, so a value from another source is not what the tests mean
    // to compare with.
    static std::string stored(const std::string& key)
    {
        return ConfigReader::getInstance()->getValue(key, true, ConfigSource::User);
    }
    // The raw bytes on disk. Comparing them before and after a step shows that nothing at all was
    // written, which a look at a single key could not show.
    static std::string userFile()
    {
        return vexo::test::readTextFile(vexo::test::dataFolder() + "config/joxconfig_user.xml");
    }
    // Sets the text through SetLabel and not by key strokes, so no field needs the keyboard focus.
    // The page is expected to notice the change just the same, which the pending() checks after it
    // prove.
    void type(Field which, const std::string& text) { page()->field(which)->SetLabel(wxString::FromUTF8(text)); }
    std::string shown(Field which) const { return page()->field(which)->GetValue().utf8_string(); }
    // There is no separate query for unsaved edits: the enabled state of APPLY is what the tests
    // take as the sign of them.
    bool pending() const { return page()->applyButton()->IsEnabled(); }
    /// A key at the focused field, as the toolkit's character hook sees it;
    /// true when something took it.
    bool key(int code, Field at = Field::StaticIp)
    {
        // The event is built by hand and sent straight to the inner edit control.
        // ProcessWindowEvent returns true when a handler took the event without skipping it, which
        // is how the Enter checks tell a consumed key from one that passes on.
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = code;
        wxWindow* target = page()->field(at)->editField();
        hook.SetEventObject(target);
        return target->ProcessWindowEvent(hook);
    }

    vexo::test::LogCapture capture_;
    std::vector<int> portChanges_;
    // What the port hook returns. False plays the units refusing the new port, after which APPLY
    // has to stop.
    bool portAnswer_ = true;
    int connectionApplies_ = 0;
};

// One frame serves all the blocks of this test, and stored values carry over from block to block.
// The failed write near the end, for example, expects the "77" that the Enter block stored, so
// blocks cannot be moved or dropped on their own.
TEST_F(SettingsPageTest, LockedUntilARealClickThenBoxesAtOnceAndFieldsOnApply)
{
    // A level no choice names (a hand-edited file) shows no choice and
    // leaves nothing pending.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::LogsDiagnostics, "9", ConfigSource::User));
    // The odd level is stored before the frame is made, so the page meets it when it first loads.
    // The drop-down then has to report wxNOT_FOUND and must not fall back to some other choice.
    makeFrame(0, AdminLevel::Admin);
    command(Ids::SettingsPage);
    ASSERT_TRUE(page()->IsShown());
    EXPECT_EQ(page()->GetId(), 6199);

    // Locked: no editing control takes input; BACK works.
    EXPECT_FALSE(page()->unlocked());
    for (Box b : {Box::Admin, Box::Service, Box::Direct, Box::Usb, Box::Udp, Box::Midi, Box::FirmwareCheck,
                  Box::GuiTimers, Box::ExternalHost, Box::Mirror, Box::Resize})
        EXPECT_FALSE(page()->box(b)->isEnabledFlag()) << static_cast<int>(b);
    for (Field f : {Field::StaticIp, Field::Port, Field::ServicePort, Field::WhiteList, Field::BlackList,
                    Field::ConfigBanks})
        EXPECT_FALSE(page()->field(f)->IsEnabled()) << static_cast<int>(f);
    for (Choice c : {Choice::LoggingLevel, Choice::DiagnosticsLevel, Choice::UpdateCheck})
        EXPECT_FALSE(page()->dropdown(c)->isEnabledFlag());
    EXPECT_FALSE(pending());
    EXPECT_FALSE(page()->cancelButton()->IsEnabled());
    EXPECT_EQ(page()->dropdown(Choice::DiagnosticsLevel)->GetSelection(), wxNOT_FOUND);
    // Taken so that the press on the locked USB box can be shown to leave the file byte for byte
    // the same. The box must also keep its tick, since a box that flips without writing would show
    // a false state.
    const std::string before = userFile();
    pressMouse(page()->box(Box::Usb)->box());
    EXPECT_EQ(userFile(), before);
    EXPECT_TRUE(page()->box(Box::Usb)->GetValue());

    // A real click on the card unlocks once and for the rest of the page's life.
    frame_->Raise();
    ASSERT_TRUE(vexo::test::realClick(page()->expertCard(), [&] { return page()->unlocked(); }));
    EXPECT_EQ(page()->expertGlyph()->GetLabel(), wxString(wxUniChar(0xE898)));
    const wxColour unlockedFill = page()->expertCard()->GetBackgroundColour();
    EXPECT_EQ(unlockedFill, JOXColours::background().ChangeLightness(85));
    // The press may land on the card or on one of its labels, and so soon
    // after the first click that the toolkit reports a double click.
    int presses = 0;
    // A std::function, because the lambda calls itself for the children. Mouse events do not climb
    // to the parent window in wxWidgets, so the counter has to be bound to the card and to each
    // window below it.
    std::function<void(wxWindow*)> countPresses = [&](wxWindow* window) {
        for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
            window->Bind(type, [&](wxMouseEvent& event) {
                ++presses;
                // Without Skip the counter would swallow the press and the card's own handlers
                // would not run, so the check for an unchanged second click would prove nothing.
                event.Skip();
            });
        for (wxWindow* child : window->GetChildren())
            countPresses(child);
    };
    countPresses(page()->expertCard());
    // The page is unlocked already, so there is no change of state to wait for. The press counter
    // is the only sign that the second click arrived, and the unchanged fill colour then shows
    // that it did nothing.
    EXPECT_TRUE(vexo::test::realClick(page()->expertCard(), [&] { return presses == 1; }));
    EXPECT_EQ(page()->expertCard()->GetBackgroundColour(), unlockedFill);
    for (Box b : {Box::Admin, Box::Usb, Box::Udp, Box::Midi, Box::Direct, Box::Service, Box::Resize})
        EXPECT_TRUE(page()->box(b)->isEnabledFlag()) << static_cast<int>(b);
    // Without hidden admin mode the mirror row is hidden and its box stays locked.
    EXPECT_FALSE(page()->box(Box::Mirror)->IsShownOnScreen());
    EXPECT_FALSE(page()->box(Box::Mirror)->isEnabledFlag());
    EXPECT_TRUE(page()->idListsCard()->IsShown());
    EXPECT_TRUE(page()->box(Box::Resize)->IsShownOnScreen());

    {
        SCOPED_TRACE("check boxes are written at once and read back");
        struct BoxCase {
            Box box;
            const char* key;
            bool appliesConnection;
        };
        // Only the USB and UDP rows expect the connection settings to be applied. MIDI is a
        // protocol key too, but its change is just stored.
        const BoxCase boxes[] = {
            {Box::Usb, ConfigKeys::CoreProtocolsUsb, true},
            {Box::Udp, ConfigKeys::CoreProtocolsUdp, true},
            {Box::Midi, ConfigKeys::CoreProtocolsMidi, false},
            {Box::FirmwareCheck, ConfigKeys::CoreVersionCheck, false},
            {Box::GuiTimers, ConfigKeys::CoreTimerType, false},
            {Box::ExternalHost, ConfigKeys::CoreManageExternalWindow, false},
            {Box::Resize, ConfigKeys::CoreResizeScreenAnchor, false},
            {Box::Direct, ConfigKeys::NetworkClientDirect, false},
            {Box::Service, ConfigKeys::NetworkClientService, false},
        };
        for (const BoxCase& c : boxes) {
            SCOPED_TRACE(c.key);
            // Two presses for each box test both directions and leave the box as it was found. A
            // ticked box stores "0" in the first round and "1" in the second.
            for (int round = 0; round < 2; ++round) {
                const bool was = page()->box(c.box)->GetValue();
                const int applies = connectionApplies_;
                pressMouse(page()->box(c.box)->box());
                EXPECT_EQ(page()->box(c.box)->GetValue(), !was);
                EXPECT_EQ(stored(c.key), was ? "0" : "1");
                // The count is compared with its value just before this press, so a box that must
                // not touch the connection fails here even when an earlier box has raised the
                // count.
                EXPECT_EQ(connectionApplies_, applies + (c.appliesConnection ? 1 : 0));
            }
        }
        // The mirror box is still locked at this admin level, so pressing it must leave its key
        // alone although the page itself is unlocked.
        const std::string mirrorBefore = stored(ConfigKeys::CoreMirror);
        pressMouse(page()->box(Box::Mirror)->box());
        EXPECT_EQ(stored(ConfigKeys::CoreMirror), mirrorBefore);
        EXPECT_FALSE(pending());
    }
    {
        SCOPED_TRACE("drop-downs are written at once; CANCEL does not undo them");
        struct ChoiceCase {
            Choice choice;
            const char* key;
            const char* logLine;
        };
        // A null log line means that no message is checked for that drop-down.
        const ChoiceCase choices[] = {
            {Choice::LoggingLevel, ConfigKeys::LogsLevel, "Log level changed to 5"},
            {Choice::DiagnosticsLevel, ConfigKeys::LogsDiagnostics, "Log level DIAGS changed to 5"},
            {Choice::UpdateCheck, ConfigKeys::CoreNewVersionCheck, nullptr},
        };
        for (const ChoiceCase& c : choices) {
            SCOPED_TRACE(c.key);
            // The picked index is what gets stored, as text: index 5 becomes "5" for the two log
            // levels and index 3 becomes "3" for the update check.
            const int pick = c.choice == Choice::UpdateCheck ? 3 : 5;
            page()->dropdown(c.choice)->pick(pick);
            EXPECT_EQ(stored(c.key), std::to_string(pick));
            if (c.logLine != nullptr) {
                EXPECT_TRUE(capture_.has(3, c.logLine));
            }
            EXPECT_FALSE(pending());
        }
        // CANCEL needs something to cancel, so a text field is edited first. The press must then
        // bring back the stored bank count while the log level picked above stays at 5.
        type(Field::ConfigBanks, "7");
        ASSERT_TRUE(pending());
        pressButton(page()->cancelButton());
        EXPECT_EQ(stored(ConfigKeys::LogsLevel), "5");
        EXPECT_EQ(page()->dropdown(Choice::LoggingLevel)->GetSelection(), 5);
        EXPECT_EQ(shown(Field::ConfigBanks), stored(ConfigKeys::CoreConfigBanks));
        EXPECT_FALSE(pending());
    }
    {
        SCOPED_TRACE("every text field reaches the one handler of 6101");
        for (Field f : {Field::StaticIp, Field::Port, Field::ServicePort, Field::WhiteList, Field::BlackList,
                        Field::ConfigBanks}) {
            SCOPED_TRACE(static_cast<int>(f));
            EXPECT_EQ(page()->field(f)->GetId(), Ids::SettingsField);
            const std::string old = shown(f);
            // Typing the old text again has to clear the pending state. That holds only if the
            // page compares the text with what is stored; a flag set on the first edit would leave
            // APPLY enabled.
            type(f, old + "1");
            EXPECT_TRUE(pending());
            EXPECT_TRUE(page()->cancelButton()->IsEnabled());
            type(f, old);
            EXPECT_FALSE(pending());
        }
    }
    {
        SCOPED_TRACE("APPLY writes the fields that differ");
        struct Message {
            const char* caption;
            const char* text; ///< the start of the text
        };
        struct ApplyCase {
            const char* name;
            std::vector<std::pair<Field, std::string>> typed;
            bool portAnswer;
            std::vector<int> portChanges;
            std::vector<std::pair<const char*, std::string>> storedAfter; ///< key, value; empty: nothing written
            std::vector<Message> messages;
            bool stillPending;
        };
        // Kept in a named string because the case table holds only a pointer from c_str(). The
        // string has to outlive the table, so it is declared before it.
        const std::string portError = "Something went wrong during PORT update. If the problem is pernament please "
                                      "contact support@lorvenix.example";
        // The cases run in this order on one user file, and a later case may rely on an earlier
        // one. Bank counts are brought into 1 to 40: "0" stores 1, "55" stores 40, and "-5" also
        // stores 40, not 1. The port hook gets the number 9100 for "09100" while the key keeps the
        // typed text, whereas the service port "0070" is stored as "70". A refused port stops the
        // whole APPLY, so the other fields typed in that case are not written either.
        const ApplyCase cases[] = {
            {"servicePortWithLeadingZeros", {{Field::ServicePort, "0070"}}, true, {},
             {{ConfigKeys::NetworkServicePort, "70"}},
             {{"WARNING", "Communication port changed. Please restart your computer in order those changes to be "
                          "propagated."}},
             false},
            {"banksZero", {{Field::ConfigBanks, "0"}}, true, {}, {{ConfigKeys::CoreConfigBanks, "1"}}, {}, false},
            {"banksAboveForty", {{Field::ConfigBanks, "55"}}, true, {}, {{ConfigKeys::CoreConfigBanks, "40"}}, {}, false},
            {"banksInRange", {{Field::ConfigBanks, "12"}}, true, {}, {{ConfigKeys::CoreConfigBanks, "12"}}, {}, false},
            {"banksNegative", {{Field::ConfigBanks, "-5"}}, true, {}, {{ConfigKeys::CoreConfigBanks, "40"}}, {}, false},
            // The key keeps what the case before wrote.
            {"banksEmptyLeavesTheKey", {{Field::ConfigBanks, ""}}, true, {}, {{ConfigKeys::CoreConfigBanks, "40"}}, {},
             false},
            {"staticIpWithoutBlanks", {{Field::StaticIp, " 10.0. 0.7 , 10.0.0.8 "}}, true, {},
             {{ConfigKeys::NetworkEndpoint, "10.0.0.7,10.0.0.8"}}, {}, false},
            {"idListsAsTyped", {{Field::WhiteList, "1,2+3-4"}, {Field::BlackList, "9"}}, true, {},
             {{ConfigKeys::CoreVexoWhiteList, "1,2+3-4"}, {ConfigKeys::CoreVexoBlackList, "9"}}, {}, false},
            {"portTakenByTheUnits", {{Field::Port, "09100"}}, true, {9100}, {{ConfigKeys::NetworkPort, "09100"}}, {},
             false},
            {"portRefusedByTheUnitsWritesNothingMore",
             {{Field::Port, "9200"}, {Field::ConfigBanks, "3"}, {Field::WhiteList, "5"}}, false, {9200}, {},
             {{"ERROR", portError.c_str()}}, true},
            {"portAbove65535IsRefusedBeforeTheUnits", {{Field::Port, "70000"}, {Field::ConfigBanks, "3"}}, true, {}, {},
             {{"ERROR", "The VEXO COMMUNICATION PORT must be a number from 1 to 65535."}}, true},
            {"emptyPortIsRefused", {{Field::Port, ""}}, true, {}, {},
             {{"ERROR", "The VEXO COMMUNICATION PORT must be a number from 1 to 65535."}}, true},
            {"servicePortZeroIsRefused", {{Field::ServicePort, "0"}, {Field::StaticIp, "1.2.3.4"}}, true, {}, {},
             {{"ERROR", "The VEXO SERVICE COMMUNICATION PORT must be a number from 1 to 65535."}}, true},
        };
        for (const ApplyCase& c : cases) {
            SCOPED_TRACE(c.name);
            pressButton(page()->cancelButton()); // start from the stored texts
            portChanges_.clear();
            portAnswer_ = c.portAnswer;
            for (const auto& [field, text] : c.typed)
                type(field, text);
            ASSERT_TRUE(pending());
            // Needed for the cases with an empty storedAfter, where the file must stay byte for
            // byte the same.
            const std::string fileBefore = userFile();
            std::vector<std::string> seen;
            // Runs while the message box is open. Reading the keys here shows that the values were
            // stored before the user was told, which a check after the box has closed could not
            // tell apart.
            auto message = [&](wxMessageDialog* box) {
                seen.push_back(box->GetCaption().utf8_string() + ": " + box->GetMessage().utf8_string());
                for (const auto& [key, value] : c.storedAfter) // the box follows the writes
                    EXPECT_EQ(stored(key), value) << key;
            };
            // wxTEST_DIALOG fails when an expected dialog does not come, so it is used only for
            // the cases that name a message. The others press the button plainly.
            if (c.messages.empty()) {
                pressButton(page()->applyButton());
            } else {
                wxTEST_DIALOG(pressButton(page()->applyButton()), ExpectDialog<wxMessageDialog>(wxID_OK, message));
            }
            // Has to be an ASSERT: the loop below indexes c.messages by the size of seen and would
            // run past its end if more boxes came than the case names.
            ASSERT_EQ(seen.size(), c.messages.size());
            // rfind with position 0 can match only at the very start, so a result of 0 means
            // "begins with". The texts in the table may therefore be shortened.
            for (std::size_t i = 0; i < seen.size(); ++i)
                EXPECT_EQ(seen[i].rfind(std::string(c.messages[i].caption) + ": " + c.messages[i].text, 0), 0u)
                    << seen[i];
            // An empty list proves that a port such as 70000 was turned down before the hook was
            // asked.
            EXPECT_EQ(portChanges_, c.portChanges);
            if (c.storedAfter.empty()) {
                EXPECT_EQ(userFile(), fileBefore);
            }
            for (const auto& [key, value] : c.storedAfter)
                EXPECT_EQ(stored(key), value) << key;
            EXPECT_EQ(pending(), c.stillPending);
            if (c.stillPending) { // nothing reloaded: the typed texts stay
                for (const auto& [field, text] : c.typed)
                    EXPECT_EQ(shown(field), text);
            } else {
                // After a successful APPLY the fields show the stored form and not the typed one:
                // "0070" turns into "70", and the addresses lose their blanks.
                EXPECT_EQ(shown(Field::ServicePort), stored(ConfigKeys::NetworkServicePort));
                EXPECT_EQ(shown(Field::StaticIp), stored(ConfigKeys::NetworkEndpoint));
            }
        }
        EXPECT_TRUE(capture_.has(3, "Can't write value as this is not INT! ex"));
        pressButton(page()->cancelButton());
    }
    {
        SCOPED_TRACE("Enter applies only while APPLY is enabled and is consumed either way");
        const std::string fileBefore = userFile();
        // Nothing is pending, so Enter must be taken and yet write nothing. The letter key after
        // it must pass through, or typing in the fields would be blocked.
        EXPECT_TRUE(key(WXK_RETURN));
        EXPECT_EQ(userFile(), fileBefore);
        EXPECT_FALSE(key('A'));
        type(Field::BlackList, "77");
        EXPECT_TRUE(key(WXK_RETURN, Field::BlackList));
        EXPECT_EQ(stored(ConfigKeys::CoreVexoBlackList), "77");
        EXPECT_FALSE(pending());
    }
    {
        SCOPED_TRACE("A write that fails is reported once and the fields show what is stored");
        const std::string fileBefore = userFile();
        // Two fields differ, so two values fail to be stored, but only one dialog is expected: the
        // page has to gather the failures into one message.
        type(Field::BlackList, "1,2,3");
        type(Field::WhiteList, "4,5,6");
        std::string seen;
        {
            // The limit ends with this inner block, so it covers the press on APPLY and no longer
            // holds when the results are checked.
            const vexo::test::FileSizeLimit limit(16); // the user file cannot be written whole
            wxTEST_DIALOG(pressButton(page()->applyButton()),
                          ExpectDialog<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* box) {
                              seen = box->GetCaption().utf8_string() + ": " + box->GetMessage().utf8_string();
                          }));
        }
        EXPECT_EQ(seen.rfind("ERROR: Some settings could not be saved.", 0), 0u) << seen;
        // The failed write must leave the old file whole, neither cut short nor half replaced.
        EXPECT_EQ(userFile(), fileBefore);
        EXPECT_EQ(shown(Field::BlackList), "77");
        EXPECT_EQ(shown(Field::WhiteList), stored(ConfigKeys::CoreVexoWhiteList));
        EXPECT_FALSE(pending());
    }
    {
        SCOPED_TRACE("BACK climbs to the frame; edited fields are not kept");
        // Leaves an unsaved edit behind on purpose. Opening the page again has to reload the
        // stored address, while the unlocked state lasts because the page lives on.
        type(Field::StaticIp, "192.168.0.99");
        pressButton(page()->backButton());
        EXPECT_EQ(frame_->pageState(), 0);
        EXPECT_FALSE(page()->IsShown());
        command(Ids::SettingsPage);
        EXPECT_EQ(shown(Field::StaticIp), stored(ConfigKeys::NetworkEndpoint));
        EXPECT_TRUE(page()->unlocked());
    }
}

// A user file that cannot be used takes no change: the page says so once,
// naming the file, and then shows what is in use instead of what was asked.
TEST_F(SettingsPageTest, ADamagedUserFileIsToldOnceAndThePageShowsWhatIsInUse)
{
    const std::string path = vexo::test::dataFolder() + "config/joxconfig_user.xml";
    // The file is damaged before the frame exists. The frame is still made without a dialog; the
    // message comes only when the settings page is opened, which is why that command alone sits
    // inside wxTEST_DIALOG.
    vexo::test::writeDataFile("config/joxconfig_user.xml", "not xml at all");
    makeFrame(0, AdminLevel::Admin);
    std::string told;
    wxTEST_DIALOG(command(Ids::SettingsPage), ExpectDialog<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* box) {
                      told = box->GetCaption().utf8_string() + ": " + box->GetMessage().utf8_string();
                  }));
    EXPECT_EQ(told.rfind("CONFIGURATION DAMAGED: Settings cannot be stored", 0), 0u) << told;
    // The message must give the full path and the place where reading stopped, so that the user
    // can find the file and mend it.
    EXPECT_NE(told.find(path), std::string::npos) << told;
    EXPECT_NE(told.find("expected < at byte 0"), std::string::npos) << told;
    EXPECT_TRUE(page()->toldUnstorable());

    // Calls the unlock handler directly with a made-up event. The real click is covered by the
    // test above, and here only the unlocked state matters.
    wxCommandEvent unlock(wxEVT_BUTTON, Ids::SettingsUnlock);
    page()->unlockSettings(unlock);
    // From here on any dialog fails the test: the user was told already.
    for (Box b : {Box::Usb, Box::Midi, Box::FirmwareCheck}) {
        SCOPED_TRACE(static_cast<int>(b));
        // The box has to fall back to its old value after the press, because a tick that stays
        // would claim a change that was not stored.
        const bool was = page()->box(b)->GetValue();
        pressMouse(page()->box(b)->box());
        EXPECT_EQ(page()->box(b)->GetValue(), was) << "a change that was not stored is shown as taken";
    }
    page()->dropdown(Choice::LoggingLevel)->pick(5);
    // Index 5 was picked, but the drop-down has to go back to 3, the level in use.
    EXPECT_EQ(page()->dropdown(Choice::LoggingLevel)->GetSelection(), 3);
    type(Field::BlackList, "1,2,3");
    pressButton(page()->applyButton());
    EXPECT_EQ(shown(Field::BlackList), stored(ConfigKeys::CoreVexoBlackList));
    EXPECT_FALSE(pending());
    // Leaving and coming back would be a natural moment to show the message again. No dialog is
    // expected around these two commands, so the page must remember that it has already told the
    // user.
    command(Ids::BackFromSettings);
    command(Ids::SettingsPage);
    // The changes tried above must not have replaced the damaged file: its text is still there for
    // the user to repair.
    EXPECT_EQ(vexo::test::readTextFile(path), "not xml at all");

    // The log names the file once and blames no single key for it.
    const auto lines = capture_.defaultLines();
    // The lambda gathers the log lines that name the file. Google Test evaluates the streamed part
    // only when the check fails, so a passing run does not build the list.
    EXPECT_EQ(vexo::test::LogCapture::count(lines, path), 1u) << [&] {
        std::string all;
        for (const std::string& line : lines)
            if (line.find(path) != std::string::npos)
                all += line + "\n";
        return all;
    }();
    EXPECT_EQ(vexo::test::LogCapture::count(lines, "couldn't save"), 0u);
}

// Runs against a real service process, so the title is tested both ways it can change: at once
// when the admin box is pressed, and later when the frame notices that the service has come or
// gone.
TEST_F(SettingsPageTest, AdminBoxMarksTheTitleInStepWithTheTimerAndTheMirrorRowIsForHiddenAdmin)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    // The port is stored before the service is started and before the runtime is configured, and a
    // free one is taken so that the test does not meet another program on a fixed port.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::NetworkServicePort, std::to_string(port),
                                                      ConfigSource::User));
    sim::ServiceProcess service;
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {}));
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    ASSERT_TRUE(VexoContextExt::configure(options));
    makeFrameOnRuntime(0, AdminLevel::Hidden, {}, Flavour::Manager, 1024);
    // Reads the title anew at each call, so the later checks see the current text and not a copy
    // from the start.
    auto title = [&] { return frame_->GetTitle().utf8_string(); };
    // The connection is noticed only while events are handled, so the test pumps them until the
    // frame has recorded it. The title is checked right after, without another wait, so it has to
    // change together with that record.
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == ConnectionType::Service; }));
    EXPECT_EQ(title(), base + " ADMIN MODE - Connection Type: service");

    command(Ids::SettingsPage);
    // Sent through the page's event handling, so the binding of the unlock button's id is tested
    // too, not just the handler.
    wxCommandEvent unlock(wxEVT_BUTTON, Ids::SettingsUnlock);
    page()->ProcessWindowEvent(unlock);
    ASSERT_TRUE(page()->unlocked());

    // Hidden admin mode: the mirror row is there and reaches the start page.
    JOXCustomCheckBox* mirror = page()->box(Box::Mirror);
    EXPECT_TRUE(mirror->IsShownOnScreen());
    EXPECT_TRUE(mirror->isEnabledFlag());
    // The start page's value has to follow the box without a restart. The box is pressed twice,
    // which tests both directions and ends with the mirror off again.
    EXPECT_FALSE(windows().starterValues.showMirror);
    pressMouse(mirror->box());
    EXPECT_EQ(stored(ConfigKeys::CoreMirror), "1");
    EXPECT_TRUE(windows().starterValues.showMirror);
    pressMouse(mirror->box());
    EXPECT_EQ(stored(ConfigKeys::CoreMirror), "0");
    EXPECT_FALSE(windows().starterValues.showMirror);

    // Admin mode off: the marker leaves the title, the admin-only parts hide
    // and the cards beside the ID lists keep their places.
    const wxPoint banksAt = page()->field(Field::ConfigBanks)->GetScreenPosition();
    EXPECT_TRUE(page()->idListsCard()->IsShown());
    // The title must lose its marker on this press alone; no events are pumped before the check.
    pressMouse(page()->box(Box::Admin)->box());
    EXPECT_FALSE(page()->adminMode());
    EXPECT_EQ(title(), base + " - Connection Type: service");
    EXPECT_FALSE(page()->idListsCard()->IsShown());
    EXPECT_FALSE(page()->box(Box::Resize)->IsShownOnScreen());
    EXPECT_FALSE(page()->box(Box::Resize)->isEnabledFlag());
    // The ID lists are hidden but their space stays reserved. If the layout closed the gap, the
    // bank field would move on the screen.
    EXPECT_EQ(page()->field(Field::ConfigBanks)->GetScreenPosition(), banksAt);
    // The frame's next command follows the page; the timer writes no marker.
    command(Ids::SettingsPage);
    // Until now only the page's own admin flag was known to be off. The frame has a flag of its
    // own, and the title written after the service stops shows that the timer goes by the new
    // state.
    EXPECT_FALSE(frame_->adminMode());
    EXPECT_EQ(service.stop(), 0);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == ConnectionType::None; }));
    EXPECT_EQ(title(), base + " - Connection Type: none");

    // Admin mode on again: the marker goes before the first " -", as the
    // timer writes it on the next change.
    pressMouse(page()->box(Box::Admin)->box());
    EXPECT_EQ(title(), base + " ADMIN MODE - Connection Type: none");
    EXPECT_TRUE(page()->idListsCard()->IsShown());
    // The resize box works again without another unlock, because turning admin mode off did not
    // lock the page.
    EXPECT_TRUE(page()->box(Box::Resize)->isEnabledFlag());
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {}));
    // Makes the timer write the title once more. The result must match the form the admin box gave
    // it above, or the marker would jump about whenever the connection changes.
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return frame_->lastConnectionType() == ConnectionType::Service; }));
    EXPECT_EQ(title(), base + " ADMIN MODE - Connection Type: service");
    EXPECT_EQ(stored(ConfigKeys::CoreResizeScreenAnchor), "1"); // the admin box is never stored
    // The frame goes first, while its service is still running, so it does not have to deal with a
    // lost connection while it is being taken down.
    destroyFrame();
    service.stop();
}

} // namespace
