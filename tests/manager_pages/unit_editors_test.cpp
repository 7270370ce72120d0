// The unit configuration editors in the real properties panel: every model
// read from a unit of its shape hosted by the simulated service, one edit and
// APPLY sending one frame for that channel, values read back from the unit;
// pairs, refused values, unit switches, the default-settings editors, the
// values a unit pushes and a chassis' switch list.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <runtime/simulation_control.h>
#include <unit/reply_messages.h>

#include <test_support/log_capture.h>

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;
using Bytes = std::vector<std::uint8_t>;

/// One simulated unit of every model with a factory page; the last field of
/// its last channel holds -5, and so does the last field each page shows (a
/// Tolvi also holds 300 in its pair), and a chassis with two switch items.
/// The calibration shifts the simulator would generate above 99 are set
/// to 0, since those fields refuse them.
const char* const everyModel = "restart-delay-ms 300\n"
                               "unit id=1000 type=1 switches=0:2:1,1:7:1,0:1:0\n"
                               "unit id=3002 type=2 factory=1:29:-5\n"
                               "unit id=3003 type=3 factory=0:57:-5,0:10:44,0:11:1,0:56:-5\n"
                               "unit id=3005 type=5 factory=0:4:1,0:3:1\n"
                               "unit id=3008 type=8 factory=0:1:-5,0:0:-5\n"
                               "unit id=3009 type=9 factory=1:9:-5\n"
                               "unit id=3011 type=11 factory=15:1:-5\n"
                               "unit id=3012 type=12 factory=1:11:-5,0:9:0,0:10:1\n"
                               "unit id=3013 type=13 factory=0:23:-5,0:8:2,0:21:0 adc=123\n"
                               "unit id=3015 type=15 factory=0:37:-5,0:19:44,0:20:1,0:36:-5\n"
                               "unit id=3016 type=16 factory=1:23:-5,0:23:2,1:19:-5\n"
                               "unit id=3017 type=17 factory=1:127:-5,0:125:-5\n"
                               "unit id=3018 type=18 factory=0:6:-5,0:5:-5\n"
                               "unit id=3019 type=19 factory=1:29:-5,1:26:-5,1:20:0,0:1:4,0:27:0,0:29:1\n"
                               "unit id=3020 type=20 factory=15:32:-5,0:24:-1,15:1:-5\n"
                               "unit id=3024 type=24 factory=0:1:-5\n"
                               "unit id=3103 type=3 factory=0:10:44,0:11:1 entries=reverse\n";
// Must equal the number of unit lines in the scenario above, since it is passed with it to
// openPage: the chassis 1000, fifteen units numbered 3002 to 3024, and 3103, a second type 3 unit
// whose entries come in reverse. Change both together.
constexpr std::size_t everyModelUnits = 17;

/// The payload of a unit frame (after the 13 header bytes).
Bytes payloadOf(const Bytes& frame)
{
    // A frame of 13 bytes or fewer yields an empty payload, so no iterator is formed past its end.
    // Callers that index the result check its size first or compare it whole.
    return frame.size() > 13 ? Bytes(frame.begin() + 13, frame.end()) : Bytes{};
}

// Shared helpers for the editor tests. Frames a unit receives add up over a test, so the tests
// take a count before an action and compare against that count plus the frames they expect, not
// against absolute numbers.
class UnitEditorsTest : public ConfigPageTest {
protected:
    /// The configuration writes a unit received (type 41 with inner type 49
    /// or 60; queries travel wrapped as well).
    static std::vector<Bytes> writesOf(std::uint32_t id)
    {
        std::vector<Bytes> writes;
        // Byte 14 is the second payload byte, the one the tests read as payload[1]. The size check
        // comes first because a shorter frame has no such byte; wrapped queries carry another
        // inner type there and are dropped.
        for (Bytes& frame : framesOf(id, 41))
            if (frame.size() > 14 && (frame[14] == 49 || frame[14] == 60))
                writes.push_back(std::move(frame));
        return writes;
    }
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE because a fatal assertion leaves just the
    // function it stands in; without the wrapper a test would run on with a page that never
    // opened.
    void openAdmin(int adminLevel = 1) { openPage(everyModel, everyModelUnits, adminLevel); }
    // Returns a reference into the panel's own set. The tests keep references to single editors
    // across unit switches, so the set has to stay the same object while the page is open.
    UnitEditorSet& editors() const { return properties()->editors(); }
    /// Types `text` into the field the way a user's edit arrives (a text event).
    static void edit(wxTextCtrl* field, const std::string& text)
    {
        ASSERT_NE(field, nullptr);
        // SetValue raises the text event that ChangeValue leaves out. The short pump afterwards
        // lets whatever the event queued run before the caller looks at the modified state or the
        // APPLY button.
        field->SetValue(text);
        pumpFor(std::chrono::milliseconds(20));
    }
    /// `field` holds `text`, marked red with `tip`, and the note above the
    /// page holds `line`.
    bool markedWith(wxTextCtrl* field, const wxString& text, const wxString& tip, const char* line) const
    {
        // The colour must be exactly pure red, and the tooltip must match in full, while the note
        // may hold further lines around the expected one. IsShownOnScreen also fails when a parent
        // of the note is hidden.
        return field->GetValue() == text && field->GetForegroundColour() == wxColour(255, 0, 0) &&
               field->GetToolTipText() == tip && properties()->refusalNote()->IsShownOnScreen() &&
               properties()->refusalNote()->GetLabel().Find(line) != wxNOT_FOUND;
    }
    /// Clicks APPLY and waits until the unit received `frames` writes.
    void applyAndWait(std::uint32_t id, std::size_t frames)
    {
        ASSERT_TRUE(page()->applyButton()->IsEnabled());
        click(page()->applyButton());
        // `frames` is the unit's total, not an increment, so callers pass their earlier count plus
        // one. Waiting for at least that many and then pumping a little longer gives a surplus
        // frame time to arrive, so that the caller's exact comparison can catch it.
        EXPECT_TRUE(pumpUntil([&] { return writesOf(id).size() >= frames; })) << "unit " << id;
        pumpFor(std::chrono::milliseconds(50));
    }
};

