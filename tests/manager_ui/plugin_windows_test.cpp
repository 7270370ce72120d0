// The native windows a hosted editor is shown in: the detached window's
// life, size, close and resize reports, the overlay's visibility, and the
// real vtCrestor editor embedded in an overlay of a detached window.
#include "../../src/manager/ui/src/native_window_p.h"
#include "../host/hosted_units.h"
#include "x_children.h"
#include "x_parent.h"

#include <manager_ui/detached_editors.h>
#include <manager_ui/plugin_window_frame.h>
#include <manager_ui/plugin_windows.h>

#include <host/plugin_provider.h>

#include <test_support_wx/wx_testing.h>

#include <wx/frame.h>
#include <wx/window.h>

#include <memory>

namespace {

using namespace JOX;

// The handle carries an X window id in the pointer's own value, so nothing is dereferenced here. A
// null handle gives 0, which the tests below take as no window.
unsigned long xidOf(void* nativeParent)
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(nativeParent));
}

// The title is all or nothing: null, empty and malformed text each give the default title, and a
// malformed text does not keep its readable part, as the last case shows with its trailing "abc".
TEST(PluginWindows, TitleFromUtf8)
{
    struct Case {
        const char* name;
        const char* text;
        wxString title;
    };
    // The literals are split after the hex escapes on purpose. A hex escape takes in every hex
    // digit that follows, so "\x9C" joined to "ber" would swallow the b and the e.
    const Case cases[] = {
        {"null", nullptr, "Lorvenix"},
        {"empty", "", "Lorvenix"},
        {"plain", "vtCrestor 2001", "vtCrestor 2001"},
        {"two-byte and three-byte characters", "\xC3\x9C" "ber \xE2\x82\xAC", wxString(L"\u00DCber \u20AC")},
        {"not UTF-8", "\xFF\xFE" "abc", "Lorvenix"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowTitleFromUtf8(c.text), c.title) << c.name;
}

// Takes one window through its whole life. Calls made before `create` and after `destroy` must do
// no harm, and `getGeometry` tells by its result whether there is a window to measure.
TEST(PluginWindows, DetachedWindowLifeAndSize)
{
    DetachedPluginWindow window;
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_FALSE(window.getGeometry(x, y, width, height)) << "no window yet";
    window.show(); // no window: nothing happens
    window.setClientSize(10, 10);

    ASSERT_TRUE(window.create(640, 360, "vtCrestor 2001"));
    wxFrame* frame = window.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsShown()) << "created hidden";
    EXPECT_EQ(frame->GetTitle(), "vtCrestor 2001");
    const long style = frame->GetWindowStyleFlag();
    EXPECT_EQ(style & wxRESIZE_BORDER, 0) << "no sizing border";
    EXPECT_EQ(style & wxMAXIMIZE_BOX, 0);
    EXPECT_NE(style & wxMINIMIZE_BOX, 0);
    EXPECT_EQ(X11Windows::themeVariant(X11Windows::x11Window(frame)), "dark");
    ASSERT_TRUE(window.getGeometry(x, y, width, height));
    // The size given to `create` is that of the client area, without the title bar and borders,
    // and `getGeometry` reports the same measure.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);

    std::vector<std::pair<int, int>> sizes;
    window.setOnResize([&](int w, int h) { sizes.emplace_back(w, h); });
    window.show();
    EXPECT_TRUE(frame->IsShown());
    window.setClientSize(800, 500);
    // Showing the window may report a size as well, so only the last report counts, and the loop
    // has to run until it arrives.
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return !sizes.empty() && sizes.back() == std::make_pair(800, 500); }))
        << "the owner hears the new client size";
    ASSERT_TRUE(window.getGeometry(x, y, width, height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(800, 500));

    window.setPosition(120, 80);
    // The window manager may carry out a move later, so the position is waited for rather than
    // read at once.
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame->GetPosition() == wxPoint(120, 80); }));
    ASSERT_TRUE(window.getGeometry(x, y, width, height));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(120, 80));

    // The shared count makes the callback's lifetime visible: one reference is held here and one
    // by the stored lambda, which gives 2. Once the window drops the lambda, the count is back at
    // 1.
    auto held = std::make_shared<int>(0);
    window.setOnClose([held] {});
    EXPECT_EQ(held.use_count(), 2);
    window.destroy();
    EXPECT_EQ(window.frame(), nullptr);
    EXPECT_EQ(held.use_count(), 1) << "destroy releases the callbacks";
    EXPECT_FALSE(window.getGeometry(x, y, width, height));
    window.destroy(); // twice is harmless
}

