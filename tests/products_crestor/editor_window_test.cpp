// The product's editor opened by a host: the real library in the project's
// test host, the view attached to an X11 parent on a private X server at the
// product's standard size, then removed once.
#include "bundle_fixtures.h"
#include "x_parent.h"

#include <test_support/log_capture.h>
#include <test_support_vst3/plug_frame.h>

#include <vst3/iedit_controller.h>
#include <vst3/iplug_view.h>

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
namespace crestor = vexo::test::crestor;

TEST(EditorWindow, OpensInTheParentAtTheStandardSizeAndClosesOnce)
{
    vexo::test::LogCapture log;
    vexo::test::vst3::Vst3Module module(crestor::kVst2Bundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    vexo::test::vst3::PluginInstance instance(module, crestor::processorClass());
    ASSERT_TRUE(instance.ready()) << instance.error();

    vexo::test::XParent parent;
    auto* frame = new vexo::test::vst3::TestPlugFrame;
    IPlugView* view = instance.controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_EQ(view->setFrame(frame), kResultOk);
    ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(parent.childCount(), 1u);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1306);
    EXPECT_EQ(size.getHeight(), 740);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(parent.childCount(), 0u);
    // A second removal finds nothing left to close.
    (void)view->removed();
    EXPECT_EQ(parent.childCount(), 0u);
    view->setFrame(nullptr);
    view->release();
    frame->release();
}

} // namespace