// One row of the model table: which unit to select, which editor serves it, and what the frame for
// the edited field must look like.
struct ModelCase {
    std::uint32_t id;
    std::uint16_t hwType;
    // Chooses the write format: inner type 60 with three bytes per entry (parameter, low byte,
    // high byte) when set, otherwise inner type 49 with two bytes per entry.
    bool wide;
    std::uint8_t channel;     ///< the shown field that holds -5 after the read, and is edited
    std::uint8_t param;
    unsigned entries;         ///< what the edited channel's frame carries
    // The text the field shows after the read. Unit 3005 overrides it, because its scenario line
    // stores 1 in channel 0, parameter 3.
    const char* read = "-5";
};

// Runs the full cycle for each model in turn: select, read, edit one field, apply, inspect the
// bytes the unit received, then wait until the editor has read the new value back.
TEST_F(UnitEditorsTest, EveryModelReadsItsUnitAndSendsOneFrameForTheEditedChannel)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // Entries: every enabled field of the channel (a pair counts twice), or
    // only the edited one for the models that send edited fields only.
    const ModelCase cases[] = {{3002, 2, false, 1, 29, 28},       {3003, 3, false, 0, 56, 55},
                               {3005, 5, false, 0, 3, 4, "1"},    {3008, 8, false, 0, 0, 1},
                               {3009, 9, false, 1, 9, 8},        {3011, 11, true, 15, 1, 2},
                               {3012, 12, false, 1, 11, 6},       {3013, 13, false, 0, 23, 22},
                               {3015, 15, false, 0, 36, 36},      {3016, 16, false, 1, 19, 18},
                               {3017, 17, false, 0, 125, 1},      {3018, 18, false, 0, 5, 5},
                               {3019, 19, false, 1, 26, 24},      {3020, 20, true, 15, 1, 1},
                               {3024, 24, false, 0, 1, 1}};
    for (const ModelCase& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.id));
        selectUnit(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->attached);
        EXPECT_EQ(editor->elementId, c.id);
        EXPECT_EQ(editor->field(c.channel, c.param)->GetValue(), c.read);
        EXPECT_FALSE(editor->isModified());

        // Counted after the unit is selected and before the edit, so that the difference covers
        // nothing but this APPLY.
        const std::size_t before = writesOf(c.id).size();
        // No model's generated value is -99.
        edit(editor->field(c.channel, c.param), "-99");
        EXPECT_TRUE(editor->isModified());
        applyAndWait(c.id, before + 1);
        const auto frames = writesOf(c.id);
        ASSERT_EQ(frames.size(), before + 1) << "one frame, for the edited channel only";
        const Bytes& frame = frames.back();
        const Bytes payload = payloadOf(frame);
        ASSERT_GE(payload.size(), 4u);
        // The payload starts with four bytes: channel, inner type, entry count and one more that
        // is not checked here. The entries follow from index 4.
        EXPECT_EQ(payload[0], c.channel);
        EXPECT_EQ(payload[1], c.wide ? 60 : 49);
        EXPECT_EQ(payload[2], c.entries);
        // Header bytes 2 and 3 hold the payload length, low byte first. It is four leading bytes
        // plus two or three per entry: 4 entries for unit 3005 give 12, and 2 wide entries for
        // unit 3011 give 10.
        EXPECT_EQ(frame[2] | (frame[3] << 8), 4 + (c.wide ? 3 : 2) * c.entries);
        // APPLY shows the unit again: the field holds what the unit stored.
        EXPECT_TRUE(pumpUntil([&] { return editor->rememberedValue(c.channel, c.param) == "-99"; }));
        EXPECT_EQ(editor->field(c.channel, c.param)->GetValue(), "-99");
        EXPECT_FALSE(editor->isModified());
    }
}

// A pair is two neighbouring parameters shown as one number, the low byte under the lower
// parameter number. Stored 44 and 1 read as 44 + 1 * 256 = 300.
TEST_F(UnitEditorsTest, PairsShowOneValueSendBothBytesAndReadBackInAnyOrder)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct PairCase {
        std::uint32_t id;
        std::uint16_t hwType;
        std::uint8_t low;
    };
    // Units 3003 and 3103 are the same model with the same pair, but 3103 delivers its entries in
    // reverse. Reading 300 from both shows that the halves are joined by parameter number and not
    // by arrival.
    for (const PairCase& c : {PairCase{3003, 3, 10}, PairCase{3015, 15, 19}, PairCase{3103, 3, 10}}) {
        SCOPED_TRACE("unit " + std::to_string(c.id));
        selectUnit(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        EXPECT_EQ(editor->field(0, c.low)->GetValue(), "300");
        EXPECT_FALSE(editor->field(0, c.low + 1)->IsEnabled()) << "the high half has no field of its own";
        const std::size_t before = writesOf(c.id).size();
        // 513 is 1 + 2 * 256, so the two halves differ and a swap of the bytes would show in the
        // comparison below.
        edit(editor->field(0, c.low), "513");
        applyAndWait(c.id, before + 1);
        const Bytes payload = payloadOf(writesOf(c.id).back());
        std::vector<std::pair<int, int>> pair;
        // Entries start after the four leading bytes and are two bytes long, as the models used
        // here write the narrow format. Other parameters of the channel travel in the same frame
        // and are skipped.
        for (std::size_t i = 4; i + 1 < payload.size(); i += 2)
            if (payload[i] == c.low || payload[i] == c.low + 1)
                pair.emplace_back(payload[i], payload[i + 1]);
        EXPECT_EQ(pair, (std::vector<std::pair<int, int>>{{c.low, 1}, {c.low + 1, 2}}));
        EXPECT_TRUE(pumpUntil([&] { return editor->rememberedValue(0, c.low) == "513"; }));
    }
}

