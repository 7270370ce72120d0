// The product's editor window on a private X server: opened by a host from
// the real library at the product's size, and its two grouped controls (the
// master fader and the output link) driven through the window's input as
// the user's gestures arrive.
#include "meldra_proxy_fixtures.h"
#include "x_input.h"
#include "x_parent.h"

#include <products_meldra/meldra_classes.h>
#include <products_meldra/rmeldra_widget_proxy.h>

#include <frame_view/app_view.h>

#include <test_support/log_capture.h>
#include <test_support_vst3/plug_frame.h>
#include <test_support_vst3/test_host.h>

#include <vst3/iedit_controller.h>
#include <vst3/iplug_view.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

// Tests the editor at two levels. The first test loads the real library, attaches its view to an X
// parent and finds the window behind it. The others skip the library: a fixture joins a bare
// window to a widget proxy over a recording controller. There a gesture enters through the
// window's property store, and the test reads the result from the controller's plain values and
// its list of calls. The panel test goes the other way, from proxy to window. This helper supplies
// the processor's class id as 16 raw bytes for the module's instance.
std::vector<int8> meldraClass()
{
    FUID id;
    (void)id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<int8>(id.data(), id.data() + 16);
}

TEST(MeldraEditorWindow, OpensInTheParentAtTheProductSizeAndClosesOnce)
{
    vexo::test::LogCapture log;
    vexo::test::vst3::Vst3Module module(VEXO_TEST_MELDRA_VST2_BUNDLE);
    ASSERT_TRUE(module.loaded()) << module.error();
    vexo::test::vst3::PluginInstance instance(module, meldraClass());
    ASSERT_TRUE(instance.ready()) << instance.error();

    vexo::test::XParent parent;
    vexo::test::XInput input;
    // Made with new and given up through release() at the end, since it is reference counted.
    auto* frame = new vexo::test::vst3::TestPlugFrame;
    IPlugView* view = instance.controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(frame), kResultOk);
    ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(parent.childCount(), 1u);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1247);
    EXPECT_EQ(size.getHeight(), 684);
    // The handle carries the X window id in a pointer, so it is cast back to a number to look up
    // the parent's child.
    const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent.handle()));
    const std::shared_ptr<AppView> window = AppView::findOpen(input.firstChild(parentId));
    ASSERT_NE(window, nullptr);
    // The same type number the fixture below passes when it opens its window directly.
    EXPECT_EQ(window->properties().value<int>("window-type", 0), 14);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(parent.geometry(window->windowId(), w, h));
    EXPECT_EQ(w, 1247u);
    EXPECT_EQ(h, 684u);

    EXPECT_EQ(view->removed(), kResultOk);
    // The second removed() may return anything; what counts is that the parent still has no child
    // afterwards.
    EXPECT_EQ(parent.childCount(), 0u);
    (void)view->removed();
    EXPECT_EQ(parent.childCount(), 0u);
    // The view lets go of the frame before either is released, so it holds no pointer to a freed
    // frame.
    view->setFrame(nullptr);
    view->release();
    frame->release();
}

/// The product's window open in a parent, its controls and meters wired to
/// a widget proxy over a recording controller with the product's table.
class MeldraWindowGestures : public testing::Test {
protected:
    // The window must exist before the proxy is wired to it. Clearing the calls afterwards leaves
    // the tests only what they cause themselves.
    void SetUp() override
    {
        ASSERT_TRUE(window->initializeAppWindow(parent.handle(), 14, false, 1247, 684, 1.0f));
        proxy->initializeGUIControl(window, window);
        controller->calls.clear();
    }
    // The reverse of the setup: the proxy lets go of the window before the window is destroyed.
    void TearDown() override
    {
        proxy->releaseGUIControl();
        window->destroyWindow();
    }
    /// A gesture as the window reports it: grab, move by `steps`, release.
    void gesture(std::uint32_t control, float steps)
    {
        // A failed assertion here ends only this helper; the calling test carries on.
        ASSERT_TRUE(std::get<bool>(store().invoke("control-edit", {0, int(control), true})));
        store().invoke("control-changed", {0, int(control), steps});
        ASSERT_TRUE(std::get<bool>(store().invoke("control-edit", {0, int(control), false})));
    }
    double plain(std::uint32_t id) { return controller->getParamPlain(id); }
    slint::PropertyStore& store() { return window->properties(); }

    vexo::test::LogCapture log;
    vexo::test::XParent parent;
    // Declared before the proxy, which takes a raw pointer to it: members are destroyed in reverse
    // order, so the controller outlives the fixture's hold on the proxy.
    std::unique_ptr<vexo::test::FakeController> controller = vexo::test::meldra::meldraController();
    std::shared_ptr<JOX::RMeldraWidgetProxy> proxy = std::make_shared<JOX::RMeldraWidgetProxy>(controller.get());
    std::shared_ptr<AppView> window = AppView::create();
};

