// The factory pages as the administrator meets them: the real device
// configuration page in admin mode, units of every model hosted by the
// simulated service (a process of its own), edits sent at APPLY and read
// back, fields that never travel, real key presses, tooltips, positions, the
// vt54's set-up on focus in hidden admin mode and the Tolvi's monitor.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_helper_fonts.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>

#include <wx/clipbrd.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;
using Frame = std::vector<std::uint8_t>;
using SentEntries = std::vector<std::pair<int, int>>;

/// One unit of each laid-out model; the simulator also reports values for
/// fields the pages never fill (unused ones, channel 1's circuits).
const char* const pageUnits = "restart-delay-ms 300\n"
                              "unit id=3002 type=2 factory=1:27:9,0:28:7,0:27:1\n"
                              "unit id=3003 type=3 factory=0:57:3,0:9:4\n"
                              "unit id=3005 type=5\n"
                              "unit id=3008 type=8\n"
                              "unit id=3011 type=11\n"
                              "unit id=3012 type=12 factory=1:4:3,1:6:2,1:8:1,0:7:5,1:10:6\n"
                              "unit id=3015 type=15\n"
                              "unit id=3017 type=17 factory=0:126:42,1:5:7,0:0:9\n"
                              "unit id=3020 type=20 factory=0:3:11,1:24:5,2:2:8\n"
                              "unit id=3024 type=24\n"
                              "unit id=3203 type=3 factory=0:10:255,0:11:255\n";
// Must equal the number of "unit" lines in pageUnits, currently 11; the leading restart-delay-ms
// line is not a unit. Adding or removing a unit there means changing this number as well, because
// openAdmin passes both to openPage.
constexpr std::size_t pageUnitCount = 11;

// Drops the first 13 bytes of a frame, so payload[0] is frame[13] and payload[1] is frame[14], the
// byte writesOf tests. A frame of 13 bytes or fewer gives an empty payload instead of an iterator
// range past the end.
Frame pagePayload(const Frame& frame)
{
    return frame.size() > 13 ? Frame(frame.begin() + 13, frame.end()) : Frame{};
}

/// (parameter, value) of a configuration write's payload; 16-bit values
/// read as signed.
SentEntries entriesOf(const Frame& payload)
{
    SentEntries out;
    // Entries start at index 4, so a shorter payload has none and payload[1] below is not read out
    // of bounds.
    if (payload.size() < 4)
        return out;
    // Kind 60 packs each entry as an id and a 16-bit value, low byte first; the other kind that
    // writesOf lets through, 49, packs an id and one byte. For a wide entry 0, 216, 255 the value
    // is 216 | 65280 = 65496, which as a signed 16-bit number is -40.
    const bool wide = payload[1] == 60;
    const std::size_t step = wide ? 3 : 2;
    // The bound requires a complete entry, so leftover bytes at the end of a payload are ignored
    // rather than read past.
    for (std::size_t i = 4; i + step <= payload.size(); i += step) {
        if (wide)
            out.emplace_back(payload[i], static_cast<std::int16_t>(payload[i + 1] | (payload[i + 2] << 8)));
        else
            out.emplace_back(payload[i], payload[i + 1]);
    }
    return out;
}

// Keeps the order and any duplicates, so comparing the result with an expected list also checks
// the sequence in which parameters were sent and that none was sent twice.
std::vector<int> idsOf(const SentEntries& entries)
{
    std::vector<int> ids;
    for (const auto& [id, value] : entries)
        ids.push_back(id);
    return ids;
}