// One bad field holds back the whole APPLY. The test puts a valid edit in another channel and a
// new address beside it, and checks that neither leaves before the bad value is corrected.
TEST_F(UnitEditorsTest, ApplyWithAFieldItCannotSendSendsNothingUntilCorrectedThenAllOfIt)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(3012);
    click(page()->tabButton(true));
    DefaultHWConfigBase& randel = editors().vtRandel;
    wxTextCtrl* shift = randel.field(1, 2);
    const std::size_t writes = writesOf(3012).size();
    // Type 23 frames are counted apart from the factory writes, because the address typed below
    // does not travel as a factory write.
    const std::size_t sets = framesOf(3012, 23).size();
    // The field takes -128 to 127, so 300 cannot be sent. The -3 typed next is valid and sits in
    // channel 0, which would otherwise get a frame of its own.
    edit(shift, "300");
    edit(randel.field(0, 3), "-3");
    properties()->ipField()->ChangeValue("10.9.8.7");
    const char* const line = "VU METER SHIFT, channel 1: 300 is outside -128 to 127";
    // The same check is handed to the message box expectation and repeated a second later, so the
    // marks must outlast the closing of the box and the list's checks in between.
    auto marked = [&] { return markedWith(shift, "300", "Not sent: 300 is outside -128 to 127", line); };
    wxTEST_DIALOG(click(page()->applyButton()); pumpFor(std::chrono::milliseconds(300)),
                  vexo::test::MessageBox(line, wxID_OK, marked));
    EXPECT_EQ(writesOf(3012).size(), writes) << "no factory frame";
    EXPECT_EQ(framesOf(3012, 23).size(), sets) << "and not the address beside it";
    // The page is not read again: the list's checks pass and the marks, the
    // note and every typed value stay.
    pumpFor(std::chrono::milliseconds(1000));
    EXPECT_TRUE(marked());
    EXPECT_EQ(randel.field(0, 3)->GetValue(), "-3");
    EXPECT_EQ(properties()->ipField()->GetValue(), "10.9.8.7");
    EXPECT_TRUE(page()->applyButton()->IsEnabled());

    // Corrected, one APPLY sends it all; the page then shows what the unit
    // holds, unmarked.
    edit(shift, "-7");
    // A plain click rather than applyAndWait, since the wait here is for the value to be read
    // back, which comes after the frames have gone out.
    click(page()->applyButton());
    ASSERT_TRUE(pumpUntil([&] { return randel.rememberedValue(1, 2) == "-7"; }));
    // Channel 0 with -3 and channel 1 with -7 go out as one frame each, so the earlier rejected
    // attempt must have left nothing queued that would raise this count.
    EXPECT_EQ(writesOf(3012).size(), writes + 2) << "both edited channels";
    EXPECT_EQ(unitValue(3012, 1, 4), (Bytes{10, 9, 8, 7}));
    EXPECT_EQ(randel.field(0, 3)->GetValue(), "-3");
    EXPECT_NE(shift->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_FALSE(properties()->refusalNote()->IsShown());
    EXPECT_FALSE(randel.isModified());
}

// Here the value is valid and is sent, but the unit declines it. The field must fall back to what
// the unit kept, while the mark and the message still name the value that was turned down.
TEST_F(UnitEditorsTest, AWriteTheUnitRefusesIsNamedToTheUserOverTheValueItKept)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(3012);
    click(page()->tabButton(true));
    DefaultHWConfigBase& randel = editors().vtRandel;
    wxTextCtrl* shift = randel.field(0, 2);
    const wxString kept = shift->GetValue();
    // If the unit already held -7, typing it would be no change and the rest of the test would
    // prove nothing.
    ASSERT_NE(kept, "-7");
    // Must be in place before the click. The 49 matches the inner type of the writes this unit
    // gets.
    ASSERT_TRUE(SimulationControl::injectFault({3012, "refuse", 49, 0, 1}));
    const std::size_t writes = writesOf(3012).size();
    edit(shift, "-7");
    const char* const line = "VU METER SHIFT, channel 0: the unit refused -7 (cause 1)";
    auto shown = [&] { return markedWith(shift, kept, "Not taken: the unit refused -7 (cause 1)", line); };
    wxTEST_DIALOG(click(page()->applyButton()); pumpFor(std::chrono::milliseconds(300)),
                  vexo::test::MessageBox(line, wxID_OK, shown));
    EXPECT_TRUE(shown()) << "the page was read again: the field holds what the unit kept, marked";
    // The remembered value has to be the kept one as well; if it were the refused -7, the editor
    // would compare the field with a value the unit does not hold.
    EXPECT_EQ(randel.rememberedValue(0, 2), kept.utf8_string());
    EXPECT_EQ(writesOf(3012).size(), writes + 1) << "the one frame the unit refused";
    EXPECT_FALSE(randel.isModified());
}

