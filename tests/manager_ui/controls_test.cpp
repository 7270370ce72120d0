// The program's own controls: geometry, ellipsis and wrapping as tables
// with an injected text measure, pixels drawn into a memory DC, and real
// clicks through the X server (wxUIActionSimulator).
#include "../../src/manager/ui/src/controls/text_fit_p.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/controls/scroll_geometry.h>
#include <manager_ui/jox_colours.h>

#include <test_support_wx/wx_testing.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/popupwin.h>
#include <wx/rawbmp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>

namespace {

using namespace JOX;

/// Ten pixels per character.
int tenPerChar(const wxString& s)
{
    return static_cast<int>(s.length()) * 10;
}

// At ten pixels per character the three dots cost 30, so a width of 100 leaves 70, seven letters,
// for the 12-letter text. At 40 one letter remains; at 30 none would, and the text comes back
// whole.
TEST(TextFit, EllipsisKeepsTheLongestPrefixThatFits)
{
    struct Case {
        const char* text;
        int available;
        const char* shown;
    };
    const Case cases[] = {
        {"SHORT", 100, "SHORT"},
        {"ABCDEFGHIJKL", 100, "ABCDEFG..."},
        {"ABCDEFGHIJKL", 40, "A..."},
        {"ABCDEFGHIJKL", 30, "ABCDEFGHIJKL"}, // not even one character with "...": whole, clipped
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ellipsizeToWidth(c.text, c.available, tenPerChar), c.shown) << c.text << " in " << c.available;
}

// A line breaks at a space when it would be too wide: START UPGRADE needs 130 pixels, so it fits
// 200 but not 100. A single word wider than the limit, 200 pixels here, is kept whole, and the
// empty line between two line breaks is dropped.
TEST(TextFit, WrappingByWordsAndLineBreaks)
{
    struct Case {
        const char* text;
        int width;
        std::vector<wxString> lines;
    };
    const Case cases[] = {
        {"START UPGRADE", 200, {"START UPGRADE"}},
        {"START UPGRADE", 100, {"START", "UPGRADE"}},
        {"SUPERCALIFRAGILISTIC GO", 100, {"SUPERCALIFRAGILISTIC", "GO"}},
        {"ONE\nTWO", 500, {"ONE", "TWO"}},
        {"ONE\n\nTWO", 500, {"ONE", "TWO"}},
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapLabel(c.text, c.width, tenPerChar), c.lines) << c.text;
}

// The third argument is added to the widest item: 21 characters make 210, plus 32 gives 242, above
// the control's 150. BB needs just 52, so the control's width wins, as it does for an empty list.
TEST(TextFit, ListIsAtLeastTheControlAndEveryItemWide)
{
    EXPECT_EQ(dropdownListWidth({"A", "BB"}, 150, 32, tenPerChar), 150);
    EXPECT_EQ(dropdownListWidth({"A", "A VERY LONG ITEM TEXT"}, 150, 32, tenPerChar), 242);
    EXPECT_EQ(dropdownListWidth({}, 80, 32, tenPerChar), 80);
}

TEST(ScrollGeometry, ClampingThumbAndPositions)
{
    using namespace ScrollGeometry;
    // A state holds position, thumb and range in that order, and the largest position is range
    // minus thumb: 40 - 10 = 30, so 50 becomes 30. Negative values become 0.
    EXPECT_EQ(normalized(50, 10, 40), (State{30, 10, 40}));
    EXPECT_EQ(normalized(-5, -1, -1), (State{0, 0, 0}));
    struct Case {
        const char* name;
        State state;
        int length;
        int thumbLength;
        int thumbStart;
    };
    // The thumb length is track * thumb / range: 200 * 50 / 100 = 100, while 200 * 10 / 1000 = 2
    // is raised to the minimum of 24. The start spreads the positions over the free track: 495 /
    // 990 * (200 - 24) = 88. With nothing to scroll, or a zero thumb, both results are 0.
    const Case cases[] = {
        {"minimumThumb", {0, 10, 1000}, 200, 24, 0},
        {"proportional", {50, 50, 100}, 200, 100, 100},
        {"cannotScroll", {0, 100, 100}, 200, 0, 0},
        {"zeroThumb", {0, 0, 100}, 200, 0, 0},
        {"middle", {495, 10, 1000}, 200, 24, 88},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbLength(c.state, c.length, 24), c.thumbLength) << c.name;
        EXPECT_EQ(thumbStart(c.state, c.length, 24), c.thumbStart) << c.name;
    }
    const State s{0, 10, 1000};
    // The reverse of the middle case: 88 / 176 * 990 = 495. Pixels beyond either end of the track
    // stop at 990 and 0.
    EXPECT_EQ(positionForPixel(s, 200, 24, 88), 495);
    EXPECT_EQ(positionForPixel(s, 200, 24, 500), 990);
    EXPECT_EQ(positionForPixel(s, 200, 24, -5), 0);
    EXPECT_EQ(clampRequest(s, 7), 7);
    EXPECT_EQ(clampRequest(s, -2), 0);
    EXPECT_EQ(clampRequest(s, 5000), 990);
}