// Shared helpers for the tests below. The usual path is openAdmin, then showAdvanced or
// selectUnit, then edit and applyAndWait; what reached the unit is then read with writesOf,
// framesOf or changesOf. The frame lists are cumulative for a unit, so tests take a count before
// acting and look only at what was added.
class FactoryPagesTest : public ConfigPageTest {
protected:
    // Returns the type 41 frames that carry a parameter write, recognised by frame[14] being 49 or
    // 60. Frames of 14 bytes or fewer are skipped because they have no such byte. The payload kind
    // that entriesOf switches on is this same byte.
    static std::vector<Frame> writesOf(std::uint32_t id)
    {
        std::vector<Frame> writes;
        for (Frame& frame : framesOf(id, 41))
            if (frame.size() > 14 && (frame[14] == 49 || frame[14] == 60))
                writes.push_back(std::move(frame));
        return writes;
    }
    // Level 2 is what the hidden admin mode test passes; the other tests use 1. Callers wrap this
    // in ASSERT_NO_FATAL_FAILURE because a fatal assertion inside a helper only leaves the helper,
    // not the test that called it.
    void openAdmin(int level = 1) { openPage(pageUnits, pageUnitCount, level); }
    UnitEditorSet& editors() const { return properties()->editors(); }
    /// Shows `id` on the ADVANCED panel.
    void showAdvanced(std::uint32_t id)
    {
        // The unit is selected before the tab is looked at, and the tab is clicked only when it is
        // not already selected, so the helper can be called again for each unit in a loop.
        selectUnit(id);
        if (!page()->advancedTabSelected())
            click(page()->tabButton(true));
        ASSERT_TRUE(page()->advancedTabSelected());
        pumpFor(std::chrono::milliseconds(50));
    }
    static void edit(wxTextCtrl* field, const std::string& text)
    {
        ASSERT_NE(field, nullptr);
        // SetValue raises a text event as typing would, whereas ChangeValue does not. Tests that
        // want the page to react to an edit go through here; those that only want different
        // contents in a field call ChangeValue themselves.
        field->SetValue(text);
        pumpFor(std::chrono::milliseconds(20));
    }
    void applyAndWait(std::uint32_t id, std::function<bool()> done)
    {
        // The button must already be enabled, so an edit or a switch click has to come first. The
        // condition in done should compare with a count taken before the call, since frames from
        // earlier steps are still listed.
        ASSERT_TRUE(page()->applyButton()->IsEnabled());
        click(page()->applyButton());
        EXPECT_TRUE(pumpUntil(done)) << "unit " << id;
        // The extra time after the condition is met lets a surplus frame arrive, so that the exact
        // counts checked by callers can catch it.
        pumpFor(std::chrono::milliseconds(50));
    }
    /// Clicks the drawn box at the left of a check box (its row may stretch it).
    void clickBox(wxWindow* box)
    {
        ASSERT_TRUE(box->IsShownOnScreen());
        wxUIActionSimulator sim;
        const wxRect rect = box->GetScreenRect();
        // The click lands 8 device-independent pixels in from the left edge, at half the height.
        // Clicking the centre of a stretched row could miss the drawn box. FromDIP scales the
        // offset, so at 200% scaling it is 16 physical pixels.
        sim.MouseMove(rect.GetPosition() + wxPoint(box->FromDIP(8), rect.height / 2));
        // The move is processed before the button goes down, so the window has seen the pointer
        // arrive by the time it gets the click.
        pumpFor(std::chrono::milliseconds(30));
        sim.MouseClick();
        pumpFor(std::chrono::milliseconds(80));
    }
    /// Labels of the advanced panel with `text`.
    /// The labels with this text anywhere on `panel`.
    static std::vector<wxStaticText*> labelsNamed(wxWindow* panel, const std::string& text)
    {
        // Walks the window tree depth first: a matching child is added before the matches found
        // inside it. The text must match exactly, and visibility is not considered, so labels on
        // pages that are not shown are found too. The starting panel itself is not tested.
        std::vector<wxStaticText*> out;
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child); label != nullptr && label->GetLabel() == text)
                out.push_back(label);
            const auto inside = labelsNamed(child, text);
            out.insert(out.end(), inside.begin(), inside.end());
        }
        return out;
    }
    /// The type-76 frames the unit received as (parameter, value).
    static SentEntries changesOf(std::uint32_t id)
    {
        // Values are single unsigned bytes here, in order of arrival, unlike the signed 16-bit
        // ones entriesOf can return. Payloads under 4 bytes are skipped because the pair sits at
        // indexes 2 and 3.
        SentEntries out;
        for (const Frame& frame : framesOf(id, 76)) {
            const Frame payload = pagePayload(frame);
            if (payload.size() >= 4)
                out.emplace_back(payload[2], payload[3]);
        }
        return out;
    }
};

// One edit and what it must cause. Expected values are written as entriesOf reads them: a one-byte
// field gives unsigned numbers, so -12 is listed as 244 and -128 as 0x80, while a 16-bit field
// keeps its sign, so -40 stays -40.
struct ApplyCase {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* text;
    std::vector<int> sentIds;  ///< the one frame's parameters, in order
    SentEntries mustHold;          ///< entries the frame carries besides
    const char* readBack;
};