// An edit is left pending while its target disappears. The user must be told which of the two went
// away, and the edit must not linger for a later APPLY.
TEST_F(UnitEditorsTest, AUnitOrTheServiceGoingAwayMidEditIsToldAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct Gone {
        const char* name;
        std::uint32_t id;
        std::uint16_t hwType;
        const char* told;
    };
    // The order matters: the second case stops the service that hosts the units, so no case that
    // needs a live unit can follow it.
    const Gone cases[] = {{"the unit", 3005, 5, "The unit 3005 is no longer connected: nothing was sent to it."},
                          {"the service", 3012, 12,
                           "The connection to the local service was lost: nothing was sent to unit 3012."}};
    for (const Gone& c : cases) {
        SCOPED_TRACE(c.name);
        selectUnit(c.id);
        const std::size_t writes = writesOf(c.id).size();
        edit(editors().factoryFor(c.hwType)->field(0, 1), "-9");
        ASSERT_TRUE(page()->applyButton()->IsEnabled());
        // The disappearance happens inside the dialog check because the message appears on its own
        // while events are pumped, without a click. The extra half second gives it time to come up
        // after the unit has left the list.
        wxTEST_DIALOG(
            {
                if (c.hwType == 5) {
                    // Gone at the next request it gets (the page's uptime read).
                    ASSERT_TRUE(SimulationControl::injectFault({c.id, "disconnect", 0, 0, 1}));
                } else {
                    service_.stop();
                }
                EXPECT_TRUE(pumpUntil([&] { return !unitListed(c.id); }));
                pumpFor(std::chrono::milliseconds(500));
            },
            vexo::test::MessageBox(c.told));
        EXPECT_FALSE(page()->applyButton()->IsEnabled()) << "the edits went with the unit";
        // Checked just for the lost unit, because in the other case the service that hosts the
        // simulated units has been stopped.
        if (c.hwType == 5) {
            EXPECT_EQ(writesOf(c.id).size(), writes);
        }
    }
    // With nothing shown, APPLY says so.
    ASSERT_TRUE(pumpUntil([&] { return properties()->shownElementId() == 65530; }));
    // Called directly, since the button is disabled by now and a click would not reach the
    // handler. The wait above is for 65530, the id the panel reports when it shows no unit.
    wxTEST_DIALOG(page()->ApplyConfigExt(), vexo::test::MessageBox("No unit is shown, so nothing was sent."));
}

// Covers the two ways this editor sends outside the factory frames: the unit switches as type 30
// frames and a single parameter change as type 76.
TEST_F(UnitEditorsTest, UnitSwitchesAreRememberedPerUnitAndSentThroughTheElement)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(3017);
    vt54Config& vt54 = editors().vt54;
    ASSERT_EQ(vt54.unitSwitches().size(), 3u);
    for (const auto& [key, box] : vt54.unitSwitches())
        EXPECT_FALSE(box->GetValue()) << "a unit not seen before shows switch " << key << " unchecked";
    vt54.unitSwitches().at(0)->SetValue(true);
    EXPECT_TRUE(vt54.isModified());
    const std::size_t before = framesOf(3017, 30).size();
    // Called on the editor itself instead of through APPLY. One box was changed, yet three frames
    // are expected, one per switch.
    vt54.sendChangedParameters(frame_->connectionManager(), 3017);
    ASSERT_TRUE(pumpUntil([&] { return framesOf(3017, 30).size() == before + 3; }));
    // The first new frame is at index `before`. Its payload begins with the switch key and ends
    // with the state, so {0, 0, 1} is switch 0 turned on.
    EXPECT_EQ(payloadOf(framesOf(3017, 30)[before]), (Bytes{0, 0, 1}));
    EXPECT_FALSE(vt54.isModified());

    // Going to another unit and back reuses the same editor object, so the state has to be kept by
    // unit id and put back into the boxes when the unit is shown again.
    selectUnit(3020);
    selectUnit(3017);
    EXPECT_TRUE(vt54.unitSwitches().at(0)->GetValue()) << "the switch state sent to this unit";
    EXPECT_FALSE(vt54.unitSwitches().at(1)->GetValue());

    // One parameter change goes out at once as one type-76 frame.
    const std::size_t changes = framesOf(3017, 76).size();
    vt54.sendParamChange(5, 200);
    ASSERT_TRUE(pumpUntil([&] { return framesOf(3017, 76).size() == changes + 1; }));
    const Bytes change = framesOf(3017, 76).back();
    // 13 header bytes and 4 payload bytes. The last two payload bytes are the parameter and its
    // value, here 5 and 200.
    EXPECT_EQ(change.size(), 17u);
    EXPECT_EQ(payloadOf(change), (Bytes{1, 0, 5, 200}));
}

TEST_F(UnitEditorsTest, SetDefaultFillsThePlixCalibrationFieldsOnlyWhileAPlixIsShown)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    PlixConfig& plix = editors().plix;
    // Sends the button's command event straight to the panel, so the handler can be tried even
    // while no Plix is shown. It runs before the call returns, which is why no pump follows.
    auto pressSetDefault = [&] {
        wxCommandEvent press(wxEVT_BUTTON, PropertyIds::PlixSetDefault);
        properties()->ProcessWindowEvent(press);
    };
    // Unit 3005 is of type 5. The Plix editor has not read a unit yet, so its field is still empty
    // and a stray write would be visible.
    selectUnit(3005);
    pressSetDefault();
    EXPECT_EQ(plix.field(0, 11)->GetValue(), "") << "no Plix shown: nothing written";

    selectUnit(3013);
    EXPECT_FALSE(plix.isModified());
    pressSetDefault();
    const std::pair<std::uint8_t, const char*> written[] = {{10, "0"}, {11, "105"}, {12, "141"}, {13, "163"},
                                                            {14, "180"}, {15, "0"}, {4, "0"},  {21, "0"}};
    for (const auto& [param, text] : written)
        EXPECT_EQ(plix.field(0, param)->GetValue(), text) << "parameter " << int{param};
    // The values are filled into the fields as unsent edits; the unit gets them with the next
    // APPLY.
    EXPECT_TRUE(plix.isModified());
}