/// A shown frame holding the control under test.
class ControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(50, 50), wxSize(400, 300));
        frame_->SetBackgroundColour(JOXColours::background());
        sizer_ = new wxBoxSizer(wxVERTICAL);
        frame_->SetSizer(sizer_);
    }
    // Destroying the frame also deletes its child windows and its sizer, so the tests create
    // controls with plain new and never delete them.
    void TearDown() override { frame_->Destroy(); }

    // Showing, laying out and pumping events give the control its real size and screen position,
    // which click() reads afterwards.
    template <class T>
    T* place(T* control)
    {
        sizer_->Add(control, 0, wxALL, 20);
        frame_->Show();
        frame_->Layout();
        vexo::test::pumpFor(std::chrono::milliseconds(100));
        return control;
    }

    /// Moves the pointer to the frame's corner, off every control.
    void movePointerAway()
    {
        wxUIActionSimulator sim;
        sim.MouseMove(frame_->GetScreenPosition() + wxPoint(5, 5));
        vexo::test::pumpFor(std::chrono::milliseconds(50));
    }

    /// Moves the pointer away and onto the control's centre, then clicks.
    void click(wxWindow* window, bool press = true, bool release = true)
    {
        // Leaving first makes the pointer enter the control anew, even if the last click left it
        // there.
        movePointerAway();
        wxUIActionSimulator sim;
        sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        vexo::test::pumpFor(std::chrono::milliseconds(50));
        if (press)
            sim.MouseDown();
        vexo::test::pumpFor(std::chrono::milliseconds(50));
        // With `release` false the mouse button stays down, and the caller has to send the
        // MouseUp.
        if (release)
            sim.MouseUp();
        vexo::test::pumpFor(std::chrono::milliseconds(100));
    }

    wxFrame* frame_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
};