TEST_F(FactoryPagesTest, AnEditSendsItsChannelAtApplyAndReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    std::vector<int> tolviIds;
    // Leaves out 7 and 9, which are not sent, and 11, which is put back just below between 10 and
    // 12. The result is 0 to 56 without 7 and 9, 55 ids in all.
    for (int p = 0; p <= 56; ++p)
        if (p != 7 && p != 9 && p != 11)
            tolviIds.push_back(p);
    tolviIds.insert(std::find(tolviIds.begin(), tolviIds.end(), 12), 11); // the high byte follows the low one
    // The Tolvi case shows a value split over two parameters: 300 is 1 * 256 + 44, so field 10
    // sends 44 as parameter 10 and 1 as parameter 11. Cases listing a single id belong to pages
    // that send only the edited field; longer lists are pages that send a whole channel.
    const ApplyCase cases[] = {
        {"vtQuorrel CH5 top", 3011, 11, 4, 0, "-40", {0, 1}, {{0, -40}}, "-40"},
        {"vtRandel mix compensation", 3012, 12, 0, 8, "1", {0, 1, 2, 3, 4, 5, 6, 8, 11}, {{8, 1}}, "1"},
        {"vt54 field 67", 3017, 17, 0, 67, "-12", {67}, {{67, 244}}, "-12"},
        {"vtMeldra CH9 VCA TOP", 3020, 20, 8, 0, "999", {0}, {{0, 999}}, "999"},
        {"Tolvi stereo link id", 3003, 3, 0, 10, "300", tolviIds, {{10, 44}, {11, 1}}, "300"},
        {"vtCrestor width offset", 3024, 24, 0, 1, "-128", {1}, {{1, 0x80}}, "-128"},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        showAdvanced(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        ASSERT_NE(editor, nullptr);
        // Taken before the edit, so both the wait and the exact count after it concern this case
        // alone.
        const std::size_t before = writesOf(c.id).size();
        edit(editor->field(c.channel, c.param), c.text);
        applyAndWait(c.id, [&] { return writesOf(c.id).size() > before; });
        const auto writes = writesOf(c.id);
        ASSERT_EQ(writes.size(), before + 1) << "one frame";
        const Frame payload = pagePayload(writes.back());
        EXPECT_EQ(payload[0], c.channel);
        const SentEntries entries = entriesOf(payload);
        // The whole list is compared, order included, so a missing, extra or misplaced parameter
        // fails. The mustHold entries below are looked up by value wherever they stand in the
        // frame.
        EXPECT_EQ(idsOf(entries), c.sentIds);
        for (const auto& held : c.mustHold)
            EXPECT_NE(std::find(entries.begin(), entries.end(), held), entries.end())
                << held.first << " = " << held.second;
        // Waiting on the field itself would prove nothing, because it already holds the typed
        // text. The remembered value is awaited first and the field is compared only afterwards.
        EXPECT_TRUE(pumpUntil([&] { return editor->rememberedValue(c.channel, c.param) == c.readBack; }));
        EXPECT_EQ(editor->field(c.channel, c.param)->GetValue(), c.readBack);
    }

    // A unit holding 255 and 255 in the identifier's two bytes.
    selectUnit(3203);
    // The two bytes join as 255 + 255 * 256 = 65535. The identifier is unsigned, so the same bits
    // must not show as -1.
    EXPECT_EQ(editors().tolvi.field(0, 10)->GetValue(), "65535");
}

// One clicked switch must produce a frame of type 30 for each switch of the unit, including the
// unchanged ones. For unit 3011 with key 1 clicked, the payloads are 0, 0, 0 and then 1, 0, 1.
TEST_F(FactoryPagesTest, ASwitchAloneSendsEverySwitchAndNoChannel)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct SwitchCase {
        std::uint32_t id;
        std::uint16_t hwType;
        std::uint16_t key;
        std::size_t switches;
    };
    // Here key is the switch to click and switches the number the page must have. The keys run
    // from 0 without gaps, since the check below expects frame k to carry k as its first byte.
    for (const SwitchCase& c : {SwitchCase{3011, 11, 1, 2}, SwitchCase{3012, 12, 4, 5}}) {
        SCOPED_TRACE("unit " + std::to_string(c.id));
        showAdvanced(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        ASSERT_EQ(editor->unitSwitches().size(), c.switches);
        const std::size_t writes = writesOf(c.id).size();
        const std::size_t before = framesOf(c.id, 30).size();
        clickBox(editor->unitSwitches().at(c.key));
        EXPECT_TRUE(editor->unitSwitches().at(c.key)->GetValue());
        // Waits until the full set has arrived; the exact count that follows then rejects any
        // frame beyond it.
        applyAndWait(c.id, [&] { return framesOf(c.id, 30).size() >= before + c.switches; });
        const auto frames = framesOf(c.id, 30);
        ASSERT_EQ(frames.size(), before + c.switches);
        for (std::size_t k = 0; k < c.switches; ++k)
            EXPECT_EQ(pagePayload(frames[before + k]), (Frame{static_cast<std::uint8_t>(k), 0,
                                                            static_cast<std::uint8_t>(k == c.key ? 1 : 0)}));
        // The type 41 writes are counted separately from the type 30 frames, so this shows that
        // the click did not also cause a channel to be written.
        EXPECT_EQ(writesOf(c.id).size(), writes) << "no channel frame";
    }
}

TEST_F(FactoryPagesTest, DisabledFieldsStayEmptyAndHiddenOnesAreComparedButNeverSent)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct Inert {
        std::uint32_t id;
        std::uint16_t hwType;
        std::uint8_t channel;
        std::uint8_t param;
    };
    // Each entry has a matching channel:parameter:value item in pageUnits, such as 1:27:9 for unit
    // 3002. The simulated unit therefore does report a value, and an empty field means the page
    // left it out, not that there was nothing to read.
    const Inert inert[] = {{3002, 2, 1, 27}, {3002, 2, 0, 28}, {3012, 12, 1, 4}, {3012, 12, 1, 6},
                           {3012, 12, 1, 8}, {3012, 12, 0, 7},  {3012, 12, 1, 10}, {3003, 3, 0, 57},
                           {3003, 3, 0, 9},  {3017, 17, 1, 5},  {3017, 17, 0, 0},  {3020, 20, 1, 24},
                           {3020, 20, 2, 2}};
    for (const Inert& f : inert) {
        SCOPED_TRACE("unit " + std::to_string(f.id) + " field " + std::to_string(f.channel) + "/" +
                     std::to_string(f.param));
        selectUnit(f.id);
        EXPECT_EQ(editors().factoryFor(f.hwType)->field(f.channel, f.param)->GetValue(), "");
    }
    // Ulvane channel 0's circuit is the one that is read.
    selectUnit(3002);
    EXPECT_EQ(editors().ulvane.field(0, 27)->GetValue(), "1");

    // vtRandel channel 1: an edit sends the enabled fields only.
    std::size_t before = writesOf(3012).size();
    selectUnit(3012);
    edit(editors().vtRandel.field(1, 5), "12");
    applyAndWait(3012, [&] { return writesOf(3012).size() > before; });
    // Compared with channel 0 of the same model, which sends 0, 1, 2, 3, 4, 5, 6, 8 and 11, this
    // list lacks 4, 6 and 8. Those are among the fields found empty above for channel 1.
    EXPECT_EQ(idsOf(entriesOf(pagePayload(writesOf(3012).back()))), (std::vector<int>{0, 1, 2, 3, 5, 11}));

    // Hidden but enabled: filled and compared, never sent.
    selectUnit(3017);
    vt54Config& vt54 = editors().vt54;
    EXPECT_EQ(vt54.field(0, 126)->GetValue(), "42");
    EXPECT_FALSE(vt54.field(0, 126)->IsShown());
    EXPECT_FALSE(vt54.isModified());
    // ChangeValue raises no text event, so isModified has to notice the difference from the field
    // contents: 41 against the 42 read from the unit. Putting 42 back afterwards leaves no pending
    // edit when the next unit is selected.
    vt54.field(0, 126)->ChangeValue("41");
    EXPECT_TRUE(vt54.isModified()) << "compared like any enabled field";
    vt54.field(0, 126)->ChangeValue("42");
    selectUnit(3020);
    vtMeldraConfig& meldra = editors().vtMeldra;
    EXPECT_EQ(meldra.field(0, 3)->GetValue(), "11") << "+2 VU is read";
    EXPECT_FALSE(meldra.field(0, 3)->IsShown());
    before = writesOf(3020).size();
    edit(meldra.field(0, 2), "5");
    applyAndWait(3020, [&] { return writesOf(3020).size() > before; });
    EXPECT_EQ(idsOf(entriesOf(pagePayload(writesOf(3020).back()))), (std::vector<int>{2}));
}