// Administration mode gates reading as well as sending. Both are tried on the editor directly, so
// the guard has to sit there and not just in the buttons of the page.
TEST_F(UnitEditorsTest, WithoutAdminModeNothingIsReadOrSent)
{
    ASSERT_NO_FATAL_FAILURE(openPage(everyModel, everyModelUnits, 0));
    selectUnit(3005);
    DefaultHWConfigBase& fennik = editors().fennik;
    EXPECT_FALSE(fennik.attached);
    EXPECT_EQ(fennik.field(0, 1)->GetValue(), "");
    fennik.field(0, 1)->ChangeValue("9");
    // The text now differs from the empty start, but an editor that is not attached has nothing to
    // compare it with and must not report an edit.
    EXPECT_FALSE(fennik.isModified());
    const std::size_t before = writesOf(3005).size();
    fennik.sendChangedParameters(frame_->connectionManager(), 3005);
    // That nothing was sent can be seen just by giving a frame time to arrive, hence the fixed
    // wait before the comparison.
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(writesOf(3005).size(), before);

    // Turning administration mode on shows the unit again, now read.
    properties()->setAdminMode(true);
    // No pump between the switch and these checks: the unit must have been read by the time
    // setAdminMode returns. The 1 comes from the scenario's entry for channel 0, parameter 3.
    EXPECT_TRUE(fennik.attached);
    EXPECT_EQ(fennik.field(0, 3)->GetValue(), "1");
    EXPECT_FALSE(fennik.isModified());
}

// One row for the default-settings editors, with the expected controls before the apply and the
// expected entries after it.
struct DefaultsCase {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    /// The controls after the read: a list's selection (-1: none) or a
    /// switch's value, per row.
    std::vector<int> shown;
    /// The entries {param, value} the apply sends on channel 0.
    std::vector<std::pair<int, int>> sent;
    bool wide;
};

TEST_F(UnitEditorsTest, DefaultSettingsShowTheUnitsValuesAndSendTheirWholeMap)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // Stored values that are no switch state are normalised: vtMeldra holds -1 for parameter 24,
    // shows its switch on and sends 1. The Jorrel holds a value its list lacks, so nothing is
    // selected and its apply is not tried.
    const DefaultsCase cases[] = {
        {"JorrelOutOfList", 3008, 8, {-1}, {}, false},
        {"vtRandelIronPadOffLinkingOn", 3012, 12, {0, 1}, {{9, 0}, {10, 1}}, false},
        {"vtPoskalLowWithSwitches", 3019, 19, {4, 0, 1}, {{1, 4}, {27, 0}, {29, 1}}, false},
        {"PlixInvalidKeepsTheSwitch", 3013, 13, {1}, {{8, 1}}, false},
        {"vtMeldraMinusOneIsOn", 3020, 20, {1}, {{24, 1}}, true},
        {"vt54Linking", 3017, 17, {1}, {{127, 1}}, false},
        {"TolviLinking", 3003, 3, {1}, {{57, 1}}, false},
        {"vt52Linking", 3015, 15, {1}, {{37, 1}}, false},
        {"vtLuvernLinkingNotASwitchStateShowsOn", 3016, 16, {1}, {{23, 1}}, false},
        {"ZarnetLinking", 3018, 18, {1}, {{6, 1}}, false},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(c.name);
        selectUnit(c.id);
        DefaultSettingsConfig* editor = editors().defaultsFor(c.hwType);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isAttached());
        // A row holds either a list or a switch. For a list the expected number is the index of
        // the selected entry, for a switch it is 0 or 1.
        for (int row = 0; row < static_cast<int>(c.shown.size()); ++row) {
            if (editor->dropdown(row) != nullptr)
                EXPECT_EQ(editor->dropdown(row)->GetSelection(), c.shown[row]) << "row " << row;
            else
                EXPECT_EQ(editor->toggle(row)->GetValue(), c.shown[row]) << "row " << row;
        }
        if (c.sent.empty())
            continue;
        const std::size_t before = writesOf(c.id).size();
        // Nothing was edited before this call: these editors send their full set of values on
        // apply, unlike the factory editors, which send a channel when it was edited.
        properties()->applyModelDefaults();
        ASSERT_TRUE(pumpUntil([&] { return writesOf(c.id).size() == before + 1; })) << "one channel";
        const Bytes payload = payloadOf(writesOf(c.id).back());
        ASSERT_GE(payload.size(), 4u);
        EXPECT_EQ(payload[0], 0);
        EXPECT_EQ(payload[1], c.wide ? 60 : 49);
        std::vector<std::pair<int, int>> sent;
        // Wide entries are three bytes, and the two value bytes are joined low byte first into a
        // signed number: 24, 1, 0 reads as parameter 24 with value 1.
        for (std::size_t i = 4; i < payload.size(); i += c.wide ? 3 : 2)
            sent.emplace_back(payload[i], c.wide ? static_cast<std::int16_t>(payload[i + 1] | (payload[i + 2] << 8))
                                                 : payload[i + 1]);
        EXPECT_EQ(sent, c.sent);
    }
}

