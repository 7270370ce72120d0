// The device list of the configuration page: rows drawn into a bitmap
// (chassis and module markers, the selection bar, the glyphs and their hit
// areas), the warning tip over the firmware glyph, the row lookups; the
// sliced bitmap drawing of owner-drawn buttons; the model pictures; and the
// HTML unit list created by its class name.
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/html_ne_list_p.h"
#include "../../src/manager/pages/src/device_page/jox_helper_drawing_p.h"
#include "../../src/manager/pages/src/device_page/model_pictures_p.h"
#include <manager_ui/jox_colours.h>

#include <test_support/log_capture.h>
#include <test_support_wx/wx_testing.h>

#include <core/jox_config_manager.h>
#include <os/child_process.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace JOX;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;

// Shows a real panel in a frame, so a test can have single rows painted into an image by paintRow
// or let the list paint itself through the event loop. Both ways go through one list object and
// its recorded hit areas.
class DeviceListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Windows belong to wxWidgets: the panel is deleted with its parent frame, and the frame
        // through Destroy, so neither pointer is deleted by hand.
        frame_ = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(260, 500));
        panel_ = new DeviceListPanel(frame_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        // Showing and sizing only queue events; running the loop briefly lets the list get its
        // size before a test looks at it.
        pumpFor(std::chrono::milliseconds(50));
    }
    void TearDown() override
    {
        // Destroy on a top-level window defers the deletion to idle time, so the loop has to run
        // once more or the frame would live on into the next test.
        frame_->Destroy();
        pumpFor(std::chrono::milliseconds(20));
    }

    /// A chassis with two modules (the second with firmware that does not
    /// fit), a unit in its bootloader, and a unit on its own.
    static std::vector<DeviceListRow> sampleRows()
    {
        // The four flags stand for, in order, bootloader, firmware mismatch, chassis and module.
        // Tests refer to these rows by index, so a new row belongs at the end, and the
        // out-of-range lookup of row 5 then has to move too.
        std::vector<DeviceListRow> rows(5);
        rows[0] = {"VORDA", 1000, false, false, true, false, 0};
        rows[1] = {"DANTE", 1001, false, false, false, true, 0};
        rows[2] = {"TOLVI", 1234, false, true, false, true, 3};
        rows[3] = {"ULVANE", 1500, true, false, false, false, 0};
        rows[4] = {"VTCRESTOR", 2002, false, false, false, false, 0};
        return rows;
    }

    /// Row `n` painted alone into a 260 x 46 image.
    wxImage paintRow(std::size_t n) const
    {
        // The rectangle starts at 0,0 whatever the row, so the hit areas that drawRow records are
        // relative to this image and not to the row's place in the list.
        const wxRect rect(0, 0, 260, panel_->FromDIP(46));
        wxBitmap bitmap(rect.GetSize(), 24);
        {
            // The inner scope matters: the device context must be gone, and the bitmap deselected
            // from it, before ConvertToImage reads the pixels.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            panel_->list()->drawRow(dc, rect, n);
        }
        return bitmap.ConvertToImage();
    }

    // The result is fully opaque, since the alpha is left at its default. Comparisons with palette
    // colours are therefore exact, alpha included.
    static wxColour at(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    // Compares channel by channel, because the smoothed edges of a glyph hardly ever hit its exact
    // colour. With (255, 180, 171) and a tolerance of 40, a pixel counts when red is at least 215,
    // green 140 to 220 and blue 131 to 211.
    static int pixelsNear(const wxImage& image, const wxColour& colour, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                    std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                    std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
                    ++count;
        return count;
    }

    wxFrame* frame_ = nullptr;
    DeviceListPanel* panel_ = nullptr;
};

