// The factory pages of vtPoskal, Plix, vtLuvern, Zarnet and Quenlor on the
// real device configuration page in admin mode, with units hosted by the
// simulated service: the frame each edit sends at APPLY, unit-wide settings
// that only channel 0 carries, switches, the meter calibration sections,
// the Plix's live ADC value and SET DEFAULT, and real key presses.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;
using UnitFrame = std::vector<std::uint8_t>;
using ParamValues = std::vector<std::pair<int, int>>;

/// One unit of each of the five models (two Plix units with different ADC
/// readings). The simulator also reports channel 1's copies of unit-wide
/// settings; calibration shifts it would generate above 99 are set to 0, and
/// vtPoskal channel 1 holds the byte 200 in an ADC count and in a signed field.
const char* const calibrationUnits =
    "restart-delay-ms 300\n"
    "unit id=3119 type=19 factory=1:2:3,1:28:5,1:9:200,1:3:200,0:20:0,1:20:0\n"
    "unit id=3116 type=16 factory=1:1:4,1:20:1,1:21:1,1:22:1\n"
    "unit id=3118 type=18\n"
    "unit id=3109 type=9 factory=1:7:1\n"
    "unit id=3113 type=13 factory=0:21:0 adc=200\n"
    "unit id=3213 type=13 factory=0:21:0 adc=17\n";
// Must equal the number of unit lines in the text above: five models, with the Plix twice.
// openAdmin hands it to openPage together with that text, so adding a unit means changing both.
constexpr std::size_t calibrationUnitCount = 6;

// Drops the first 13 bytes. A frame of 13 bytes or fewer gives an empty payload rather than an
// iterator past the end, so callers that index the result need to know that it is long enough.
UnitFrame payloadAfterHeader(const UnitFrame& frame)
{
    return frame.size() > 13 ? UnitFrame(frame.begin() + 13, frame.end()) : UnitFrame{};
}

/// (parameter, byte) of an 8-bit configuration write.
ParamValues paramValues(const UnitFrame& payload)
{
    ParamValues out;
    // Entries start after four leading bytes and take two bytes each. A payload of 8 bytes gives
    // the pairs at 4 and 6, and a single byte left at the end is ignored. The bytes stay unsigned
    // here, so a shift of -7 appears as 249.
    for (std::size_t i = 4; i + 2 <= payload.size(); i += 2)
        out.emplace_back(payload[i], payload[i + 1]);
    return out;
}

std::vector<int> paramsOf(const ParamValues& entries)
{
    // Keeps the order of the frame. The tests compare the result with ascending lists, so a frame
    // that carries the right parameters in another order fails.
    std::vector<int> ids;
    for (const auto& [id, value] : entries)
        ids.push_back(id);
    return ids;
}

// Inclusive at both ends, with the extras sorted in. paramRange(0, 6, {9}) gives 0 to 6 and then
// 9, eight values, which is also the entry count expected in that frame.
std::vector<int> paramRange(int first, int last, std::initializer_list<int> more = {})
{
    std::vector<int> out;
    for (int p = first; p <= last; ++p)
        out.push_back(p);
    out.insert(out.end(), more);
    std::sort(out.begin(), out.end());
    return out;
}