/// The colour at (x, y) of what `draw` paints on a 48 x 24 bitmap.
template <class Draw>
wxColour pixelOf(const wxSize& size, int x, int y, Draw draw)
{
    // The bitmap takes its dimensions from `size`; 24 is its colour depth in bits.
    wxBitmap bitmap(size, 24);
    {
        // The inner block ends the graphics context first and the memory DC after it, so the
        // drawing is flushed and the bitmap deselected before it is converted to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        draw(*gc, size);
    }
    const wxImage image = bitmap.ConvertToImage();
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

TEST_F(ControlTest, ToggleSwitchPixelsFollowValueOnValueAndEnabled)
{
    auto* on1 = place(new JOXToggleSwitch(frame_, wxID_ANY, 1));
    // This switch is not placed: draw() is handed its size, so the pixels do not depend on layout.
    auto* on0 = new JOXToggleSwitch(frame_, wxID_ANY, 0);
    const wxSize size(48, 24);
    // On a 48 x 24 switch, x = 12 and x = 36 are the middles of the left and right halves, and y =
    // 12 is half the height.
    auto knobAt = [&](JOXToggleSwitch* s, int x) {
        return pixelOf(size, x, 12, [s](wxGraphicsContext& gc, const wxSize& sz) { s->draw(gc, sz); });
    };
    // Off: the knob (100, 110, 125) sits left.
    EXPECT_EQ(knobAt(on1, 12), wxColour(100, 110, 125));
    // The switch reports 0 or 1: 7 is read back as 1, its on value, and the knob moves to the
    // right.
    on1->SetValue(7);
    EXPECT_EQ(on1->GetValue(), 1);
    EXPECT_EQ(knobAt(on1, 36), JOXColours::accentCyan());
    // A switch whose on value is 0 shows "on" at 0.
    EXPECT_EQ(knobAt(on0, 36), JOXColours::accentCyan());
    on1->Enable(false);
    EXPECT_EQ(knobAt(on1, 36), wxColour(80, 88, 100));
}

TEST_F(ControlTest, ToggleSwitchClickSendsChoiceWithTheNewValue)
{
    auto* toggle = place(new JOXToggleSwitch(frame_, 6069, 1));
    std::vector<int> values;
    // Command events travel up to the parent, so the frame sees what the toggle sends.
    frame_->Bind(wxEVT_CHOICE, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 6069);
        values.push_back(e.GetInt());
    });
    click(toggle);
    vexo::test::pumpFor(std::chrono::milliseconds(600)); // not a double click
    click(toggle);
    EXPECT_EQ(values, (std::vector<int>{1, 0}));
    // The wait comes again after this, so that a missing event is due to the disabled state and
    // not to a double click.
    toggle->Enable(false);
    vexo::test::pumpFor(std::chrono::milliseconds(600));
    click(toggle);
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(ControlTest, CardPanelStripFillAndBorder)
{
    auto* card = place(new JOXCardPanel(frame_, wxID_ANY, JOXColours::accentCyan(), 3, 0));
    card->setFillColour(JOXColours::cardBackground());
    const wxSize size(60, 30);
    auto at = [&](int x, int y) {
        return pixelOf(size, x, y, [card](wxGraphicsContext& gc, const wxSize& s) { card->draw(gc, s); });
    };
    // x = 1 falls in the accent strip at the left edge, x = 30 in the fill.
    EXPECT_EQ(at(1, 15), JOXColours::accentCyan());
    EXPECT_EQ(at(30, 15), JOXColours::cardBackground());
    card->setBorderColour(JOXColours::accentOrange());
    // The one-pixel outline is anti-aliased across the edge: orange mixed in.
    const wxColour edge = at(30, 0);
    EXPECT_GT(edge.Red(), 120) << edge.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
    EXPECT_GT(edge.Red(), edge.Blue() + 40) << edge.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
    card->setHoverFillColour(JOXColours::controlBackground());
    auto* child = new wxPanel(card);
    // The child carries the card's fill colour before the hover starts; hovering recolours it
    // along with the card, and leaving restores it.
    child->SetBackgroundColour(JOXColours::cardBackground());
    card->setHovered(true);
    EXPECT_EQ(at(30, 15), JOXColours::controlBackground());
    EXPECT_EQ(child->GetBackgroundColour(), JOXColours::controlBackground());
    card->setHovered(false);
    EXPECT_EQ(child->GetBackgroundColour(), JOXColours::cardBackground());
}