// Each row is painted by itself and probed at a few pixels on its middle line. The markers sit at
// different x positions, so a pixel that stays background proves that the other kind of marker was
// not drawn.
TEST_F(DeviceListTest, RowsDrawChassisModulesSelectionAndGlyphsWithTheirHitAreas)
{
    // An assertion and not an expectation, because on a scaled display each fixed coordinate below
    // would miss its target.
    ASSERT_EQ(panel_->FromDIP(10), 10) << "pixel positions below assume 96 DPI";
    panel_->list()->setRows(sampleRows());
    panel_->list()->SetSelection(0);
    const wxColour background = JOXColours::panelBackground();
    // Blended with the current panel background and not written as a literal, so the expected
    // colour follows a change of that background.
    const wxColour marker = blendColour({197, 198, 204}, background, 0.6);
    const int mid = 23;

    // Selected chassis: the orange bar at the left edge, and its diamond
    // 4 DIP further right (centre 32 + 4 + 4).
    const wxImage chassis = paintRow(0);
    EXPECT_EQ(at(chassis, 1, mid), JOXColours::accentOrange());
    EXPECT_EQ(at(chassis, 40, mid), JOXColours::accentOrange());
    EXPECT_TRUE(panel_->list()->warningRects()[0].IsEmpty());

    // A module: no bar, a round marker 16 DIP in (centre 32 + 16 + 2), no
    // diamond.
    const wxImage module = paintRow(1);
    EXPECT_EQ(at(module, 1, mid), background);
    EXPECT_EQ(at(module, 50, mid), marker);
    // x = 36 is where a unit on its own has its diamond, as the next image shows; background here
    // means that the module got none.
    EXPECT_EQ(at(module, 36, mid), background);

    // A unit on its own: the diamond at 32 + 4.
    const wxImage single = paintRow(4);
    EXPECT_EQ(at(single, 36, mid), marker);
    EXPECT_EQ(at(single, 50, mid), background);

    // The incompatible-firmware glyph: red, with a hit area at least 18 DIP
    // square inside its row; the bootloader glyph: cyan, no hit area.
    const wxImage mismatch = paintRow(2);
    EXPECT_GT(pixelsNear(mismatch, {255, 180, 171}, 40), 0);
    // Copied right after paintRow(2) and before events are handled, since a repaint by the list
    // itself also records areas, then at the row's real position.
    const wxRect hit = panel_->list()->warningRects()[2];
    EXPECT_GE(hit.width, 18);
    EXPECT_GE(hit.height, 18);
    EXPECT_TRUE(wxRect(0, 0, 260, 46).Contains(hit)) << hit.x << "," << hit.y << " " << hit.width << "x" << hit.height;
    EXPECT_GT(hit.x, 60) << "after the text";
    EXPECT_EQ(panel_->list()->rowRects()[2], wxRect(0, 0, 260, 46));
    const wxImage bootloader = paintRow(3);
    EXPECT_GT(pixelsNear(bootloader, JOXColours::accentCyan(), 40), 0);
    // The narrow tolerance of 10 keeps blended text pixels out of the count, while the wide one
    // above has to catch the glyph's soft edges.
    EXPECT_EQ(pixelsNear(bootloader, {255, 180, 171}, 10), 0);
    EXPECT_TRUE(panel_->list()->warningRects()[3].IsEmpty());

    // Every row is 46 DIP high in the list.
    pumpFor(std::chrono::milliseconds(100));
    // This height comes from the list's own layout and not from paintRow, hence the wait for the
    // loop first.
    EXPECT_EQ(panel_->list()->GetItemRect(2).height, 46);
}