// Closing is a question to the owner: the callback runs, the close is vetoed and the frame lives
// on. The second half checks that no callback outlives the window it was set for, even when the
// frame itself does.
TEST(PluginWindows, CloseAsksTheOwnerAndTheWindowStays)
{
    auto window = std::make_unique<DetachedPluginWindow>();
    ASSERT_TRUE(window->create(300, 200, "first"));
    int closes = 0;
    window->setOnClose([&] { ++closes; });
    window->show();
    wxFrame* frame = window->frame();
    // `Close` returns false when the close event was vetoed, which is how the refusal shows here.
    EXPECT_FALSE(frame->Close()) << "the close is refused";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(window->frame(), frame);
    EXPECT_FALSE(wxPendingDelete.Member(frame)) << "the window stays until its owner decides";

    // A new window replaces the old one and drops the old callbacks.
    ASSERT_TRUE(window->create(300, 200, "second"));
    // wxWidgets deletes a destroyed frame later, from its event loop. No loop has run since, so
    // the old pointer can still be looked up in the pending list and compared with the new frame.
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    EXPECT_NE(window->frame(), frame);
    EXPECT_FALSE(window->frame()->Close());
    // The count is still 1 because the new window has no close callback yet; the one set for the
    // first window did not carry over.
    EXPECT_EQ(closes, 1);

    // The owner goes before the toolkit deletes the frame: late events
    // must not reach it.
    window->setOnClose([&] { ++closes; });
    // Both callbacks raise the same counter, so a late event of either kind would show as a count
    // above 1.
    window->setOnResize([&](int, int) { ++closes; });
    window.reset();
    // Gives the toolkit time to deliver leftover events and delete the frame while the object that
    // owned it is already gone.
    vexo::test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(closes, 1);
}

// `show` makes an overlay visible; creating it or changing its bounds does not. Without a parent
// `create` fails, and the overlay then behaves as one that was not created.
TEST(PluginWindows, OverlayVisibilityFollowsShowOnly)
{
    PluginOverlayWindow overlay;
    EXPECT_FALSE(overlay.create(nullptr, 0, 0, 10, 10));
    EXPECT_EQ(overlay.nativeParent(), nullptr);
    overlay.show(); // no overlay: nothing happens
    EXPECT_FALSE(overlay.visible());

    DetachedPluginWindow host;
    ASSERT_TRUE(host.create(400, 300, "host"));
    host.show();
    ASSERT_TRUE(overlay.create(host.frame(), 10, 20, 200, 100));
    ASSERT_NE(overlay.window(), nullptr);
    EXPECT_EQ(overlay.parent(), host.frame());
    EXPECT_FALSE(overlay.window()->IsShown()) << "created hidden";
    EXPECT_NE(overlay.nativeParent(), nullptr);
    // The editor is embedded by X window id, so the overlay needs an X window apart from the
    // frame's. Otherwise the editor would be placed straight into the host window.
    EXPECT_NE(xidOf(overlay.nativeParent()), X11Windows::x11Window(host.frame())) << "a native window of its own";

    overlay.setBounds(5, 6, 150, 90);
    EXPECT_FALSE(overlay.window()->IsShown()) << "moving keeps it hidden";
    EXPECT_EQ(overlay.window()->GetRect(), wxRect(5, 6, 150, 90));
    overlay.show();
    EXPECT_TRUE(overlay.visible());
    EXPECT_TRUE(overlay.window()->IsShown());
    overlay.setBounds(0, 0, 320, 240);
    EXPECT_TRUE(overlay.window()->IsShown()) << "moving keeps it shown";
    EXPECT_EQ(overlay.window()->GetRect(), wxRect(0, 0, 320, 240));

    // Creating again over a shown overlay replaces it, and the earlier visibility is not carried
    // over.
    ASSERT_TRUE(overlay.create(host.frame(), 0, 0, 50, 50));
    EXPECT_FALSE(overlay.visible()) << "a new overlay starts hidden";
    // Destroyed by hand while its parent still exists: `host` is declared after `overlay`, so at
    // the end of the test the host's destructor would run first.
    overlay.destroy();
    EXPECT_EQ(overlay.window(), nullptr);
    EXPECT_EQ(overlay.parent(), nullptr);
    EXPECT_FALSE(overlay.visible());
}

