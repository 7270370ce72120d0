// vtMeldra's AAX editor in the AAX test host on a private X server: the
// widget proxy is made without a controller and gets it when the host
// opens the view; both effects open the 16-strip window at the product size.
#include "x_input.h"
#include "x_parent.h"

#include <frame_view/app_view.h>

#include <test_support/log_capture.h>
#include <test_support_aax/test_host.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

namespace aax = vexo::test::aax;
using namespace std::chrono_literals;

const std::string kMeldraAaxEditorBundle = VEXO_TEST_MELDRA_AAX_BUNDLE;
const std::string kMeldraMultichannel = std::string(VEXO_TEST_AAX_MAKER_DOMAIN) + ".aax.jox.vtmeldra.multichannel_16";

TEST(MeldraAaxEditor, BothEffectsOpenTheSixteenStripWindowAndCloseIt)
{
    vexo::test::LogCapture log;
    aax::AaxModule module(kMeldraAaxEditorBundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    ASSERT_EQ(module.registerPlugin(), AAX_SUCCESS);
    for (const std::string& effect : {kMeldraMultichannel, kMeldraMultichannel + "M"}) {
        SCOPED_TRACE(effect);
        vexo::test::XParent parent;
        vexo::test::XInput input;
        auto instance = std::make_unique<aax::AaxInstance>(module, aax::InstanceOptions{.effectId = effect});
        ASSERT_TRUE(instance->ready()) << instance->error();
        ASSERT_NE(instance->gui(), nullptr);
        aax::TestViewContainer container(AAX::ViewContainerX11Window, parent.handle());
        ASSERT_EQ(instance->setViewContainer(&container), AAX_SUCCESS);
        const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent.handle()));
        std::shared_ptr<AppView> window = AppView::findOpen(input.firstChild(parentId));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->properties().value<int>("window-type", 0), 14);
        EXPECT_FALSE(window->properties().value<bool>("mono", true)) << "the mono variant shows the full window";
        AAX_Point size;
        ASSERT_EQ(instance->gui()->GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, 1247.0f);
        EXPECT_EQ(size.vert, 684.0f);
        // The controller reached the proxy: the strips show their values.
        ASSERT_TRUE(instance->pumpUIUntil([&] { return window->properties().has("control.15.22"); }, 10s));
        EXPECT_EQ(instance->setViewContainer(nullptr), AAX_SUCCESS);
        window.reset();
        EXPECT_EQ(parent.childCount(), 0u);
    }
}

} // namespace