// Feeds positions straight to updateTipAt, so no real mouse is involved. A tip that timed out is
// remembered as dismissed for its row; only the glyph of another row lifts that.
TEST_F(DeviceListTest, TipShowsOverTheFirmwareGlyphFadesAndComesBackOnAnotherRow)
{
    auto rows = sampleRows();
    // The sample has a single mismatching row; a second glyph is needed to move the mouse from one
    // row to another.
    rows[4].versionMismatch = true;
    panel_->list()->setRows(rows);
    panel_->setTipHideDelay(std::chrono::milliseconds(150));
    // Hit areas exist only once a row has been drawn, so the test waits for the list to paint both
    // rows and does not use paintRow, whose areas would not be list positions.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& rects = panel_->list()->warningRects();
        return !rects[2].IsEmpty() && !rects[4].IsEmpty();
    })) << "painted by the list itself";
    // Copies, not references: a later repaint may record the areas anew while the test still uses
    // these points.
    const wxRect glyph2 = panel_->list()->warningRects()[2];
    const wxRect glyph4 = panel_->list()->warningRects()[4];

    panel_->updateTipAt(wxPoint(glyph2.x + glyph2.width / 2, glyph2.y + glyph2.height / 2));
    EXPECT_TRUE(panel_->isTipShown());
    ASSERT_TRUE(pumpUntil([&] { return panel_->tipWindow()->IsShown(); }));
    const wxRect tip = panel_->tipWindow()->GetRect();
    // The glyph's area is measured within the list and the tip's position within the panel, so the
    // list's own offset is added before the two are compared.
    EXPECT_GE(tip.y, panel_->list()->GetPosition().y + glyph2.GetBottom()) << "below the glyph";

    // After its delay it fades out and stays away while the mouse stays.
    ASSERT_TRUE(pumpUntil([&] { return panel_->isTipDismissed() && !panel_->tipWindow()->IsShown(); }));
    // A different point of the same glyph: the dismissal holds for the whole glyph, not just for
    // the spot where the tip was first shown.
    panel_->updateTipAt(wxPoint(glyph2.x + 1, glyph2.y + 1));
    EXPECT_FALSE(panel_->isTipShown());

    // Another row's glyph brings it back.
    panel_->updateTipAt(wxPoint(glyph4.x + 1, glyph4.y + 1));
    EXPECT_TRUE(panel_->isTipShown());
    EXPECT_FALSE(panel_->isTipDismissed());

    // Off every glyph: it goes.
    panel_->updateTipAt(wxPoint(2, 2));
    EXPECT_FALSE(panel_->isTipShown());
}

// Uses real input from the X server, so it also covers the delivery of wheel events to the list.
// It needs a display and the xdotool program.
TEST_F(DeviceListTest, MouseWheelOverTheListScrollsItsRowsAndItsBar)
{
    std::vector<DeviceListRow> rows;
    // Forty rows of 46 pixels make 1840 pixels, far more than the frame's height of 500.
    for (std::uint32_t i = 0; i < 40; ++i)
        rows.push_back({"TOLVI", 3000 + i, false, false, false, false, 0});
    DeviceItemListBox* list = panel_->list();
    list->setRows(rows);
    ASSERT_TRUE(pumpUntil([&] { return list->GetVisibleRowsEnd() > 0; }));
    ASSERT_LT(list->GetVisibleRowsEnd(), rows.size()) << "more rows than fit: the list can scroll";
    ASSERT_EQ(list->GetVisibleRowsBegin(), 0u);

    // Real wheel turns from the X server (buttons 5 down, 4 up) over the list.
    const wxPoint centre = list->GetScreenRect().GetPosition() + list->GetSize() / 2;
    // Wheel events go to the window under the pointer, so the pointer has to be over the list, and
    // the move handled, before the first turn.
    wxUIActionSimulator().MouseMove(centre);
    pumpFor(std::chrono::milliseconds(50));
    auto wheel = [](const char* button) {
        auto turn = vexo::os::ChildProcess::spawn({"xdotool", {"click", "--repeat", "2", button}, std::nullopt, true});
        // ASSERT leaves only this lambda, which must return void for it; the test itself goes on
        // and stops at the wait that follows the call.
        ASSERT_TRUE(turn.started());
        ASSERT_TRUE(turn.wait());
        EXPECT_TRUE(turn.exitStatus()->exitedWith(0));
    };
    wheel("5");
    ASSERT_TRUE(pumpUntil([&] { return list->GetVisibleRowsBegin() >= 2; }))
        << "first row shown: " << list->GetVisibleRowsBegin();
    ASSERT_TRUE(pumpUntil([&] { return panel_->scrollBar()->thumbStart() > 0; })) << "the bar follows";
    // Taken before turning back, so the next wait can tell movement upwards from a list that
    // merely stands still.
    const std::size_t down = list->GetVisibleRowsBegin();

    wheel("4");
    ASSERT_TRUE(pumpUntil([&] { return list->GetVisibleRowsBegin() < down; }));
    EXPECT_TRUE(pumpUntil([&] { return list->GetVisibleRowsBegin() == 0; })) << "two turns back up return";
}

