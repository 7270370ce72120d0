// Without a JOX event loop the layer's descriptors are watched on GLib's
// default main context, the one wxGTK runs.
#include "adapter_root.h"
#include "x_host_window.h"

#include <frame_view/app_view.h>
#include <frame_view/window_adapter.h>

#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>

#include <chrono>
#include <functional>

namespace {

bool iterateGlibUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

TEST(GlibLoop, TheProcessAndTheParentAreWatchedOnGlibsMainContext)
{
    WindowAdapterFactory::setEventLoop(nullptr);
    AppView::initializeSlint();
    {
        vexo::test::XHostWindow host(40, 40, 500, 400);
        WindowAdapterFactory::recordWindowAdapter(host.panel(), 300, 200, 1.0f, nullptr);
        MyWindowAdapter* adapter = WindowAdapterFactory::get();
        auto root = vexo::test::AdapterRoot::create();
        ASSERT_TRUE(root->bridged());
        root->window().show();
        EXPECT_TRUE(iterateGlibUntil([&] { return adapter->nativeWindow() != 0; }))
            << "the adapter never saw the window appear";
        const int killed = root->bridgePid();
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        // Its end is read there, and a new process started in its place.
        EXPECT_TRUE(iterateGlibUntil([&] { return root->bridged() && root->bridgePid() != killed; }))
            << "the process's end was never read";
        slint::ComponentBase::hide_all_windows();
    }
    AppView::unregisterSlintPlatform();
}

} // namespace