// An LED choice takes effect through a restart, so an apply without a change must cause neither a
// write nor a restart, and a real change must restart the unit once however many channels it
// wrote.
TEST_F(UnitEditorsTest, AnUnchangedLedChoiceSendsNothingAndAChangedOneRestartsTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(3005);
    DefaultSettingsConfig* led = editors().ledFor(5);
    ASSERT_TRUE(led->isAttached());
    EXPECT_EQ(led->dropdown(0)->GetSelection(), 0) << "unit value 1 is HIGH";
    const std::size_t before = writesOf(3005).size();
    properties()->applyLedPatternDefaults(); // the modal hook fails the test on any dialog
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(writesOf(3005).size(), before);

    struct LedCase {
        std::uint32_t id;
        std::uint16_t hwType;
        int choice;
        /// One payload per channel of the editor.
        std::vector<Bytes> sent;
    };
    // List index and sent value differ: entry 1 on unit 3012 sends 0, while value 1 on unit 3005
    // is shown as entry 0. In {0, 49, 1, 0, 4, 2} one entry sets parameter 4 of channel 0 to 2;
    // unit 3020 uses the wide form with a second value byte.
    const LedCase cases[] = {{3005, 5, 2, {{0, 49, 1, 0, 4, 2}}},
                             {3012, 12, 1, {{0, 49, 1, 0, 7, 0}, {1, 49, 1, 0, 7, 0}}},
                             {3020, 20, 3, {{0, 60, 1, 0, 25, 3, 0}}}};
    for (const LedCase& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.id));
        selectUnit(c.id);
        DefaultSettingsConfig* editor = editors().ledFor(c.hwType);
        ASSERT_TRUE(editor->isAttached());
        const std::size_t writes = writesOf(c.id).size();
        const std::size_t restarts = framesOf(c.id, 18).size();
        editor->dropdown(0)->SetSelection(c.choice);
        // The apply opens the reconnection dialog while the unit restarts, so the call has to run
        // under a dialog expectation that carries it through.
        wxTEST_DIALOG(properties()->applyLedPatternDefaults(), vexo::test::ReconnectionRun());
        const auto all = writesOf(c.id);
        ASSERT_EQ(all.size(), writes + c.sent.size());
        for (std::size_t i = 0; i < c.sent.size(); ++i)
            EXPECT_EQ(payloadOf(all[writes + i]), c.sent[i]) << "channel " << i;
        EXPECT_EQ(framesOf(c.id, 18).size(), restarts + 1) << "one restart";
    }
}

/// A vtRandel and an Ulvane whose LED byte is no entry of the list (an
/// erased EEPROM reads 0xFF; 222 here).
const char* const twoLedUnits = "restart-delay-ms 300\n"
                                "unit id=3012 type=12\n"
                                "unit id=3002 type=2 factory=0:28:222,1:28:222\n";

// The unit drops off the list while it restarts, and another unit is there to be selected instead.
// The apply must stay bound to the unit it began with, through the wait and afterwards.
TEST_F(UnitEditorsTest, AnLedChoiceWritesOnlyTheShownUnitAndThePageKeepsItWhileItWaits)
{
    ASSERT_NO_FATAL_FAILURE(openPage(twoLedUnits, 2, 1));
    selectUnit(3012);
    const std::size_t ulvaneWrites = writesOf(3002).size();
    // Sets the entry and then delivers the choice event through the list's own handler. That alone
    // starts the apply, without a click on APPLY.
    auto choose = [&](int entry) {
        JOXCustomDropdown* list = editors().ledFor(12)->dropdown(0);
        list->SetSelection(entry);
        wxCommandEvent changed(wxEVT_CHOICE, list->GetId());
        changed.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(changed);
    };
    struct Step {
        const char* name;
        int entry;
        /// While the unit restarts, the wait selects the Ulvane as a list
        /// that moved on would.
        bool selectOther;
    };
    // The two steps choose different entries, so the second is again a change. Its entry 1 is also
    // what the list must fall back to after the refused choice at the end.
    for (const Step& step : {Step{"the wait lets the unit go and come back", 2, false},
                             Step{"the selection changes during the wait", 1, true}}) {
        SCOPED_TRACE(step.name);
        const std::size_t randelWrites = writesOf(3012).size();
        bool jumped = false;
        ExpectDialog<ReconnectionDialog> wait(wxID_OK, [&](ReconnectionDialog* dialog) {
            // The callback shows the dialog and pumps events itself until the dialog reports that
            // it is finished; without that the restart and the reconnection would not be followed
            // to their end.
            dialog->Show();
            if (step.selectOther) {
                ASSERT_TRUE(list()->selectElementId(3002));
                page()->RefreshProperties(list()->getSelection());
            }
            EXPECT_TRUE(pumpUntil(
                [&] {
                    // Latched, so a brief jump of the selection is caught even if it returns
                    // before the dialog finishes. The expected id is the Ulvane once the step has
                    // selected it, otherwise the vtRandel.
                    jumped = jumped || list()->getSelectedElementId() != (step.selectOther ? 3002u : 3012u);
                    return dialog->finished();
                },
                std::chrono::seconds(20)));
        });
        wxTEST_DIALOG(choose(step.entry), wait);
        EXPECT_FALSE(jumped) << "the device list moved while the page waited for the unit";
        EXPECT_EQ(writesOf(3012).size(), randelWrites + 2) << "both channels of the vtRandel";
        EXPECT_EQ(writesOf(3002).size(), ulvaneWrites) << "the Ulvane was never touched";
        // Compared with zero rather than an earlier count: at no point in this test may the Ulvane
        // have been restarted.
        EXPECT_EQ(framesOf(3002, 18).size(), 0u) << "nor restarted";
        ASSERT_TRUE(pumpUntil([&] { return properties()->shownElementId() == 3012; }))
            << "the page shows the unit it applied to";
    }

    // A unit that refuses the value is not restarted, and the user is told.
    ASSERT_TRUE(SimulationControl::injectFault({3012, "refuse", 49, 0, 2}));
    // Taken after the two successful steps, so it already includes their restarts.
    const std::size_t restarts = framesOf(3012, 18).size();
    wxTEST_DIALOG(choose(3),
                  vexo::test::MessageBox("The unit did not take LEDS TOUCH MODE: the unit refused it (cause 1)"));
    EXPECT_EQ(framesOf(3012, 18).size(), restarts);
    EXPECT_EQ(editors().ledFor(12)->dropdown(0)->GetSelection(), 1) << "the choice the unit holds";
}