// 65530 is the answer when there is no element, both without a selection and for a row outside the
// list. Five rows make 4 the last valid index, so 5 tests the first one past the end.
TEST_F(DeviceListTest, LookupsByRowAndElementId)
{
    vexo::test::LogCapture log;
    panel_->list()->setRows(sampleRows());
    EXPECT_EQ(panel_->getSelection(), -1);
    EXPECT_EQ(panel_->getSelectedElementId(), 65530u);
    EXPECT_EQ(panel_->getElementIdAt(2), 1234u);
    EXPECT_EQ(panel_->getElementIdAt(5), 65530u);
    EXPECT_TRUE(log.has("Index out of range: 5"));

    EXPECT_TRUE(panel_->selectElementId(1500));
    EXPECT_EQ(panel_->getSelection(), 3);
    EXPECT_EQ(panel_->getSelectedElementId(), 1500u);
    EXPECT_FALSE(panel_->selectElementId(4242));
    EXPECT_TRUE(log.has("ID 4242 not found."));
    EXPECT_EQ(panel_->getSelection(), 3) << "the selection stays";
}

/// A 30 x 30 bitmap of nine 10 x 10 blocks, block (c, r) in colour(c, r).
wxColour blockColour(int col, int row)
{
    // Columns and rows give 40, 120 or 200, so all nine blocks differ: block (2, 1) is (200, 120,
    // 200). The casts are needed because braces do not allow an int to narrow to unsigned char.
    return {static_cast<unsigned char>(40 + col * 80), static_cast<unsigned char>(40 + row * 80), 200};
}

// With insets of 10 in a 30-pixel bitmap, a target 60 wide and 90 high puts the seams at thirds,
// 20 and 30 pixels apart. The corners are thus scaled too and do not keep their 10 pixels.
TEST(NinePatch, SeamsFollowTheInsetsAndEverySliceIsScaled)
{
    wxImage blocks(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const wxColour c = blockColour(x / 10, y / 10);
            blocks.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    const wxBitmap source(blocks);
    auto draw = [&](const wxBitmap& bitmap, double w, double h) {
        // Ten pixels larger than the drawn rectangle each way, which leaves a black margin that
        // shows drawing past the edge.
        wxBitmap target(70, 100, 24);
        {
            wxMemoryDC dc(target);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            // Declared after the device context and therefore destroyed before it, so pending
            // drawing is finished before the bitmap is released and read.
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            // Smoothing and interpolation would mix neighbouring blocks at the seams, and the
            // exact colour comparisons below would fail.
            gc->SetAntialiasMode(wxANTIALIAS_NONE);
            gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
            JOXHelper::drawNinePatchBitmap(*gc, bitmap, 10, 10, 10, 10, 30, 30, 0, 0, w, h);
        }
        return target.ConvertToImage();
    };
    auto at = [](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };

    // 60 x 90: columns at 0, 20, 40, 60 and rows at 0, 30, 60, 90; each
    // block lands whole in its cell.
    const wxImage drawn = draw(source, 60, 90);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
            EXPECT_EQ(at(drawn, col * 20 + 10, row * 30 + 15), blockColour(col, row));
            // A point just inside the cell's upper left corner, next to the centre sample. Cell
            // (1, 2) is read at (30, 75) and (22, 63), so a seam a few pixels too far right or
            // down shows up.
            EXPECT_EQ(at(drawn, col * 20 + 2, row * 30 + 3), blockColour(col, row));
        }
    EXPECT_EQ(at(drawn, 65, 50), *wxBLACK) << "nothing past the rectangle";

    // Nothing for an invalid bitmap or an empty rectangle.
    EXPECT_EQ(at(draw(wxBitmap(), 60, 90), 10, 10), *wxBLACK);
    EXPECT_EQ(at(draw(source, 0, 90), 10, 10), *wxBLACK);
}