// Drives the real page through the window controls and judges it by the frames the simulated units
// received. Those frames accumulate during a test, so the usual order is: open the page, show a
// unit, note the frame count, edit, apply, and then look just at what came after the noted count.
class CalibrationPagesTest : public ConfigPageTest {
protected:
    static std::vector<UnitFrame> configWrites(std::uint32_t id)
    {
        std::vector<UnitFrame> writes;
        // Keeps the type 41 frames whose second payload byte is 49; index 14 is that byte, as the
        // payload begins at 13. The size test has to come first, because a frame of 14 bytes or
        // fewer has no such index.
        for (UnitFrame& frame : framesOf(id, 41))
            if (frame.size() > 14 && frame[14] == 49)
                writes.push_back(std::move(frame));
        return writes;
    }
    // Level 1 opens the page in admin mode, which the factory fields need. The test for ordinary
    // users passes 0.
    void openAdmin(int level = 1) { openPage(calibrationUnits, calibrationUnitCount, level); }
    UnitEditorSet& editors() const { return properties()->editors(); }
    void showOnAdvanced(std::uint32_t id)
    {
        // The tab is clicked just when it is not already selected. The short pump afterwards lets
        // the page handle pending events before a test reads positions or values.
        selectUnit(id);
        if (!page()->advancedTabSelected())
            click(page()->tabButton(true));
        ASSERT_TRUE(page()->advancedTabSelected());
        pumpFor(std::chrono::milliseconds(50));
    }
    static void setText(wxTextCtrl* field, const std::string& text)
    {
        ASSERT_NE(field, nullptr);
        // SetValue raises the text event that a user's edit would raise, while ChangeValue would
        // stay silent. The page has to see the edit, because clickApplyUntil expects APPLY to be
        // enabled afterwards.
        field->SetValue(text);
        pumpFor(std::chrono::milliseconds(20));
    }
    void clickApplyUntil(std::uint32_t id, const std::function<bool()>& done)
    {
        // An edit must come before this call, since a disabled APPLY ends the helper at once. The
        // condition is polled while events are pumped, and the pause at the end gives surplus
        // frames time to arrive, so that a caller counting exactly one frame would notice a
        // second.
        ASSERT_TRUE(page()->applyButton()->IsEnabled());
        click(page()->applyButton());
        EXPECT_TRUE(pumpUntil(done)) << "unit " << id;
        pumpFor(std::chrono::milliseconds(50));
    }
    /// Clicks the drawn box at the left of a check box.
    void tickBox(wxWindow* box)
    {
        ASSERT_TRUE(box->IsShownOnScreen());
        wxUIActionSimulator sim;
        const wxRect rect = box->GetScreenRect();
        // Aims 8 device-independent pixels in from the left edge, at half the height, so the click
        // lands on the drawn box and not on its text. The position is in screen coordinates, which
        // is why the control must be visible first.
        sim.MouseMove(rect.GetPosition() + wxPoint(box->FromDIP(8), rect.height / 2));
        pumpFor(std::chrono::milliseconds(30));
        sim.MouseClick();
        pumpFor(std::chrono::milliseconds(80));
    }
    static wxStaticText* shownLabel(wxWindow* panel, const std::string& text)
    {
        // Looks at direct children alone and wants the exact text, including any trailing blank.
        // Labels that are not on screen are skipped, so a hidden one with the same text is not
        // returned. Null means that no visible label matched.
        for (wxWindow* child : panel->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child);
                label != nullptr && label->GetLabel() == text && label->IsShownOnScreen())
                return label;
        return nullptr;
    }
    /// The unit-switch frames (type 30) as {switch, state}.
    static std::vector<std::pair<int, int>> switchFramesOf(std::uint32_t id, std::size_t from)
    {
        std::vector<std::pair<int, int>> out;
        const auto frames = framesOf(id, 30);
        // Starts at the number of frames the caller had already counted, so earlier switch frames
        // do not mix in.
        for (std::size_t i = from; i < frames.size(); ++i) {
            const UnitFrame p = payloadAfterHeader(frames[i]);
            // Three bytes are needed: the switch number with its low byte first, then the state.
            // The payload {2, 0, 1} becomes switch 2, state 1.
            if (p.size() >= 3)
                out.emplace_back(p[0] | (p[1] << 8), p[2]);
        }
        return out;
    }
};

struct EditRow {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* text;
    std::vector<int> sent; ///< the one frame's parameters, in order
    // The edited parameter with the raw byte expected in the frame. Negative text travels as two's
    // complement: -99 is 256 - 99 = 157, or 0x9D, and -7 is 249, or 0xF9.
    std::pair<int, int> carries;
};