// One value that must not be sent. The reason is compared in full with the recorded problem, and
// again in the tooltip after the "Not sent: " prefix, so a change of wording in the editors has to
// be repeated here.
struct RefusalCase {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* text;
    const char* reason;
    /// Another field of the channel, edited to a good value beside it; -1
    /// for a channel with one field.
    int other;
};

// The limits follow how a value is stored. Typed into a signed byte, 200 would be 0xC8 and read
// back as -56; 40000 in a signed 16-bit field would come back as -25536. The link identifiers are
// unsigned 16-bit values, hence 0 to 65535 for them.
TEST_F(FactoryPagesTest, AFieldThatCannotBeSentHoldsBackTheWholeSendAndIsMarkedWithWhy)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // vt54 and vtMeldra send edited fields only; the others whole channels.
    const RefusalCase cases[] = {
        {"vtCrestor offset 200", 3024, 24, 0, 1, "200", "200 is outside -128 to 127", -1},
        {"vtCrestor offset -129", 3024, 24, 0, 1, "-129", "-129 is outside -128 to 127", -1},
        {"Tolvi link id -1", 3003, 3, 0, 10, "-1", "-1 is outside 0 to 65535", 1},
        {"vt52 link id 70000", 3015, 15, 0, 19, "70000", "70000 is outside 0 to 65535", 17},
        {"vtRandel 300", 3012, 12, 0, 2, "300", "300 is outside -128 to 127", 3},
        {"vtRandel 200 in a signed byte", 3012, 12, 0, 2, "200", "200 is outside -128 to 127", 3},
        {"vtRandel sign alone", 3012, 12, 0, 2, "-", "\"-\" is not a number", 3},
        {"vtRandel emptied", 3012, 12, 0, 2, "", "no value", 3},
        {"vtRandel past its length", 3012, 12, 0, 2, "1000", "1000 is outside -128 to 127", 3},
        {"vtQuorrel 40000 in a signed 16-bit field", 3011, 11, 3, 0, "40000", "40000 is outside -32768 to 32767", 1},
        {"vtQuorrel past its length", 3011, 11, 3, 0, "-32769", "-32769 is outside -32768 to 32767", 1},
        {"Fennik 300", 3005, 5, 0, 0, "300", "300 is outside -128 to 127", 1},
        {"vt54 200 in a signed byte", 3017, 17, 0, 33, "200", "200 is outside -128 to 127", 34},
        {"vt54 sign alone", 3017, 17, 0, 33, "-", "\"-\" is not a number", 34},
        {"vt54 emptied", 3017, 17, 0, 33, "", "no value", 34},
        {"vt54 past its length", 3017, 17, 0, 33, "-1290", "-1290 is outside -128 to 127", 34},
        {"vtMeldra 40000", 3020, 20, 1, 2, "40000", "40000 is outside -32768 to 32767", 5},
        {"vtMeldra sign alone", 3020, 20, 1, 5, "-", "\"-\" is not a number", 2},
        {"vtMeldra emptied", 3020, 20, 1, 2, "", "no value", 5},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        selectUnit(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        const std::size_t before = writesOf(c.id).size();
        wxTextCtrl* refused = editor->field(c.channel, c.param);
        // If the field already held the text there would be no change to send, and the check for
        // no frame would pass for the wrong reason.
        ASSERT_NE(refused->GetValue(), c.text) << "the case must be an edit";
        edit(refused, c.text);
        // The neighbour gets a value that is valid by itself, so the absence of a frame shows that
        // one bad field holds back good edits too, not just its own.
        if (c.other >= 0)
            edit(editor->field(c.channel, static_cast<std::uint8_t>(c.other)), "-3");
        // Calls the editor directly instead of clicking APPLY, so the case exercises the check
        // made while sending and does not depend on the state of the button.
        editor->sendChangedParameters(frame_->connectionManager(), c.id);
        // The absence of a frame cannot be awaited with a condition, so the test allows a fixed
        // time in which a wrong one would show up.
        pumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(writesOf(c.id).size(), before) << "no frame at all";
        // Exactly one problem is expected, so the good neighbour must not be listed along with the
        // refused field.
        ASSERT_EQ(editor->refusedOnPage().size(), 1u);
        const FieldProblem& problem = editor->refusedOnPage().front();
        EXPECT_EQ(std::make_pair(problem.channel, problem.param), std::make_pair(c.channel, c.param));
        EXPECT_EQ(problem.reason, c.reason);
        EXPECT_FALSE(problem.name.empty());
        EXPECT_EQ(refused->GetValue(), c.text) << "what was typed stays, to be corrected";
        EXPECT_EQ(refused->GetForegroundColour(), wxColour(255, 0, 0));
        EXPECT_EQ(refused->GetToolTipText(), wxString("Not sent: ") + c.reason);
        if (c.other >= 0) {
            EXPECT_NE(editor->field(c.channel, static_cast<std::uint8_t>(c.other))->GetForegroundColour(),
                      wxColour(255, 0, 0));
        }
        EXPECT_TRUE(editor->isModified());
        // A fresh read shows the unit's values, unmarked.
        editor->readFromUnit(frame_->connectionManager(), c.id);
        EXPECT_NE(refused->GetForegroundColour(), wxColour(255, 0, 0));
        // Find gives 0 only when the tooltip begins with the refusal text, so a field's ordinary
        // help, or an empty tooltip, passes.
        EXPECT_NE(refused->GetToolTipText().Find("Not sent"), 0);
    }
    // A signed byte still sends -1 as 0xFF.
    selectUnit(3012);
    const std::size_t before = writesOf(3012).size();
    edit(editors().vtRandel.field(0, 2), "-1");
    editors().vtRandel.sendChangedParameters(frame_->connectionManager(), 3012);
    ASSERT_TRUE(pumpUntil([&] { return writesOf(3012).size() > before; }));
    const SentEntries sent = entriesOf(pagePayload(writesOf(3012).back()));
    // Looks for 255 and not -1 because entriesOf reads one-byte values as unsigned.
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::pair<int, int>{2, 255}), sent.end());
}