TEST_F(MeldraWindowGestures, TheMasterFaderLeavesChannelsAtTheBottomOut)
{
    // -50 is the bottom of Level, whose id is the channel index times 2000 plus 9.
    for (std::uint32_t c = 0; c < 16; ++c)
        controller->setPlain(c * 2000 + 9, -50);
    gesture(JOX::RMeldraWidgetProxy::MasterFader, 3);
    for (std::uint32_t c = 0; c < 16; ++c)
        EXPECT_EQ(plain(c * 2000 + 9), -50) << c;
    // rfind at position 0 tests for a prefix: no recorded call may start with "normalized", even
    // one that writes the old value again.
    for (const std::string& call : controller->calls)
        EXPECT_NE(call.rfind("normalized", 0), 0u) << call;

    // A channel above the bottom joins the next gesture alone.
    controller->setPlain(3 * 2000 + 9, -10);
    // Two steps take the fourth channel (index 3, id 6009) from -10 to -8, so a step is 1 here.
    gesture(JOX::RMeldraWidgetProxy::MasterFader, 2);
    EXPECT_NEAR(plain(3 * 2000 + 9), -8, 1e-9);
    EXPECT_EQ(plain(4 * 2000 + 9), -50);
    EXPECT_TRUE(controller->called("beginEdit 6009"));
    EXPECT_TRUE(controller->called("endEdit 6009"));
    EXPECT_FALSE(controller->called("beginEdit 8009"));
}

TEST_F(MeldraWindowGestures, InUnitModeTheMasterFaderStepsEveryVolumeTrimWithinItsRange)
{
    // With 129 set to 1 the fader moves offset 14 of each channel instead of offset 9.
    controller->setPlain(129, 1);
    for (std::uint32_t c = 0; c < 16; ++c)
        controller->setPlain(c * 2000 + 14, c == 5 ? 4.8 : 0.0);
    // A step is 0.2 here: three take 0.0 to 0.6, while index 5 would go from 4.8 to 5.4 and stops
    // at 5.0.
    gesture(JOX::RMeldraWidgetProxy::MasterFader, 3);
    for (std::uint32_t c = 0; c < 16; ++c)
        EXPECT_NEAR(plain(c * 2000 + 14), c == 5 ? 5.0 : 0.6, 1e-9) << c;
    // Up to the top: the fader stops once no member is below it.
    gesture(JOX::RMeldraWidgetProxy::MasterFader, 100);
    for (std::uint32_t c = 0; c < 16; ++c)
        EXPECT_NEAR(plain(c * 2000 + 14), 5.0, 1e-9) << c;
    // Far more than the 75 steps from 5.0 down to -10.0, so every channel must stop at the lower
    // limit.
    gesture(JOX::RMeldraWidgetProxy::MasterFader, -1000);
    for (std::uint32_t c = 0; c < 16; ++c)
        EXPECT_NEAR(plain(c * 2000 + 14), -10.0, 1e-9) << c;
}

TEST_F(MeldraWindowGestures, TheOutputLinkMovesIronOutputAndPadTogether)
{
    controller->setPlain(3, 14.5);
    controller->setPlain(4, 3);
    controller->setPlain(5, 0);
    // Parameter 5 is still 0, so the gesture is accepted but changes neither value.
    gesture(JOX::RMeldraWidgetProxy::OutputLink, 2);
    EXPECT_EQ(plain(3), 14.5) << "Iron off: nothing moves";
    EXPECT_EQ(plain(4), 3);

    controller->setPlain(5, 1);
    controller->calls.clear();
    // Two steps are asked for but one is taken: the first brings parameter 3 to its top, and
    // parameter 4 stops with it at 4 instead of going on to 5.
    gesture(JOX::RMeldraWidgetProxy::OutputLink, 2);
    EXPECT_EQ(plain(3), 15) << "one step to 15.5, written as the top of the range";
    EXPECT_EQ(plain(4), 4);
    EXPECT_TRUE(controller->called("beginEdit 4"));
    EXPECT_TRUE(controller->called("beginEdit 3"));

    // Counts down from the written 15, not from 15.5: three whole steps give 12, and 4 becomes 1.
    gesture(JOX::RMeldraWidgetProxy::OutputLink, -3);
    EXPECT_EQ(plain(3), 12);
    EXPECT_EQ(plain(4), 1);
}

TEST_F(MeldraWindowGestures, ThePanelDrawsSixteenStripsAndTheMasterSection)
{
    proxy->updateGUIParameter(15 * 2000 + 9, 0.5);
    // Index 17 lies past the sixteen strips (0 to 15); this value lights the clip indicator
    // checked below.
    proxy->updateGUIParameter(17 * 2000 + 51, 1.0);
    window->refreshGUI(true);
    std::size_t strips = 0;
    bool clip = false;
    for (const PanelItemInfo& item : window->drawnItems()) {
        if (item.name == "Level")
            ++strips;
        // Being listed is not enough: the item's present flag tells whether it is shown.
        if (item.name == "CLIP R")
            clip = item.present;
    }
    EXPECT_EQ(strips, 16u);
    EXPECT_TRUE(clip) << "the lit clip indicator is drawn";
    // The value given to the last strip's Level arrives in the store under that strip's index, 15.
    EXPECT_FLOAT_EQ(store().value<float>("control.15.22", -1), 0.5f);
}

} // namespace
