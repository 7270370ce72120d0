// The product's editor initialiser: one view, window and widget proxy per
// opening, over a controller that is also the controller core.
#include "controller_fixtures.h"

#include <products_meldra/slint_initializer.h>

#include <plugin_editor_vst3/slint_gui_editor.h>

#include <test_support/log_capture.h>
#include <test_support_vst3/host_objects.h>

#include <vst3/iplug_view.h>
#include <vst3/kit/edit_controller.h>

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;

class MeldraEditorInitializer : public testing::Test {
protected:
    void SetUp() override { vexo::test::registerControllerBeans(); }
    // The registry is shared by the process, so it is emptied here to keep one test's beans out of
    // the next.
    void TearDown() override { JOX::AppContext::get().clear(); }

    vexo::test::LogCapture log;
};

TEST_F(MeldraEditorInitializer, AControllerWithoutTheCoreGetsNoView)
{
    // A new SDK object starts with one reference, which this test owns; a refused view must leave
    // it in place for the release below.
    auto* plain = new Vst::EditController;
    EXPECT_EQ(JOX::SlintInitializer::getVSTGUI(5, plain), nullptr);
    EXPECT_TRUE(log.has(1, "Can't get JOX GUI Controller! Window won't be created!"));
    plain->release();
}

TEST_F(MeldraEditorInitializer, EachOpeningGetsItsOwnViewAndOnlyTheMonoTypeIsMono)
{
    auto* host = new vexo::test::vst3::TestHostApplication;
    // Type 0 is the one expected to be mono; 5 is the contrast case.
    for (const int type : {0, 5}) {
        auto* controller = new vexo::test::TestController(type);
        ASSERT_EQ(controller->initialize(static_cast<Vst::IHostApplication*>(host)), kResultOk);
        IPlugView* first = JOX::SlintInitializer::getVSTGUI(type, controller);
        IPlugView* second = JOX::SlintInitializer::getVSTGUI(type, controller);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        auto* firstEditor = dynamic_cast<JOX::SlintGUIEditor*>(first);
        ASSERT_NE(firstEditor, nullptr);
        EXPECT_EQ(firstEditor->isMono(), type == 0);
        // release returns the count left, so 0 shows that the test held the sole reference to each
        // view. Both views go before the controller they were made over is terminated.
        EXPECT_EQ(first->release(), 0u);
        EXPECT_EQ(second->release(), 0u);
        controller->terminate();
        controller->release();
    }
    host->release();
}

} // namespace