TEST_F(CalibrationPagesTest, AnEditSendsItsWholeChannelOnceAndReadsBack)
{
    // A fatal failure inside a helper returns from the helper alone. The wrapper ends the test as
    // well, so the rows below do not run against a page that did not open.
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    const EditRow rows[] = {
        {"vtPoskal channel 1", 3119, 19, 1, 4, "12", paramRange(3, 26), {4, 12}},
        {"vtPoskal channel 0", 3119, 19, 0, 28, "2", paramRange(2, 26, {28}), {28, 2}},
        {"vtPoskal channel 1 GR section", 3119, 19, 1, 14, "250", paramRange(3, 26), {14, 250}},
        {"vtLuvern channel 1", 3116, 16, 1, 17, "-99", paramRange(2, 19), {17, 0x9D}},
        {"vtLuvern channel 0", 3116, 16, 0, 1, "1", paramRange(1, 22), {1, 1}},
        {"Zarnet", 3118, 18, 0, 3, "120", paramRange(1, 5), {3, 120}},
        {"Quenlor channel 1", 3109, 9, 1, 9, "-7", paramRange(0, 6, {9}), {9, 0xF9}},
        {"Quenlor channel 0", 3109, 9, 0, 7, "1", paramRange(0, 7, {9}), {7, 1}},
        {"Plix", 3113, 13, 0, 11, "99", paramRange(0, 7, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}),
         {11, 99}},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        showOnAdvanced(row.id);
        DefaultHWConfigBase* editor = editors().factoryFor(row.hwType);
        ASSERT_NE(editor, nullptr);
        // Counted anew for each row, because several rows edit the same unit and its earlier
        // writes are still in the list.
        const std::size_t before = configWrites(row.id).size();
        setText(editor->field(row.channel, row.param), row.text);
        clickApplyUntil(row.id, [&] { return configWrites(row.id).size() > before; });
        const auto writes = configWrites(row.id);
        ASSERT_EQ(writes.size(), before + 1) << "one frame, for the edited channel only";
        const UnitFrame payload = payloadAfterHeader(writes.back());
        EXPECT_EQ(payload[0], row.channel);
        // The third payload byte is the number of entries. For vtPoskal channel 1 that is 24, the
        // parameters 3 to 26, although just one of them was edited: an edit sends its whole
        // channel.
        EXPECT_EQ(payload[2], row.sent.size());
        const ParamValues entries = paramValues(payload);
        EXPECT_EQ(paramsOf(entries), row.sent);
        EXPECT_NE(std::find(entries.begin(), entries.end(), row.carries), entries.end());
        // The remembered value is compared as text after the write, so it also proves the sign.
        // The count sent as byte 250 must come back as "250", and the Quenlor byte 249 as "-7".
        EXPECT_TRUE(pumpUntil([&] { return editor->rememberedValue(row.channel, row.param) == row.text; }));
        EXPECT_EQ(editor->field(row.channel, row.param)->GetValue(), row.text);
        EXPECT_TRUE(editor->refusedOnPage().empty());
    }
}

TEST_F(CalibrationPagesTest, UnitWideCopiesAndUnusedFieldsStayEmptyAndNeverTravel)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct Inert {
        std::uint32_t id;
        std::uint16_t hwType;
        std::uint8_t channel;
        std::uint8_t param;
        bool shown;
    };
    // Fields that no edit may reach. Those with shown set are greyed copies on channel 1 that stay
    // visible, and the others are off the screen. Both kinds must be empty and disabled.
    const Inert inert[] = {{3119, 19, 1, 2, false}, {3119, 19, 1, 28, true}, {3119, 19, 0, 27, false},
                           {3119, 19, 1, 0, false}, {3116, 16, 1, 1, true},  {3116, 16, 1, 20, true},
                           {3116, 16, 1, 21, true}, {3116, 16, 1, 22, true}, {3116, 16, 0, 23, false},
                           {3109, 9, 1, 7, true},   {3109, 9, 0, 8, false},  {3113, 13, 0, 9, false},
                           {3118, 18, 0, 6, false}};
    for (const Inert& f : inert) {
        SCOPED_TRACE("unit " + std::to_string(f.id) + " field " + std::to_string(f.channel) + "/" +
                     std::to_string(f.param));
        showOnAdvanced(f.id);
        wxTextCtrl* field = editors().factoryFor(f.hwType)->field(f.channel, f.param);
        // Empty although the simulator does report values for several of them, such as 3 and 5 for
        // vtPoskal channel 1 parameters 2 and 28. A value appearing here would mean that the page
        // fills copies it should leave alone.
        EXPECT_EQ(field->GetValue(), "");
        EXPECT_FALSE(field->IsEnabled());
        EXPECT_EQ(field->IsShownOnScreen(), f.shown);
    }
    // Channel 0 carries the unit-wide settings the simulator reports.
    showOnAdvanced(3119);
    EXPECT_NE(editors().vtPoskal.field(0, 2)->GetValue(), "");
    EXPECT_NE(editors().vtPoskal.field(0, 28)->GetValue(), "");
}