using namespace vexo::test::host;
using Request = IPluginManagerBase::EditorRequest;

/// The real vtCrestor editor, hosted as the manage page does: in an overlay.
class EditorInWindows : public HostedUnits {
protected:
    void SetUp() override
    {
        HostedUnits::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so the failure has
        // to be checked here before `manager` is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    }
    void TearDown() override
    {
        // From the inside out: the editor leaves the overlay before the overlay goes, and the
        // overlay goes before the window around it. This runs after a failed test too, so the
        // order must hold from whatever state the test stopped in.
        manager.closeEditor();
        overlay.destroy();
        detached.destroy();
        HostedUnits::TearDown();
    }
    Request request(std::uint32_t unit, void* parent)
    {
        Request r;
        r.id = unit;
        r.hwType = kCrestorType;
        r.vendorId = 1;
        // Slots count from `kLeft`, which therefore gets slot 0. The unit must not lie below
        // `kLeft`, or the unsigned difference would wrap.
        r.slot = static_cast<std::uint8_t>(unit - kLeft);
        r.hwVersion = 1;
        r.parent = parent;
        // The host's loop serves as the frame by default; a test that wants to hear size requests
        // puts its own frame here.
        r.frame = loop;
        return r;
    }
    /// Pumps the toolkit and the plug-ins' loop until `condition` holds.
    bool pumpBoth(const std::function<bool()>& condition)
    {
        // The toolkit's loop does not drive the plug-ins' timers and descriptors, so each check of
        // the condition first gives them a turn. The zero wait keeps a quiet plug-in from holding
        // up the toolkit's events.
        return vexo::test::pumpUntil(
            [&] {
                loop->fireTimers();
                loop->dispatchReadyFds(std::chrono::milliseconds(0));
                return condition();
            },
            std::chrono::seconds(30));
    }

    DetachedPluginWindow detached;
    PluginOverlayWindow overlay;
};

TEST_F(EditorInWindows, EditorEmbedsInTheOverlayOfADetachedWindow)
{
    ASSERT_TRUE(detached.create(640, 480, "vtCrestor 2001"));
    ASSERT_TRUE(overlay.create(detached.frame(), 0, 0, 640, 480));
    overlay.show();
    detached.show();
    const unsigned long overlayXid = xidOf(overlay.nativeParent());
    ASSERT_NE(overlayXid, 0u);
    // The empty overlay is the baseline: the one child counted after `showEditor` must then be the
    // editor's window.
    EXPECT_EQ(vexo::test::xChildCount(overlayXid), 0);

    double width = 0, height = 0;
    // `width` and `height` are filled in by the call with the editor's size, which the windows are
    // fitted to below.
    ASSERT_TRUE(manager.showEditor(request(kLeft, overlay.nativeParent()), width, height));
    EXPECT_EQ(vexo::test::xChildCount(overlayXid), 1) << "the editor's window lies in the overlay";

    // The owner fits the window and the overlay to the editor.
    detached.setClientSize(static_cast<int>(width), static_cast<int>(height));
    overlay.setBounds(0, 0, static_cast<int>(width), static_cast<int>(height));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(pumpBoth([&] {
        return detached.getGeometry(x, y, w, h) && w == static_cast<int>(width) && h == static_cast<int>(height);
    }));
    EXPECT_TRUE(overlay.window()->IsShown());
    EXPECT_EQ(manager.currentEditor(), manager.findFirstProvider(kLeft));

    manager.closeEditor();
    // Removal is waited for, since the X child may disappear only after pending events are
    // handled. The overlay itself stays, so its id remains valid for counting.
    EXPECT_TRUE(pumpBoth([&] { return vexo::test::xChildCount(overlayXid) == 0; })) << "closing removes it";
}

// A running editor is not reparented. It is closed and shown again with another parent, and the
// child counts prove that it left the old overlay and lies in the new one.
TEST_F(EditorInWindows, EditorMovesFromTheManageOverlayToADetachedOne)
{
    // The manage window stands in as a plain frame.
    auto* manage = new wxFrame(nullptr, wxID_ANY, "manage", wxDefaultPosition, wxSize(900, 700));
    manage->Show();
    PluginOverlayWindow inManage;
    ASSERT_TRUE(inManage.create(manage, 20, 40, 640, 480));
    inManage.show();
    double width = 0, height = 0;
    ASSERT_TRUE(manager.showEditor(request(kLeft, inManage.nativeParent()), width, height));
    EXPECT_EQ(vexo::test::xChildCount(xidOf(inManage.nativeParent())), 1);

    // Detaching: the shown editor stops, then starts again in the new parent.
    manager.closeEditor();
    // The size reported by the first showing is used to create the new window and overlay, so they
    // fit before the editor arrives.
    ASSERT_TRUE(detached.create(static_cast<int>(width), static_cast<int>(height), "vtCrestor 2001"));
    ASSERT_TRUE(overlay.create(detached.frame(), 0, 0, static_cast<int>(width), static_cast<int>(height)));
    overlay.show();
    detached.show();
    ASSERT_TRUE(manager.showEditor(request(kLeft, overlay.nativeParent()), width, height));
    EXPECT_EQ(vexo::test::xChildCount(xidOf(inManage.nativeParent())), 0);
    EXPECT_EQ(vexo::test::xChildCount(xidOf(overlay.nativeParent())), 1);

    manager.closeEditor();
    // The overlay is a child of the `manage` frame, so it goes first, while its parent still
    // exists.
    inManage.destroy();
    manage->Destroy();
}

TEST_F(EditorInWindows, TheEditorsSizeRequestFitsTheWindows)
{
    ASSERT_TRUE(detached.create(320, 200, "vtCrestor 2001"));
    ASSERT_TRUE(overlay.create(detached.frame(), 0, 0, 320, 200));
    overlay.show();
    detached.show();
    std::vector<std::pair<int, int>> fits;
    // The frame is reference counted, and this test gives up its reference with `release`. Its
    // callback refers to locals of the test, so the editor is closed before they go out of scope.
    auto* frame = new PluginWindowFrame(loop, [&](int w, int h) {
        fits.emplace_back(w, h);
        detached.setClientSize(w, h);
        overlay.setBounds(0, 0, w, h);
        return true;
    });
    Request r = request(kLeft, overlay.nativeParent());
    r.frame = frame;
    double width = 0, height = 0;
    ASSERT_TRUE(manager.showEditor(r, width, height));
    EXPECT_GT(loop->timerCount(), 0u) << "the editor's timers run on the host's loop";
    // Checked without pumping: the size request comes while `showEditor` is still running, so the
    // callback has already recorded it.
    ASSERT_FALSE(fits.empty()) << "the editor asked for its size when attached";
    const std::pair<int, int> editorSize(static_cast<int>(width), static_cast<int>(height));
    EXPECT_EQ(fits.back(), editorSize);
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(pumpBoth([&] { return detached.getGeometry(x, y, w, h) && std::make_pair(w, h) == editorSize; }));
    EXPECT_EQ(overlay.window()->GetSize(), wxSize(editorSize.first, editorSize.second));
    manager.closeEditor();
    frame->release();
}

// Calls `resizeView` by hand to pin down which requests are passed on, which are replaced by the
// view's own size and which are refused.
TEST_F(EditorInWindows, SizeRequestsAndTheirBounds)
{
    bool fitAnswer = true;
    std::vector<std::pair<int, int>> fits;
    auto* frame = new PluginWindowFrame(nullptr, [&](int w, int h) {
        fits.emplace_back(w, h);
        return fitAnswer;
    });
    void* asLoop = nullptr;
    // Without a loop the frame must not claim the run loop interface, and the out pointer has to
    // stay null so that a caller cannot pick up a stale one.
    EXPECT_NE(frame->queryInterface(Steinberg::Linux::IRunLoop::iid, &asLoop), Steinberg::kResultOk)
        << "no run loop to offer";
    EXPECT_EQ(asLoop, nullptr);

    vexo::test::XParent parent;
    double width = 0, height = 0;
    // The editor is shown with the request's default frame, the loop, and not with `frame`. The
    // sizes recorded below therefore come from the direct calls.
    ASSERT_TRUE(manager.showEditor(request(kLeft, parent.handle()), width, height));
    Steinberg::IPlugView* view = manager.currentEditor()->view();
    ASSERT_NE(view, nullptr);
    fits.clear();

    // The editor reports its own size (1306 x 740) when the request is unusable.
    struct Case {
        const char* name;
        bool withView;
        Steinberg::ViewRect rect;
        bool fitAnswer;
        Steinberg::tresult result;
        std::vector<std::pair<int, int>> fits;
    };
    // A request is usable when its corner is at 0, 0 and both sides lie within 16 to 16384. The
    // cases with 15 and 16385 miss that by one. The rectangle from 10 to 810 is 800 wide, which
    // would fit, but its left edge is not 0, so the view's 1306 x 740 is used instead.
    const Case cases[] = {
        {"usable, no view", false, {0, 0, 800, 500}, true, Steinberg::kResultOk, {{800, 500}}},
        {"smallest", true, {0, 0, 16, 16}, true, Steinberg::kResultOk, {{16, 16}}},
        {"largest", true, {0, 0, 16384, 16384}, true, Steinberg::kResultOk, {{16384, 16384}}},
        {"too narrow: the view's size", true, {0, 0, 15, 500}, true, Steinberg::kResultOk, {{1306, 740}}},
        {"too tall: the view's size", true, {0, 0, 800, 16385}, true, Steinberg::kResultOk, {{1306, 740}}},
        {"moved corner: the view's size", true, {10, 0, 810, 500}, true, Steinberg::kResultOk, {{1306, 740}}},
        {"unusable without a view", false, {0, 0, 800, 5}, true, Steinberg::kResultFalse, {}},
        {"windows refuse", true, {0, 0, 800, 500}, false, Steinberg::kResultFalse, {{800, 500}}},
    };
    for (const Case& c : cases) {
        fits.clear();
        fitAnswer = c.fitAnswer;
        // `resizeView` takes a pointer to a rectangle it may change, so it gets a copy and the
        // table stays constant.
        Steinberg::ViewRect rect = c.rect;
        EXPECT_EQ(frame->resizeView(c.withView ? view : nullptr, &rect), c.result) << c.name;
        EXPECT_EQ(fits, c.fits) << c.name;
        // Back to the editor's own size for the next case.
        Steinberg::ViewRect own{0, 0, 1306, 740};
        // Needed even after a passing case: an earlier request may have changed the view's size,
        // which the fallback cases expect to be 1306 x 740. The answer is set back to true because
        // the refusing case would make this call fail as well.
        fitAnswer = true;
        ASSERT_EQ(frame->resizeView(view, &own), Steinberg::kResultOk);
    }
    // A missing rectangle is refused even with a view at hand; it does not fall back to the view's
    // size as an unusable one does.
    EXPECT_EQ(frame->resizeView(view, nullptr), Steinberg::kResultFalse);
    manager.closeEditor();
    frame->release();
}

// Follows one unit through detaching, a repeated detach, a close request and the real close, then
// runs two units side by side. The manage window's single editor slot must stay independent of the
// detached editors throughout.
TEST_F(EditorInWindows, DetachedEditorsOneWindowPerUnit)
{
    DetachedEditors detachedSet(manager, loop);
    std::vector<std::uint32_t> closeRequests;
    detachedSet.setOnCloseRequest([&](std::uint32_t id) { closeRequests.push_back(id); });
    EXPECT_FALSE(detachedSet.isDetached(kLeft));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(detachedSet.geometry(kLeft, x, y, w, h));

    // The request carries no parent, because the set creates the window and the overlay itself and
    // places the editor in them.
    ASSERT_TRUE(detachedSet.detach(request(kLeft, nullptr), "Vexo HOST vtCrestor 2001"));
    ASSERT_TRUE(detachedSet.isDetached(kLeft));
    const DetachedPluginWindow* window = detachedSet.window(kLeft);
    const PluginOverlayWindow* inWindow = detachedSet.overlay(kLeft);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(window->frame()->GetTitle(), "Vexo HOST vtCrestor 2001");
    EXPECT_EQ(vexo::test::xChildCount(xidOf(inWindow->nativeParent())), 1) << "the editor lies in the overlay";
    EXPECT_EQ(manager.currentEditor(), nullptr) << "the manage window's editor slot is free";
    // vtCrestor's editor is 1306 x 740: the window fits it below the header strip.
    EXPECT_TRUE(pumpBoth([&] { return detachedSet.geometry(kLeft, x, y, w, h) && w == 1306 && h == 740 + 56; }))
        << w << " x " << h;
    // The overlay starts at 52 and is 740 high, so it ends at 792. The client area is 796 high,
    // which leaves 4 below it; 52 and 4 make up the 56 added to the height above.
    EXPECT_EQ(inWindow->window()->GetRect(), wxRect(0, 52, 1306, 740));
    EXPECT_TRUE(inWindow->visible());

    ASSERT_TRUE(detachedSet.detach(request(kLeft, nullptr), "again")) << "already detached";
    EXPECT_EQ(detachedSet.window(kLeft), window) << "the same window";

    // Another unit in the manage window leaves the detached editor running.
    vexo::test::XParent manageParent;
    double width = 0, height = 0;
    ASSERT_TRUE(manager.showEditor(request(kRight, manageParent.handle()), width, height));
    manager.closeEditor();
    // `closeEditor` ends only the editor in the manage window's slot, here the right unit's, so
    // the left unit's child window and view must both survive it.
    EXPECT_EQ(vexo::test::xChildCount(xidOf(inWindow->nativeParent())), 1);
    EXPECT_NE(manager.findFirstProvider(kLeft)->view(), nullptr);

    // Closing from the title bar only asks the owner.
    EXPECT_FALSE(window->frame()->Close());
    EXPECT_EQ(closeRequests, std::vector<std::uint32_t>{kLeft});
    EXPECT_TRUE(detachedSet.isDetached(kLeft));

    // Read before closing, because `inWindow` points to an overlay that does not outlast `close`.
    const unsigned long overlayXid = xidOf(inWindow->nativeParent());
    detachedSet.close(kLeft);
    EXPECT_FALSE(detachedSet.isDetached(kLeft));
    EXPECT_EQ(manager.findFirstProvider(kLeft)->view(), nullptr) << "the unit's editor stopped";
    // Anything not above zero passes, since the overlay's own X window may be gone by the time its
    // children are counted.
    EXPECT_TRUE(pumpBoth([&] { return vexo::test::xChildCount(overlayXid) <= 0; }));
    detachedSet.close(kLeft); // not detached: nothing happens

    ASSERT_TRUE(detachedSet.detach(request(kLeft, nullptr), "left"));
    ASSERT_TRUE(detachedSet.detach(request(kRight, nullptr), "right"));
    EXPECT_NE(manager.findFirstProvider(kRight)->view(), nullptr);
    // Both editors are running at this point, so this shows that the set ends each of them and not
    // just the last one detached.
    detachedSet.closeAll();
    EXPECT_FALSE(detachedSet.isDetached(kLeft));
    EXPECT_FALSE(detachedSet.isDetached(kRight));
    EXPECT_EQ(manager.findFirstProvider(kLeft)->view(), nullptr);
    EXPECT_EQ(manager.findFirstProvider(kRight)->view(), nullptr);
}

// A stored geometry wins over the editor's preferred size. The window keeps 1000 x 600 although
// the editor would ask for 1306 x 740, and the overlay gets what remains under the same strip: 600
// less 56 is 544.
TEST_F(EditorInWindows, DetachedGeometryComesBackFromASession)
{
    DetachedEditors detachedSet(manager, loop);
    ASSERT_TRUE(detachedSet.restore(request(kRight, nullptr), "right", 150, 90, 1000, 600));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(pumpBoth([&] {
        return detachedSet.geometry(kRight, x, y, w, h) && x == 150 && y == 90 && w == 1000 && h == 600;
    })) << x << "," << y << " " << w << " x " << h;
    EXPECT_EQ(detachedSet.overlay(kRight)->window()->GetRect(), wxRect(0, 52, 1000, 600 - 56));
    EXPECT_NE(manager.findFirstProvider(kRight)->view(), nullptr);
}

} // namespace