// A report from the unit is stored by the editor's listener and reaches the field later, hence the
// waits. The second half checks when listeners are registered and released.
TEST_F(UnitEditorsTest, PushedValuesReachTheFieldsThroughTheTimerOnly)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(3003);
    TolviConfig& tolvi = editors().tolvi;
    ASSERT_TRUE(tolvi.listening());
    // The report starts with 53 and carries the value in its third byte, so the field must end up
    // showing 120.
    ASSERT_TRUE(SimulationControl::announce(3003, 59, {53, 0, 120}));
    EXPECT_TRUE(pumpUntil([&] { return tolvi.field(0, 7)->GetValue() == "120"; }));
    EXPECT_FALSE(tolvi.isModified()) << "the monitor shows a pushed value, not a parameter: never compared";
    // Three reports that must leave the field alone: one with a different first byte, one too
    // short to hold a value, and an empty one. The last two also try the length check before the
    // bytes are read.
    for (const Bytes& ignored : {Bytes{52, 0, 9}, Bytes{53}, Bytes{}}) {
        ASSERT_TRUE(SimulationControl::announce(3003, 59, ignored));
        pumpFor(std::chrono::milliseconds(150));
        EXPECT_EQ(tolvi.field(0, 7)->GetValue(), "120");
    }

    // Plix: shown twice, one listener and its monitor switch on.
    selectUnit(3013);
    PlixConfig& plix = editors().plix;
    // 123 is the adc value the scenario gives this unit.
    EXPECT_TRUE(pumpUntil([&] { return plix.receivedValueLabel()->GetValue() == "123"; }));
    EXPECT_FALSE(tolvi.listening()) << "showing another unit unregisters";
    // Shows the same unit a second time. The last type 30 frame must still turn switch 2 on; had
    // the refresh ended with a reset, it would be {2, 0, 0}.
    page()->RefreshProperties(list()->getSelection());
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(plix.listening());
    EXPECT_EQ(payloadOf(framesOf(3013, 30).back()), (Bytes{2, 0, 1}));
    selectUnit(3005);
    EXPECT_FALSE(plix.listening());
    EXPECT_EQ(payloadOf(framesOf(3013, 30).back()), (Bytes{2, 0, 0})) << "reset turns the switch off";

    // Editors that go away while their unit is shown leave no listener: a
    // report that arrives afterwards reaches nothing (a listener left
    // behind would be called on a destroyed object).
    for (std::uint32_t id : {3013u, 3003u}) {
        std::unique_ptr<DefaultHWConfigBase> shown;
        if (id == 3013)
            shown = std::make_unique<PlixConfig>();
        else
            shown = std::make_unique<TolviConfig>();
        // Has to be set before the read, because an editor outside administration mode does not
        // attach and would have no listener to leave behind.
        shown->adminMode = true;
        shown->setConnectionManager(frame_->connectionManager());
        shown->readFromUnit(frame_->connectionManager(), id);
        ASSERT_TRUE(id == 3013 ? static_cast<PlixConfig&>(*shown).listening()
                               : static_cast<TolviConfig&>(*shown).listening());
        // Destroyed while still listening, without a reset first, so the destructor has to
        // unregister.
        shown.reset();
        // The first byte depends on the model, 52 (0x34) for the Plix and 53 for the Tolvi, so
        // that the report is one the destroyed editor would have handled. The pump after it gives
        // a leftover listener the chance to be called.
        EXPECT_TRUE(SimulationControl::announce(id, 59, {id == 3013 ? std::uint8_t{0x34} : std::uint8_t{53}, 0, 5}));
        pumpFor(std::chrono::milliseconds(200));
    }
}

// A chassis has no factory or LED editor, so after it is selected none may stay attached or
// visible.
TEST_F(UnitEditorsTest, AChassisShowsItsSwitchListAndNoEditorRows)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    selectUnit(1000);
    // From switches=0:2:1,1:7:1,0:1:0 in the scenario: the first number picks stereo link (0) or
    // slot (1), then come index and state. Slot 0 is not listed and shows unchecked.
    EXPECT_TRUE(properties()->stereoLinkBox(2)->GetValue());
    EXPECT_TRUE(properties()->slotBox(7)->GetValue());
    EXPECT_FALSE(properties()->stereoLinkBox(1)->GetValue());
    EXPECT_FALSE(properties()->slotBox(0)->GetValue());
    for (DefaultHWConfigBase* editor : editors().factoryEditors())
        EXPECT_FALSE(editor->attached);
    for (DefaultSettingsConfig* editor : editors().ledEditors())
        EXPECT_FALSE(editor->getControl(0, 0)->IsShown());
}