// The table's last entry is a name without a picture; its size of 0 x 0 marks it, and the expected
// return value is derived from that width.
TEST(ModelPictures, EveryModelHasBothSizesDrawnOnATransparentGround)
{
    struct Case {
        const char* name;
        wxSize normal;
    };
    const Case cases[] = {{"config_app_vorda", {269, 182}},     {"config_app_tolvi", {269, 182}},
                          {"config_app_vtcrestor", {269, 182}}, {"config_app_vtmeldra", {336, 228}},
                          {"config_app_missing", {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelPictures::normalSize(c.name), c.normal);
        wxBitmap normal;
        wxBitmap doubled;
        const bool has = ModelPictures::modelImages(c.name, normal, doubled);
        EXPECT_EQ(has, c.normal.x != 0);
        if (!has) {
            EXPECT_FALSE(normal.IsOk());
            // Without a picture the bitmaps are not valid, so the size and alpha checks have to be
            // skipped.
            continue;
        }
        EXPECT_EQ(normal.GetSize(), c.normal);
        EXPECT_EQ(doubled.GetSize(), c.normal * 2);
        const wxImage image = normal.ConvertToImage();
        // Must stop the test when it fails, because GetAlpha may be called only on an image that
        // has an alpha channel.
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 0) << "the corner stays transparent";
        EXPECT_EQ(image.GetAlpha(c.normal.x / 2, c.normal.y / 2), 255) << "the unit's front is opaque";
    }
    // Different models look different.
    const wxImage tolvi = ModelPictures::draw("config_app_tolvi", 1).ConvertToImage();
    const wxImage vorda = ModelPictures::draw("config_app_vorda", 1).ConvertToImage();
    // Compares raw RGB bytes, three per pixel, 146874 in all. The length is fixed, so both models
    // must keep the size of 269 x 182; alpha is stored apart and plays no part.
    EXPECT_NE(std::vector<unsigned char>(tolvi.GetData(), tolvi.GetData() + 269 * 182 * 3),
              std::vector<unsigned char>(vorda.GetData(), vorda.GetData() + 269 * 182 * 3));
}

TEST(HtmlNEList, CreatedByClassNameFormatsItsItemsAndLabels)
{
    // Creation by name uses the default constructor through the wxWidgets class registry, so the
    // window does not exist until Create is called below.
    wxObject* object = wxCreateDynamicObject("HtmlNEList");
    ASSERT_NE(object, nullptr);
    auto* list = dynamic_cast<HtmlNEList*>(object);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsKindOf(wxCLASSINFO(wxHtmlListBox)));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html");
    ASSERT_TRUE(list->Create(frame, wxID_ANY));

    list->setItems({{"VORDA", 1000}, {"&nbsp&nbsp&nbsp _S3TOLVI", 1234}});
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(list->OnGetItem(0), "<font color=#B4B4B4>VORDA <b>1000</b></font>");
    vexo::test::LogCapture log;
    // An index past the two items still yields well-formed markup, with an empty name and the
    // number 0, and leaves a line in the log.
    EXPECT_EQ(list->OnGetItem(7), "<font color=#B4B4B4> <b>0</b></font>");
    EXPECT_TRUE(log.has("EXception: "));
    EXPECT_EQ(list->GetSelectedTextColour(*wxBLACK), wxColour(255, 255, 255));

    // Labels: a chassis becomes the current chassis; its module is indented
    // with its slot; a unit elsewhere starts with the prefix.
    int chassis = 65530;
    ConnectionEntry frameEntry;
    frameEntry.setElementId(1000);
    frameEntry.setVendorId(1);
    frameEntry.setHWType(1);
    frameEntry.setNodeType(1);
    ConnectionEntry module;
    module.setElementId(1234);
    module.setVendorId(1);
    module.setHWType(3);
    module.setParentId(1000);
    module.setSlot(3);
    const std::string frameName = JOXConfigManager::getUnitName(1, 1, false, true);
    const std::string moduleName = JOXConfigManager::getUnitName(1, 3, false, true);
    EXPECT_EQ(list->buildLabel(frameEntry, "", chassis), frameName);
    EXPECT_EQ(chassis, 1000);
    EXPECT_EQ(list->buildLabel(module, "", chassis), "&nbsp&nbsp&nbsp _S3" + moduleName);
    // Forgetting the chassis makes the same module count as a unit elsewhere: no indentation, no
    // slot, just the prefix and the name.
    chassis = 65530;
    EXPECT_EQ(list->buildLabel(module, "> ", chassis), "> " + moduleName);
    frame->Destroy();
}

} // namespace