// Gives the keys pressed one after another and the text that remains once unacceptable ones are
// dropped. For "1a2" the letter disappears and the digits around it stay, leaving "12".
struct TypingCase {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* typed;
    const char* holds;
    /// What the note above the page says of a key past the length; null:
    /// nothing refused for length.
    const char* told = nullptr;
};

TEST_F(FactoryPagesTest, KeysOutsideAFieldsCharactersOrLengthAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // Two kinds of refusal are told apart. A key outside the field's characters vanishes without a
    // note, like the 7 where only 0 to 3 are taken. A key past the length brings up the note: with
    // "1234" in a field of three, the 4 is dropped and "123" stays.
    const TypingCase cases[] = {
        {"a letter", 3005, 5, 0, 0, "1a2", "12"},
        {"past the maximum", 3005, 5, 0, 1, "1234", "123", "ENCODER_MODE, channel 0: takes at most 3 characters"},
        {"minus in RED OUTPUT SHIFT", 3012, 12, 0, 11, "-7", "7"},
        {"minus elsewhere on vtRandel", 3012, 12, 0, 5, "-7", "-7"},
        {"minus in Tolvi 41", 3003, 3, 0, 41, "-5", "5"},
        {"minus in Tolvi 55", 3003, 3, 0, 55, "-5", "5"},
        {"minus in Tolvi 26", 3003, 3, 0, 26, "-5", "-5"},
        {"Tolvi 5 takes 0 to 3", 3003, 3, 0, 5, "7", ""},
        {"Tolvi 6 one of them", 3003, 3, 0, 6, "32", "3",
         "VCA OUT SHIFT - High Resolution (-), channel 0: takes at most 1 characters"},
        {"vtQuorrel five characters", 3011, 11, 0, 0, "-99999", "-9999", "CH1 VCA TOP, channel 0: takes at most 5"},
    };
    wxUIActionSimulator sim;
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases of one unit follow each other: its page stays shown for them.
        if (properties()->shownElementId() != c.id || !page()->advancedTabSelected())
            showAdvanced(c.id);
        wxTextCtrl* field = editors().factoryFor(c.hwType)->field(c.channel, c.param);
        clickToFocus(sim, field);
        // The old text is removed with real keys first, so that the length limit counts from an
        // empty field and the result depends only on the keys of this case.
        field->SelectAll();
        sim.Char(WXK_DELETE);
        typeKeys(sim, field, c.typed);
        EXPECT_EQ(field->GetValue(), c.holds);
        wxStaticText* note = properties()->refusalNote();
        if (c.told != nullptr) {
            EXPECT_TRUE(note->IsShownOnScreen());
            // A substring search, so told may hold just the start of the message, as the vtQuorrel
            // case does.
            EXPECT_NE(note->GetLabel().Find(c.told), wxNOT_FOUND) << note->GetLabel();
        } else {
            EXPECT_FALSE(note->IsShown()) << note->GetLabel();
        }
        // The next case starts with no note: another unit shown clears it.
        properties()->Update(frame_->connectionManager(), 0);
        properties()->Update(frame_->connectionManager(), c.id);
    }
    // A paste that would not fit is refused whole, never cut.
    showAdvanced(3005);
    wxTextCtrl* encoder = editors().fennik.field(0, 1);
    // Emptied without a text event, so the paste starts from nothing and a leftover digit cannot
    // decide whether it fits.
    encoder->ChangeValue("");
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here. It must be
    // closed before Paste, because the field has to open it in turn.
    wxTheClipboard->SetData(new wxTextDataObject("1234"));
    wxTheClipboard->Close();
    encoder->SetFocus();
    encoder->Paste();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(encoder->GetValue(), "");
    EXPECT_NE(properties()->refusalNote()->GetLabel().Find("ENCODER_MODE, channel 0: takes at most 3 characters"),
              wxNOT_FOUND);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("12"));
    wxTheClipboard->Close();
    encoder->Paste();
    pumpFor(std::chrono::milliseconds(100));
    // The shorter text is accepted in the same field, so the refusal above was due to the length
    // and not to pasting as such.
    EXPECT_EQ(encoder->GetValue(), "12");

    // The monitor takes no typing at all.
    showAdvanced(3003);
    wxTextCtrl* monitor = editors().tolvi.field(0, 7);
    EXPECT_FALSE(monitor->IsEnabled());
    // Compared with whatever is on show and not with a fixed text, because the monitor's content
    // comes from the unit.
    const wxString shown = monitor->GetValue();
    click(monitor);
    sim.Text("9");
    pumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(monitor->GetValue(), shown);
}