TEST_F(CalibrationPagesTest, AdcCountsReadUnsignedAndSectionsKeepToTheirChannel)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    showOnAdvanced(3119);
    vtPoskalConfig& poskal = editors().vtPoskal;
    // Parameters 9 and 3 hold the same byte, 200. As a count it reads 200; as a signed field it
    // reads 200 - 256 = -56. The pair shows that the unsigned mark applies to single parameters
    // and not to the whole channel.
    EXPECT_EQ(poskal.field(1, 9)->GetValue(), "200") << "a count above the signed byte's range shows positive";
    EXPECT_EQ(poskal.field(1, 3)->GetValue(), "-56") << "an ordinary field reads signed";
    EXPECT_EQ(poskal.field(0, 9)->GetValue().Find('-'), wxNOT_FOUND);

    // The two sections are laid over their own channel's fields: channel
    // 1's section sits in channel 1's column, below that channel's grid.
    for (std::uint8_t c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        // Parameter 28 is the last row of the grid on both channels; on channel 1 it is greyed but
        // still has a place on screen. The section's fields 9 to 20 must all begin below its
        // bottom edge.
        const wxRect lastGridRow = poskal.field(c, 28)->GetScreenRect();
        for (std::uint8_t p = 9; p <= 20; ++p)
            EXPECT_GT(poskal.field(c, p)->GetScreenRect().y, lastGridRow.GetBottom()) << "field " << int{p};
    }
    // Compares channel 1's leftmost section column with channel 0's rightmost one: parameter 9 is
    // the first count and 20 the last shift.
    EXPECT_GT(poskal.field(1, 9)->GetScreenRect().x, poskal.field(0, 20)->GetScreenRect().GetRight());
    EXPECT_GT(poskal.field(0, 15)->GetScreenRect().x, poskal.field(0, 9)->GetScreenRect().GetRight())
        << "DAC right of ADC";
    EXPECT_LT(poskal.field(0, 9)->GetScreenRect().GetBottom(), poskal.field(0, 10)->GetScreenRect().y)
        << "one level per row";

    showOnAdvanced(3113);
    PlixConfig& plix = editors().plix;
    // The count is above 127, so reading it as a signed byte would show 251 - 256 = -5 instead.
    EXPECT_EQ(plix.field(0, 14)->GetValue(), "251");
}

struct RefusedRow {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* text;
    bool refused;
};

TEST_F(CalibrationPagesTest, NumbersOutsideAFieldsRangeAreRefusedNotCut)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    // The rows stand on both sides of each limit: 255 passes and 256 does not, -99 passes and -100
    // does not. Parameters without the unsigned mark stop at 127, because a larger number would
    // come back negative.
    const RefusedRow rows[] = {
        {"ADC count 300", 3119, 19, 0, 9, "300", true},   {"ADC count 256", 3113, 13, 0, 12, "256", true},
        {"ADC count -1", 3113, 13, 0, 10, "-1", true},    {"ADC count 255", 3113, 13, 0, 10, "255", false},
        {"DAC shift 100", 3119, 19, 1, 15, "100", true},  {"DAC shift -100", 3113, 13, 0, 16, "-100", true},
        {"DAC shift -99", 3113, 13, 0, 16, "-99", false}, {"vtLuvern Q 999", 3116, 16, 0, 2, "999", true},
        {"Zarnet 300", 3118, 18, 0, 1, "300", true},      {"Quenlor 256", 3109, 9, 0, 0, "256", true},
        // Zarnet's fields read signed bytes: 200 would come back as -56.
        {"Zarnet 200", 3118, 18, 0, 1, "200", true},      {"Zarnet 127", 3118, 18, 0, 1, "127", false},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        selectUnit(row.id);
        DefaultHWConfigBase* editor = editors().factoryFor(row.hwType);
        const std::size_t before = configWrites(row.id).size();
        setText(editor->field(row.channel, row.param), row.text);
        // Calls the editor's send directly rather than clicking APPLY, so the refusal is tested in
        // the editor itself, without the page's buttons.
        editor->sendChangedParameters(frame_->connectionManager(), row.id);
        if (row.refused) {
            // A frame that must not come cannot be waited for, so the test gives it a fixed time
            // and then compares the count. The accepted rows wait on a condition instead.
            pumpFor(std::chrono::milliseconds(300));
            EXPECT_EQ(configWrites(row.id).size(), before) << "nothing of the channel travels";
            // Exactly one refusal is required before front is read. One bad number holds back the
            // whole channel, yet just the field at fault is listed and turned red.
            ASSERT_EQ(editor->refusedOnPage().size(), 1u);
            EXPECT_EQ(editor->refusedOnPage().front().param, row.param);
            EXPECT_EQ(editor->refusedOnPage().front().channel, row.channel);
            EXPECT_EQ(editor->field(row.channel, row.param)->GetForegroundColour(), wxColour(255, 0, 0));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return configWrites(row.id).size() > before; }));
            const std::vector<int> sent = paramsOf(paramValues(payloadAfterHeader(configWrites(row.id).back())));
            EXPECT_NE(std::find(sent.begin(), sent.end(), row.param), sent.end());
            EXPECT_TRUE(editor->refusedOnPage().empty());
        }
        // Back to what was read, so that the next row's send carries its own channel only.
        setText(editor->field(row.channel, row.param), editor->rememberedValue(row.channel, row.param));
    }
}