// Needs no frame or service: both editors are created bare and handed the reply directly. Each
// logs the line once, which makes two, and the received values stay at 0.
TEST(PushedValueReplies, AReplyOfAnotherTypeIsLoggedWithItsTypeInDecimalAndDropped)
{
    vexo::test::LogCapture capture;
    TolviConfig tolvi;
    PlixConfig plix;
    auto other = std::make_shared<GenericReply>();
    other->setType(5);
    tolvi.onReply(other);
    plix.onReply(other);
    EXPECT_EQ(vexo::test::LogCapture::count(capture.lines(), 1,
                                            "wrong message has been mediated, msg type: 5"),
              2u);
    EXPECT_EQ(tolvi.receivedValue(), 0);
    EXPECT_EQ(plix.receivedValue(), 0);
}

/// How many shown rows of the DEFAULT panel share each line, top to bottom.
/// A switch's label sits centred beside it, another label above its
/// control, so labels of one line are near each other, not level.
std::vector<int> rowsPerLine(const PropertyData& panel)
{
    // Hidden rows and wide rows are left out. Sorting comes first because the grouping below
    // compares neighbours from top to bottom.
    std::vector<int> tops;
    for (const PropertyData::FieldRow& row : panel.rows())
        if (row.label->IsShown() && !row.wide)
            tops.push_back(row.label->GetPosition().y);
    std::sort(tops.begin(), tops.end());
    std::vector<int> counts;
    // Lies far above the labels, so the first one opens a line and counts.back() below has an
    // element. With no rows the result is empty.
    int lineTop = -1000;
    for (int top : tops) {
        // Measured from the first label of the line, not the previous one, so small offsets cannot
        // add up and merge two lines. At normal scaling, tops of 10, 18 and 60 give two lines with
        // 2 and 1 rows.
        if (top - lineTop > panel.FromDIP(24)) {
            counts.push_back(0);
            lineTop = top;
        }
        ++counts.back();
    }
    return counts;
}

TEST_F(UnitEditorsTest, EveryFieldShowsItsLongestValueWholeAndNoPageScrollsSideways)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // VexoManager's frame in administration mode.
    frame_->SetSize(frame_->FromDIP(wxSize(1180, 1010)));
    pumpFor(std::chrono::milliseconds(100));
    const std::pair<std::uint32_t, std::uint16_t> models[] = {
        {3002, 2},  {3003, 3},  {3005, 5},  {3008, 8},  {3009, 9},  {3011, 11}, {3012, 12}, {3013, 13},
        {3015, 15}, {3016, 16}, {3017, 17}, {3018, 18}, {3019, 19}, {3020, 20}, {3024, 24}};
    // Tries both ends of the range, since the sign can make the minimum the wider text.
    // GetSizeFromTextSize adds the control's own borders to the text width; the last line also
    // rejects fields that are too low or very narrow.
    auto showsWhole = [](wxTextCtrl* field, const ValueRange& range) {
        for (const std::string& text : {std::to_string(range.min), std::to_string(range.max)})
            if (field->GetSizeFromTextSize(field->GetTextExtent(text).x).x > field->GetSize().x)
                return false;
        return field->GetSize().x >= field->FromDIP(30) && field->GetSize().y >= field->FromDIP(20);
    };
    selectUnit(3012);
    // The factory fields are on the Advanced tab. On the other tab IsShownOnScreen would be false
    // for them and the loop would pass without checking anything.
    click(page()->tabButton(true));
    for (const auto& [id, hwType] : models) {
        SCOPED_TRACE("unit " + std::to_string(id));
        selectUnit(id);
        pumpFor(std::chrono::milliseconds(50));
        DefaultHWConfigBase* editor = editors().factoryFor(hwType);
        const FactoryShape& shape = editor->shape();
        for (std::uint8_t c = 0; c < shape.channels; ++c) {
            for (std::uint8_t p = 0; p < shape.params; ++p) {
                wxTextCtrl* field = editor->field(c, p);
                if (field->IsShownOnScreen()) {
                    EXPECT_TRUE(showsWhole(field, shape.valueRange(p))) << "field " << int{c} << "/" << int{p};
                }
            }
        }
        // A virtual width beyond the client width is what would bring up a horizontal scroll bar.
        EXPECT_LE(properties()->GetVirtualSize().x, properties()->GetClientSize().x) << "the page scrolls sideways";
    }
    // The live value is not one of the fields the loop walks, so it is checked separately, with
    // its unit shown again. It is tested for the range of one byte.
    selectUnit(3013);
    EXPECT_TRUE(showsWhole(editors().plix.receivedValueLabel(), ValueRange{0, 255})) << "the live ADC value";
}

TEST_F(UnitEditorsTest, EditorRowsJoinTheDefaultPanelsLinesAndOnlyTheShownUnitsPageIsOnAdvanced)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // vtPoskal: ID, DHCP, IP, MAC, UDP PORT, the LED row and three rows of
    // its own make three full lines.
    selectUnit(3019);
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rowsPerLine(*properties()), (std::vector<int>{3, 3, 3}));
    DefaultSettingsConfig* poskal = editors().defaultsFor(19);
    for (int row = 0; row < poskal->getRowCount(); ++row)
        EXPECT_TRUE(poskal->getControl(row, 1)->IsShownOnScreen()) << "row " << row;

    // Tolvi, no network rows: ID, the LED row and the linking row, one line.
    selectUnit(3003);
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rowsPerLine(*properties()), (std::vector<int>{3}));

    click(page()->tabButton(true));
    ASSERT_TRUE(page()->advancedTabSelected());
    EXPECT_TRUE(editors().tolvi.field(0, 0)->IsShownOnScreen());
    EXPECT_FALSE(editors().vt54.field(0, 0)->IsShownOnScreen());
    // Parameter 11 is the upper half of the pair shown under parameter 10.
    EXPECT_FALSE(editors().tolvi.field(0, 11)->IsShown()) << "the high half of the pair has no field";
}

} // namespace