// The click puts focus on the first field, then each round waits for the expected field and
// presses Tab to move on. For unit 3002 the path goes from 27 to 29, passing over 28, which is one
// of the fields that stay empty.
TEST_F(FactoryPagesTest, TabFollowsTheOrderTheFieldsWereCreatedIn)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct Step {
        std::uint8_t channel;
        std::uint8_t param;
    };
    struct TabCase {
        std::uint32_t id;
        std::uint16_t hwType;
        std::vector<Step> steps;
    };
    const TabCase cases[] = {{3002, 2, {{0, 26}, {0, 27}, {0, 29}, {1, 0}}},
                             {3011, 11, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
                             {3024, 24, {{0, 1}}}};
    wxUIActionSimulator sim;
    for (const TabCase& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.id));
        showAdvanced(c.id);
        DefaultHWConfigBase* editor = editors().factoryFor(c.hwType);
        click(editor->field(c.steps[0].channel, c.steps[0].param));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            wxTextCtrl* expected = editor->field(c.steps[i].channel, c.steps[i].param);
            // Focus moves while events are handled, so it is polled; checking straight after the
            // key press could still see the previous field.
            EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == expected; }))
                << "step " << i << ": field " << int{c.steps[i].channel} << "/" << int{c.steps[i].param};
            sim.Char(WXK_TAB);
        }
    }
}