TEST_F(CalibrationPagesTest, SwitchesGoOutTogetherAndComeBackAsLastApplied)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    struct SwitchRow {
        const char* name;
        std::uint32_t id;
        std::uint16_t hwType;
        std::uint16_t ticked;
        std::vector<std::pair<int, int>> sent;
    };
    // One tick sends every switch of the page and not just the changed one. Ticking key 2 on
    // vtPoskal gives switch 0 off and switch 2 on; that page has no key 1, so none is sent.
    const SwitchRow rows[] = {
        {"vtPoskal LEDS RED", 3119, 19, 2, {{0, 0}, {2, 1}}},
        {"vtLuvern LEDS GREEN HIGH", 3116, 16, 1, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}},
        {"Zarnet FIRE ALL LEDS", 3118, 18, 0, {{0, 1}, {1, 0}}},
    };
    for (const SwitchRow& row : rows) {
        SCOPED_TRACE(row.name);
        showOnAdvanced(row.id);
        DefaultHWConfigBase* editor = editors().factoryFor(row.hwType);
        const std::size_t writes = configWrites(row.id).size();
        const std::size_t before = framesOf(row.id, 30).size();
        tickBox(editor->unitSwitches().at(row.ticked));
        clickApplyUntil(row.id, [&] { return framesOf(row.id, 30).size() >= before + row.sent.size(); });
        EXPECT_EQ(switchFramesOf(row.id, before), row.sent);
        EXPECT_EQ(configWrites(row.id).size(), writes) << "no channel frame";

        // Moves to another unit and back, so the boxes have to be filled again. They must show the
        // states last applied for this unit.
        selectUnit(3109);
        selectUnit(row.id);
        for (const auto& [key, state] : row.sent)
            EXPECT_EQ(editor->unitSwitches().at(static_cast<std::uint16_t>(key))->GetValue(), state == 1)
                << "switch " << key;
    }
    // vtLuvern's switches: green above red, HIGH beside each.
    showOnAdvanced(3116);
    const auto& boxes = editors().vtLuvern.unitSwitches();
    EXPECT_EQ(boxes.at(0)->GetScreenRect().y, boxes.at(1)->GetScreenRect().y);
    EXPECT_GT(boxes.at(1)->GetScreenRect().x, boxes.at(0)->GetScreenRect().GetRight());
    EXPECT_GT(boxes.at(2)->GetScreenRect().y, boxes.at(0)->GetScreenRect().GetBottom());
}