TEST_F(ControlTest, NavigationButtonClicksOnlyWhenReleasedInside)
{
    auto* button = place(new JOXCustomMenuNavigationButton(frame_, 6013, "START"));
    std::vector<std::string> order;
    button->setOnClick([&] { order.push_back("callback"); });
    frame_->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 6013);
        order.push_back("event");
    });
    // One click runs the callback first and sends the event after it, so a full click adds two
    // entries to `order`.
    click(button);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "event"}));

    // Pressed, moved out, released outside: nothing.
    click(button, true, false);
    wxUIActionSimulator sim;
    // (380, 280) is near the lower right corner of the 400 x 300 frame, away from the button.
    sim.MouseMove(frame_->GetScreenPosition() + wxPoint(380, 280));
    vexo::test::pumpFor(std::chrono::milliseconds(50));
    sim.MouseUp();
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(order.size(), 2u);
    EXPECT_FALSE(button->isPressed());

    // Two quick clicks are two clicks, though the toolkit calls the second
    // press a double click.
    order.clear();
    sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    vexo::test::pumpFor(std::chrono::milliseconds(50));
    sim.MouseDblClick();
    // Two clicks of two entries each make 4. The input comes back through the X server in its own
    // time, so the test polls for it.
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return order.size() == 4u; })) << order.size();
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ControlTest, NavigationButtonWrapsItsLabelWithinItsWidth)
{
    auto* button = place(new JOXCustomMenuNavigationButton(frame_, wxID_ANY, "FIRMWARE UPGRADE\nNOW"));
    // At 1000 pixels just the line break in the label splits it. At 40 two words no longer share a
    // line, so the space splits it as well.
    button->SetMinSize(wxSize(1000, 40));
    frame_->SetSize(1200, 300);
    frame_->Layout();
    EXPECT_EQ(button->labelLines(), (std::vector<wxString>{"FIRMWARE UPGRADE", "NOW"}));
    button->SetMinSize(wxSize(40, 40));
    button->SetSize(40, 40);
    EXPECT_EQ(button->labelLines(), (std::vector<wxString>{"FIRMWARE", "UPGRADE", "NOW"}));
    // The disabled look only with the flag. The pointer may rest where an
    // earlier test left it, over the button: off it, the fill is the normal one.
    movePointerAway();
    button->Enable(false);
    EXPECT_EQ(button->currentFill(), wxColour(43, 53, 68));
    button->setShowDisabledState(true);
    EXPECT_EQ(button->currentFill(), wxColour(30, 38, 50));
}

TEST_F(ControlTest, CheckBoxTogglesOnBoxAndLabelUnlessDisabled)
{
    auto* box = place(new JOXCustomCheckBox(frame_, 6102, "Validation"));
    int events = 0;
    frame_->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 6102);
        ++events;
    });
    click(box->box());
    EXPECT_TRUE(box->GetValue());
    click(box->label());
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(events, 2);
    // SetValue changes the state without sending an event, so the count stays at 2.
    box->SetValue(true);
    EXPECT_EQ(events, 2);
    box->Enable(false);
    click(box->label());
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(events, 2);
    EXPECT_EQ(JOXCustomCheckBox::stateImage(true, true, 2).GetSize(), wxSize(26, 26));
}