TEST_F(FactoryPagesTest, HelpSitsWhereEachPageWantsIt)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    const std::string circuitHelp = "This field describes which CPU board circuit should be used (Only channel 0 "
                                    "value configures circuit) \n\r 0: Default \n\r 1: New PCF and AT42QT1110 design";
    // The ADVANCED panel, with every model's page on it.
    wxWindow* panel = editors().ulvane.field(0, 0)->GetParent()->GetParent();
    // The same parameter has different help on each channel: channel 1 says that the setting is
    // shared, while channel 0, which configures it, lists the choices.
    EXPECT_EQ(editors().ulvane.field(1, 27)->GetToolTipText(), "This setting is common for both channels.");
    EXPECT_EQ(editors().ulvane.field(0, 27)->GetToolTipText(), circuitHelp);
    const auto circuitLabels = labelsNamed(panel, "DIGITAL_CIRCUIT");
    ASSERT_EQ(circuitLabels.size(), 4u) << "Ulvane's and Quenlor's, with the same text";
    for (wxStaticText* label : circuitLabels)
        EXPECT_EQ(label->GetToolTipText(), circuitHelp);

    // Tolvi: the range rows' fields carry their steps, the main section's none.
    EXPECT_EQ(editors().tolvi.field(0, 27)->GetToolTipText(), "RANGE 1 - set IN/OUT to -98");
    EXPECT_EQ(editors().tolvi.field(0, 40)->GetToolTipText(), "RANGE 7 - set IN/OUT to   0");
    EXPECT_EQ(editors().tolvi.field(0, 0)->GetToolTipText(), "");
    const auto modeLabels = labelsNamed(panel, "VCA MODE");
    ASSERT_EQ(modeLabels.size(), 1u);
    // Only the length of this help text is pinned, so editing its wording usually means updating
    // the number.
    EXPECT_EQ(modeLabels[0]->GetToolTipText().size(), 132u);

    // vt52's calibration help is on its fields, not on the level labels.
    EXPECT_TRUE(editors().vt52.field(0, 1)->GetToolTipText().StartsWith("Defines Analog Meter Shift for each "
                                                                         "compression level.\n\r"));
    EXPECT_TRUE(editors().vt52.field(0, 16)->GetToolTipText().StartsWith("Defines Plug-in Meter Shift for each "
                                                                          "compression level.\n\r"));
    for (wxStaticText* label : labelsNamed(panel, "20 GR"))
        EXPECT_EQ(label->GetToolTipText(), "");
}

TEST_F(FactoryPagesTest, PagesAreLaidOutAsTheirModelsShowThem)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    showAdvanced(3002);
    UlvaneConfig& ulvane = editors().ulvane;
    // Screen rectangles are used so that positions can be compared whatever parent each field has.
    const wxRect ch0 = ulvane.field(0, 0)->GetScreenRect();
    const wxRect ch1 = ulvane.field(1, 0)->GetScreenRect();
    // GetRight is the last pixel inside the rectangle, so a strictly greater x means the two
    // fields do not overlap.
    EXPECT_GT(ch1.x, ch0.GetRight()) << "channel grids side by side";
    EXPECT_EQ(ch1.y, ch0.y);
    EXPECT_LT(ulvane.field(0, 29)->GetScreenRect().GetBottom(), ulvane.field(0, 27)->GetScreenRect().y)
        << "VCA 0 OUT above DIGITAL_CIRCUIT";
    EXPECT_GT(ulvane.field(0, 3)->GetScreenRect().x, ulvane.field(0, 2)->GetScreenRect().GetRight())
        << "a GAIN row holds two fields";
    // IsShownOnScreen also takes the parents into account, so a field counts as hidden when its
    // page is. IsShown, used elsewhere for single hidden fields, reports only the window's own
    // flag.
    EXPECT_FALSE(editors().vt54.field(0, 33)->IsShownOnScreen());
    EXPECT_FALSE(editors().tolvi.field(0, 0)->IsShownOnScreen());
    // Labels and fields take the advanced panel's font.
    const wxFont expected = JOXHelper::makeFont(8, JOXHelper::FACE_INTER, 400);
    // Both pointers are cast to wxWindow* because the elements of a braced list in a range-for
    // must have one type.
    for (wxWindow* control : {static_cast<wxWindow*>(ulvane.field(0, 0)),
                              static_cast<wxWindow*>(labelsNamed(ulvane.field(0, 0)->GetParent(), "OUTPUT_VCA")[0])}) {
        EXPECT_EQ(control->GetFont().GetPointSize(), 8);
        EXPECT_EQ(control->GetFont().GetFaceName(), expected.GetFaceName());
    }

    showAdvanced(3017);
    vt54Config& vt54 = editors().vt54;
    EXPECT_FALSE(ulvane.field(0, 0)->IsShownOnScreen()) << "only the shown unit's page";
    wxWindow* separator = nullptr;
    // The dividing line has no accessor, so it is recognised by its shape: a visible wxPanel,
    // sibling of the fields, that is one pixel wide. Another such panel on this page would make
    // the choice ambiguous, and the last one found would win.
    for (wxWindow* child : vt54.field(0, 0)->GetParent()->GetChildren())
        if (dynamic_cast<wxPanel*>(child) != nullptr && child->GetSize().x == 1 && child->IsShownOnScreen())
            separator = child;
    ASSERT_NE(separator, nullptr);
    const int line = separator->GetScreenRect().x;
    // The braces around left in the message turn it into an int; a std::uint8_t would be printed
    // as a character.
    for (std::uint8_t left : {1, 16, 17, 32})
        EXPECT_LT(vt54.field(0, left)->GetScreenRect().GetRight(), line) << "calibration field " << int{left};
    for (std::uint8_t right : {33, 36, 95, 67, 94})
        EXPECT_GT(vt54.field(0, right)->GetScreenRect().x, line) << "field " << int{right};
    EXPECT_LT(vt54.field(0, 8)->GetScreenRect().GetBottom(), vt54.field(0, 17)->GetScreenRect().y)
        << "CH1's calibration above CH2's";
}