TEST_F(CalibrationPagesTest, PlixLiveValueShowsTheLatestReportOfItsOwnUnit)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    PlixConfig& plix = editors().plix;
    showOnAdvanced(3113);
    wxTextCtrl* live = plix.receivedValueLabel();
    ASSERT_NE(live, nullptr);
    EXPECT_LT(live->GetId(), 0) << "an id of its own, not the parameter fields' (edits there enable APPLY)";
    EXPECT_FALSE(live->IsEnabled());
    // The first reading is the adc=200 given to this unit in the simulator text. It has to appear
    // as 200 and not as the signed -56.
    EXPECT_TRUE(pumpUntil([&] { return live->GetValue() == "200"; })) << "a byte of 200 shows as 200";
    // Showing the page switches the unit's reports on with switch 2. The payload holds the number
    // with its low byte first and then state 1; the same frame with state 0 switches them off
    // further down.
    EXPECT_EQ(payloadAfterHeader(framesOf(3113, 30).back()), (UnitFrame{2, 0, 1}));

    // A report carries its value in the third byte, behind a two-byte number with the low byte
    // first. Here that number is 52 and the value 77.
    ASSERT_TRUE(SimulationControl::announce(3113, 59, {52, 0, 77}));
    EXPECT_TRUE(pumpUntil([&] { return live->GetValue() == "77"; }));
    // Reports to be ignored: an empty one, two that end before the value byte, and a complete one
    // with another number in front. After each, the field must still show 77.
    for (const UnitFrame& ignored : {UnitFrame{}, UnitFrame{52}, UnitFrame{52, 0}, UnitFrame{53, 0, 9}}) {
        SCOPED_TRACE("report of " + std::to_string(ignored.size()) + " bytes");
        ASSERT_TRUE(SimulationControl::announce(3113, 59, ignored));
        pumpFor(std::chrono::milliseconds(150));
        EXPECT_EQ(live->GetValue(), "77");
    }
    EXPECT_FALSE(plix.isModified()) << "the live value is no parameter";

    // Typing into it changes nothing.
    wxUIActionSimulator sim;
    // The field is disabled, so the click and the key must leave it as it is. Were the key
    // accepted, the text would no longer be 77.
    click(live);
    sim.Text("5");
    pumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(live->GetValue(), "77");

    // The other Plix unit: its own reading, not the last one of the first.
    showOnAdvanced(3213);
    // Moving to the second Plix has to stop the first one's reports, since both units share this
    // one editor and this one field. The new unit's reading of 17 then replaces the 77 left by the
    // first.
    EXPECT_TRUE(pumpUntil([] { return payloadAfterHeader(framesOf(3113, 30).back()) == UnitFrame{2, 0, 0}; }))
        << "the left unit's monitor is switched off";
    EXPECT_TRUE(pumpUntil([&] { return live->GetValue() == "17"; }));
    showOnAdvanced(3118);
    EXPECT_TRUE(pumpUntil([] { return payloadAfterHeader(framesOf(3213, 30).back()) == UnitFrame{2, 0, 0}; }));
    // Unit 3118 is not a Plix, so after this move no unit is being listened to, and the editor
    // must know that.
    EXPECT_FALSE(plix.listening());

    // On screen: right of the section's title, on its row.
    showOnAdvanced(3113);
    wxStaticText* title = shownLabel(live->GetParent(), "METER CALIBRATION (ADC): ");
    ASSERT_NE(title, nullptr);
    EXPECT_GT(live->GetScreenRect().x, title->GetScreenRect().GetRight());
    // Compares the vertical centres of field and title. They may differ by less than half the
    // field's height, which allows for different heights on one row.
    EXPECT_LT(std::abs(live->GetScreenRect().GetTop() + live->GetSize().y / 2 -
                       (title->GetScreenRect().GetTop() + title->GetSize().y / 2)),
              live->GetSize().y / 2);
}

TEST_F(CalibrationPagesTest, SetDefaultFillsTheTableThatCancelDropsAndApplySends)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    PlixConfig& plix = editors().plix;
    showOnAdvanced(3113);
    wxWindow* button = plix.setDefaultButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), 6082);
    EXPECT_EQ(button->GetMinSize(), button->GetParent()->FromDIP(wxSize(110, 33)));
    EXPECT_GT(button->GetScreenRect().y, plix.field(0, 21)->GetScreenRect().GetBottom()) << "below the section";

    // Everything the button fills: the six counts 10 to 15, the six shifts 16 to 21, and
    // parameters 4 and 5. The other fields of the page are not touched by these checks.
    const std::vector<std::pair<std::uint8_t, const char*>> defaults{
        {10, "0"}, {11, "105"}, {12, "141"}, {13, "163"}, {14, "180"}, {15, "0"}, {4, "0"},
        {5, "0"},  {16, "0"},   {17, "0"},   {18, "0"},   {19, "0"},   {20, "0"}, {21, "0"}};
    // The values on screen before the button is pressed, kept because CANCEL has to bring back
    // exactly these.
    std::map<std::uint8_t, wxString> read;
    for (const auto& [param, text] : defaults)
        read[param] = plix.field(0, param)->GetValue();
    // Makes sure the button has something to change. Parameter 11 reads 200 and its default is
    // 105, so both the filling and the later cancelling can be seen in this field.
    ASSERT_EQ(read[11], "200") << "the simulator's own value, not a default";

    click(button);
    for (const auto& [param, text] : defaults)
        EXPECT_EQ(plix.field(0, param)->GetValue(), text) << "parameter " << int{param};
    EXPECT_TRUE(pumpUntil([&] { return page()->applyButton()->IsEnabled(); }));

    // Up to here the defaults exist in the fields alone. CANCEL drops them again, which is why the
    // button has to be pressed a second time before the APPLY part.
    click(page()->cancelButton());
    EXPECT_TRUE(pumpUntil([&] { return plix.field(0, 11)->GetValue() == read[11]; }));
    for (const auto& [param, text] : defaults)
        EXPECT_EQ(plix.field(0, param)->GetValue(), read[param]) << "parameter " << int{param};

    click(button);
    const std::size_t before = configWrites(3113).size();
    clickApplyUntil(3113, [&] { return configWrites(3113).size() > before; });
    const ParamValues sent = paramValues(payloadAfterHeader(configWrites(3113).back()));
    // The defaults lie between 0 and 180, so each text converts to the very byte found in the
    // frame, with no sign to allow for.
    for (const auto& [param, text] : defaults)
        EXPECT_NE(std::find(sent.begin(), sent.end(), std::pair<int, int>{param, std::stoi(text)}), sent.end())
            << "parameter " << int{param};
    EXPECT_TRUE(pumpUntil([&] { return plix.rememberedValue(0, 11) == "105"; }));
    EXPECT_EQ(plix.field(0, 14)->GetValue(), "180");
}