TEST_F(ControlTest, ScrollBarAsksItsOwnerAndMovesOnlyWhenAnswered)
{
    auto* bar = new JOXCustomScrollBar(frame_, wxID_ANY, wxVERTICAL);
    // Equal minimum and maximum sizes hold the bar at 200 pixels, which the click further down
    // counts on.
    bar->SetMinSize(wxSize(10, 200));
    bar->SetMaxSize(wxSize(10, 200));
    place(bar);
    std::vector<int> requests;
    bar->setOnScroll([&](int p) { requests.push_back(p); });
    bar->SetScrollbar(10, 10, 1000);
    // One wheel notch upwards, rotation 120 over delta 120, asks for three positions less: 10
    // becomes 7. The event goes straight to the handler, so no pumping is needed.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    bar->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(requests, std::vector<int>{7});
    EXPECT_EQ(bar->state().position, 10); // not moved until the owner answers
    // From 1 the same notch would lead to -2, which is held at 0.
    bar->SetScrollbar(1, 10, 1000);
    bar->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(requests.back(), 0);

    // A click below the thumb centres it on the pointer.
    requests.clear();
    click(bar);
    ASSERT_EQ(requests.size(), 1u);
    // The click lands in the middle of the track, pixel 100 of 200, so the centred thumb sits half
    // way: 990 / 2 = 495. The tolerance covers rounding, as one pixel is worth about five
    // positions.
    EXPECT_NEAR(requests[0], 495, 10);
    // With the thumb as large as the range there is nothing to scroll, so the click must not ask
    // the owner.
    bar->SetScrollbar(0, 100, 100);
    click(bar);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ControlTest, DropdownHoldsItemsOpensItsListAndSendsItsOwnId)
{
    const wxString items[] = {"USB", "DANTE", "ADAT WITH A VERY LONG NAME THAT DOES NOT FIT"};
    auto* dropdown = place(new JOXCustomDropdown(frame_, 6068, wxDefaultPosition, wxSize(150, 28), 3, items));
    EXPECT_EQ(dropdown->GetSelection(), 0);
    std::vector<std::pair<int, wxString>> picked;
    frame_->Bind(wxEVT_CHOICE, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 6068);
        picked.emplace_back(e.GetInt(), e.GetString());
    });
    // A selection made by the program is silent; the long third item is chosen to test the
    // shortened text and the wider list.
    dropdown->SetSelection(2);
    EXPECT_TRUE(picked.empty());
    const wxString shown = dropdown->displayText(100);
    EXPECT_TRUE(shown.EndsWith("...")) << shown;
    EXPECT_GT(dropdown->listWidth(), dropdown->GetClientSize().x);

    click(dropdown);
    // ASSERT ends the test on a null popup, since the next lines dereference it.
    ASSERT_NE(dropdown->popup(), nullptr);
    EXPECT_TRUE(dropdown->popup()->IsShown());
    // Picking an entry hides the list and sends one event with the entry's index and text, under
    // the dropdown's own id.
    dropdown->pick(1);
    EXPECT_FALSE(dropdown->popup()->IsShown());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], std::make_pair(1, wxString("DANTE")));

    dropdown->Enable(false);
    EXPECT_FALSE(dropdown->openList());
    // Without items there is nothing to select, hence -1 and not the 0 a filled dropdown starts
    // with.
    auto* empty = new JOXCustomDropdown(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    EXPECT_EQ(empty->GetSelection(), -1);
}

TEST_F(ControlTest, TextFieldEventsHighlightAndReadOnlyMode)
{
    auto* field = place(new JOXCustomTextCtrl(frame_, 6099, "192.168.1.10", true));
    std::vector<wxString> texts;
    frame_->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
        // Text events from other windows in the frame also arrive here; those whose object is not
        // the field itself are left out.
        if (e.GetEventObject() == field) {
            EXPECT_EQ(e.GetId(), 6099);
            texts.push_back(e.GetString());
        }
    });
    // ChangeValue is silent, whereas SetLabel below sets the value and sends a text event.
    field->ChangeValue("10.0.0.1");
    EXPECT_TRUE(texts.empty());
    field->SetLabel("10.0.0.2");
    EXPECT_EQ(texts, std::vector<wxString>{"10.0.0.2"});
    EXPECT_EQ(field->GetValue(), "10.0.0.2");
    field->setHighlightColour(wxColour(255, 0, 0));
    EXPECT_EQ(field->editField()->GetBackgroundColour(), wxColour(255, 0, 0));
    field->resetHighlightColour();
    EXPECT_EQ(field->fillColour(), JOXColours::controlBackground());
    // Disabling keeps the text and makes the inner editor read-only; enabling reverses that.
    field->Enable(false);
    EXPECT_FALSE(field->editField()->IsEditable());
    EXPECT_EQ(field->GetValue(), "10.0.0.2");
    field->Enable(true);
    EXPECT_TRUE(field->editField()->IsEditable());

    // With false as the last argument there is no inner editor: editField() is null, so callers
    // must check it, while GetValue and ChangeValue go on working.
    auto* readOnly = new JOXCustomTextCtrl(frame_, wxID_ANY, "Not available (USB)", false);
    EXPECT_EQ(readOnly->editField(), nullptr);
    EXPECT_EQ(readOnly->GetValue(), "Not available (USB)");
    readOnly->SetMaxLength(3); // no effect in read-only mode
    readOnly->ChangeValue("USB");
    EXPECT_EQ(readOnly->GetValue(), "USB");
}

} // namespace