// Moving focus to certain fields makes the page send type 76 frames at once, without APPLY. The
// expected pairs are given in sending order: focusing field 36 must send parameter 9 as 1 and then
// parameter 6 as 0.
TEST_F(FactoryPagesTest, InHiddenAdminModeAFocusedShiftFieldSetsTheUnitUp)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin(2));
    showAdvanced(3017);
    vt54Config& vt54 = editors().vt54;
    ASSERT_TRUE(vt54.hiddenAdminMode);
    EXPECT_TRUE(vt54.field(0, 126)->IsShownOnScreen());
    EXPECT_EQ(labelsNamed(vt54.field(0, 0)->GetParent(), "DIGITAL SIGNATURE: ").size(), 1u);
    struct FocusCase {
        std::uint8_t param;
        SentEntries sent;
    };
    // An empty list means that focusing the field must send nothing. The cases run in sequence on
    // one page, so each starts with focus on the field before it; both 73 and 80 expect the same
    // pair, with the silent field 33 between them.
    const FocusCase cases[] = {{1, {}},
                               {36, {{9, 1}, {6, 0}}},
                               {17, {}},
                               {125, {{9, 0}, {6, 30}}},
                               {35, {}},
                               {61, {{9, 1}, {6, 25}}},
                               {73, {{1, 255}}},
                               {33, {}},
                               {80, {{1, 255}}},
                               {88, {{1, 88}, {2, 1}}},
                               {32, {}}};
    for (const FocusCase& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.param));
        const std::size_t before = changesOf(3017).size();
        vt54.field(0, c.param)->SetFocus();
        ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == vt54.field(0, c.param); }));
        if (!c.sent.empty()) {
            ASSERT_TRUE(pumpUntil([&] { return changesOf(3017).size() >= before + c.sent.size(); }));
        }
        // Gives surplus frames time to arrive. For a case that expects nothing this is the only
        // wait, so without it the check could pass before a wrong frame came in.
        pumpFor(std::chrono::milliseconds(150));
        const SentEntries all = changesOf(3017);
        // Only the part added since this case began is compared, and as a whole, so the number and
        // order of the frames count as well as their values.
        EXPECT_EQ(SentEntries(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.sent);
    }
}

// The counterpart at level 1. The four fields focused here each send something in the hidden mode
// test, so silence here comes from the level and not from the choice of fields.
TEST_F(FactoryPagesTest, OutsideHiddenAdminModeFocusSendsNothingAndTheSignatureIsHidden)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin(1));
    showAdvanced(3017);
    vt54Config& vt54 = editors().vt54;
    EXPECT_FALSE(vt54.field(0, 126)->IsShown());
    // The signature's field exists but is hidden, whereas its label must not be found at all;
    // labelsNamed would return it even if it were merely invisible.
    EXPECT_TRUE(labelsNamed(vt54.field(0, 0)->GetParent(), "DIGITAL SIGNATURE: ").empty());
    for (std::uint8_t p : {36, 125, 73, 88}) {
        vt54.field(0, p)->SetFocus();
        ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == vt54.field(0, p); }));
    }
    pumpFor(std::chrono::milliseconds(200));
    // Looks at all type 76 frames recorded for the unit, so opening and showing the page must not
    // have sent any either.
    EXPECT_TRUE(changesOf(3017).empty());
}

TEST_F(FactoryPagesTest, TolviMonitorShowsThePushedByteAndNeverTravels)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    showAdvanced(3003);
    TolviConfig& tolvi = editors().tolvi;
    // The value is the third byte of the pushed message, so 53, 0, 77 must show as "77" without a
    // read being requested by the test.
    ASSERT_TRUE(SimulationControl::announce(3003, 59, {53, 0, 77}));
    EXPECT_TRUE(pumpUntil([&] { return tolvi.field(0, 7)->GetValue() == "77"; }));
    // A push shorter than three bytes carries no value.
    for (const Frame& shortPush : {Frame{53}, Frame{53, 0}}) {
        ASSERT_TRUE(SimulationControl::announce(3003, 59, shortPush));
        pumpFor(std::chrono::milliseconds(150));
        // The earlier 77 has to remain: a push of one or two bytes must neither clear the field
        // nor put one of its own bytes there.
        EXPECT_EQ(tolvi.field(0, 7)->GetValue(), "77") << shortPush.size() << " bytes";
    }
    const std::size_t before = writesOf(3003).size();
    edit(tolvi.field(0, 1), "4");
    applyAndWait(3003, [&] { return writesOf(3003).size() > before; });
    const std::vector<int> ids = idsOf(entriesOf(pagePayload(writesOf(3003).back())));
    // Tolvi writes its whole channel even when just field 1 was edited, so parameter 7 would be in
    // this frame if the page treated it like its neighbours. The next check, that 1 occurs once,
    // confirms that the frame examined is the one the edit caused.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 0) << "the monitor is never sent";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);
}

} // namespace