TEST_F(CalibrationPagesTest, SetDefaultOutsideAdminModeChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin(0));
    selectUnit(3113);
    PlixConfig& plix = editors().plix;
    ASSERT_NE(plix.setDefaultButton(), nullptr);
    EXPECT_FALSE(plix.setDefaultButton()->IsShownOnScreen());
    // The button is hidden at level 0, so the event is handed straight to the properties window.
    // This shows that the handler itself refuses and does not merely rely on the button being out
    // of reach.
    wxCommandEvent press(wxEVT_BUTTON, PlixConfig::SetDefaultId);
    properties()->ProcessWindowEvent(press);
    EXPECT_EQ(plix.field(0, 11)->GetValue(), "");
    EXPECT_FALSE(plix.isModified());
}

// One run of real key presses: what is typed into an emptied field and what the field holds
// afterwards.
struct KeyRow {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    const char* typed;
    const char* holds;
};

std::vector<KeyRow> keyRows()
{
    std::vector<KeyRow> rows;
    for (std::uint8_t p = 1; p <= 5; ++p)
        rows.push_back({"Zarnet refuses a minus", 3118, 18, 0, p, "-5", "5"});
    // Parameter 8 is left out because it has no field on the page. The four numbers that take a
    // minus are the signed ones of the Quenlor description; in the rest the minus is dropped and
    // the digit after it is kept, so -5 leaves 5.
    for (std::uint8_t p : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
        const bool takesMinus = p == 2 || p == 4 || p == 5 || p == 9;
        rows.push_back({takesMinus ? "Quenlor takes a minus" : "Quenlor refuses a minus", 3109, 9, 0, p, "-5",
                        takesMinus ? "-5" : "5"});
    }
    // The minus counts as one of the three characters, so -123 stops at -12, while 1234 in a field
    // keeps 123.
    rows.push_back({"Quenlor fourth character", 3109, 9, 1, 9, "-123", "-12"});
    rows.push_back({"Zarnet fourth character", 3118, 18, 0, 5, "1234", "123"});
    rows.push_back({"vtPoskal fourth character", 3119, 19, 1, 21, "1234", "123"});
    rows.push_back({"vtPoskal ADC fourth character", 3119, 19, 0, 12, "9999", "999"});
    rows.push_back({"vtLuvern fourth character", 3116, 16, 0, 14, "-999", "-99"});
    rows.push_back({"Plix fourth character", 3113, 13, 0, 22, "1234", "123"});
    rows.push_back({"Plix a letter", 3113, 13, 0, 16, "1a", "1"});
    return rows;
}

TEST_F(CalibrationPagesTest, KeysAreHeldToEachFieldsCharactersAndThreeOfThem)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    wxUIActionSimulator sim;
    for (const KeyRow& row : keyRows()) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.channel) + "/" + std::to_string(row.param));
        // Rows of one unit follow each other: its page stays shown for them.
        if (properties()->shownElementId() != row.id || !page()->advancedTabSelected())
            showOnAdvanced(row.id);
        wxTextCtrl* field = editors().factoryFor(row.hwType)->field(row.channel, row.param);
        clickToFocus(sim, field);
        // Clears the field with the keyboard rather than through SetValue, so that the whole row
        // runs through key handling as it would for a user.
        field->SelectAll();
        sim.Char(WXK_DELETE);
        typeKeys(sim, field, row.typed);
        EXPECT_EQ(field->GetValue(), row.holds);
    }
}

TEST_F(CalibrationPagesTest, PagesAreLaidOutAsTheirModelsShowThem)
{
    ASSERT_NO_FATAL_FAILURE(openAdmin());
    showOnAdvanced(3113);
    PlixConfig& plix = editors().plix;
    wxWindow* separator = nullptr;
    // Looks for the dividing line by its form: a visible panel one pixel wide among the siblings
    // of the fields. If several matched, the last would be kept.
    for (wxWindow* child : plix.field(0, 0)->GetParent()->GetChildren())
        if (dynamic_cast<wxPanel*>(child) != nullptr && child->GetSize().x == 1 && child->IsShownOnScreen())
            separator = child;
    ASSERT_NE(separator, nullptr);
    const int line = separator->GetScreenRect().x;
    for (std::uint8_t left : {0, 7, 22, 23})
        EXPECT_LT(plix.field(0, left)->GetScreenRect().GetRight(), line) << "field " << int{left};
    // The first and last parameter of each section column: 10 and 15 for the counts, 16 and 21 for
    // the shifts. All must start to the right of the line.
    for (std::uint8_t right : {10, 15, 16, 21})
        EXPECT_GT(plix.field(0, right)->GetScreenRect().x, line) << "field " << int{right};
    // Rows follow the meaning of the fields and not the parameter numbers: parameter 22 stands
    // between 1 and 2. Quenlor's parameter 9 is placed in the same way between 5 and 6 further
    // down.
    EXPECT_LT(plix.field(0, 1)->GetScreenRect().GetBottom(), plix.field(0, 22)->GetScreenRect().y)
        << "VCA 0 IN below VCA_IN_BOTTOM";
    EXPECT_LT(plix.field(0, 22)->GetScreenRect().GetBottom(), plix.field(0, 2)->GetScreenRect().y);
    EXPECT_EQ(shownLabel(plix.field(0, 0)->GetParent(), "METER_ANAL_SHIFT")->GetForegroundColour(),
              wxColour(217, 122, 138));

    showOnAdvanced(3109);
    QuenlorConfig& quenlor = editors().quenlor;
    EXPECT_LT(quenlor.field(0, 5)->GetScreenRect().GetBottom(), quenlor.field(0, 9)->GetScreenRect().y);
    EXPECT_LT(quenlor.field(0, 9)->GetScreenRect().GetBottom(), quenlor.field(0, 6)->GetScreenRect().y);
    EXPECT_GT(quenlor.field(1, 0)->GetScreenRect().x, quenlor.field(0, 0)->GetScreenRect().GetRight());
    // The help text of the field description must arrive as the tooltip of the greyed copy, so a
    // user can see there why it cannot be edited.
    EXPECT_EQ(quenlor.field(1, 7)->GetToolTipText(), "This setting is common for both channels.");
    EXPECT_EQ(shownLabel(quenlor.field(0, 0)->GetParent(), "LF_BOOST_MAX")->GetForegroundColour(),
              wxColour(170, 200, 140));

    showOnAdvanced(3118);
    ZarnetConfig& zarnet = editors().zarnet;
    EXPECT_EQ(zarnet.field(0, 1)->GetScreenRect().y, zarnet.field(0, 2)->GetScreenRect().y) << "bottom and top";
    EXPECT_GT(zarnet.field(0, 3)->GetScreenRect().y, zarnet.field(0, 1)->GetScreenRect().GetBottom());
    EXPECT_NE(shownLabel(zarnet.field(0, 1)->GetParent(), "MAIN PARAMS: "), nullptr);

    showOnAdvanced(3116);
    vtLuvernConfig& luvern = editors().vtLuvern;
    // Parameters 2 to 5 form one row of four fields, in the order min, medium low, medium high and
    // max given by its label. The next check puts the whole of channel 1 to the right of the last
    // of them.
    for (std::uint8_t p = 3; p <= 5; ++p)
        EXPECT_EQ(luvern.field(0, p)->GetScreenRect().y, luvern.field(0, 2)->GetScreenRect().y) << "a Q row";
    EXPECT_GT(luvern.field(1, 2)->GetScreenRect().x, luvern.field(0, 5)->GetScreenRect().GetRight());
    EXPECT_EQ(shownLabel(luvern.field(0, 2)->GetParent(), "HF Q (MIN/MEDLOW/MEDHIGH/MAX)")->GetForegroundColour(),
              wxColour(200, 134, 110));
}

} // namespace
