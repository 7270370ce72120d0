// Editors of hosted vtCrestor plug-ins in an X11 parent on a private X
// server: one editor at a time, its size, scale and refresh hooks, closing.
#include "hosted_units.h"
#include "x_parent.h"

#include <cmath>

#include <host/plugin_provider.h>

namespace {

using namespace vexo::test::host;
using Request = JOX::IPluginManagerBase::EditorRequest;

// Adds the providers for the simulated units and an X parent window to the base fixture, so that
// tests can open editors at once.
class HostedEditors : public HostedUnits {
protected:
    void SetUp() override
    {
        HostedUnits::SetUp();
        // A fatal failure in the base SetUp only ends that function; syncing devices without a
        // runtime must be avoided here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    }
    void TearDown() override
    {
        // The editor is closed before the base fixture shuts the manager down and releases the
        // loop that the editor was given as its frame.
        manager.closeEditor();
        HostedUnits::TearDown();
    }
    Request request(std::uint32_t unit)
    {
        Request r;
        r.id = unit;
        r.hwType = kCrestorType;
        r.vendorId = 1;
        // The slot follows from the id: 2001 gives 0 and 2002 gives 1. Only kLeft and kRight are
        // valid here; the chassis id would wrap to a meaningless slot.
        r.slot = static_cast<std::uint8_t>(unit - kLeft);
        r.hwVersion = 1;
        r.parent = parent.handle();
        r.frame = loop;
        return r;
    }
    vexo::test::XParent parent;
};

TEST_F(HostedEditors, OneEditorAtATimeAtItsSize)
{
    // No real size is negative, so -1 shows whether a refused call wrote to the outputs.
    double width = -1, height = -1;
    Request none = request(kLeft);
    none.parent = nullptr;
    EXPECT_FALSE(manager.showEditor(none, width, height));
    EXPECT_EQ(width, -1) << "no parent: the outputs are not touched";

    ASSERT_TRUE(manager.showEditor(request(kLeft), width, height));
    EXPECT_EQ(width, 1306);
    EXPECT_EQ(height, 740);
    EXPECT_EQ(parent.childCount(), 1u);
    auto* left = manager.findFirstProvider(kLeft);
    EXPECT_EQ(manager.currentEditor(), left);
    Steinberg::IPlugView* shown = left->view();
    ASSERT_NE(shown, nullptr);

    // Asking again for the same unit must keep the same view object and still fill in the size.
    ASSERT_TRUE(manager.showEditor(request(kLeft), width, height));
    EXPECT_EQ(left->view(), shown) << "already shown: left as it is";
    EXPECT_EQ(width, 1306);

    ASSERT_TRUE(manager.showEditor(request(kRight), width, height));
    EXPECT_EQ(left->view(), nullptr) << "the previous editor stopped";
    EXPECT_EQ(manager.currentEditor(), manager.findFirstProvider(kRight));
    // One child, not two: the left editor's window left the parent when the right one came.
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_TRUE(manager.getEditorSize(width, height));

    manager.closeEditor();
    EXPECT_EQ(manager.currentEditor(), nullptr);
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_FALSE(manager.getEditorSize(width, height));
}

TEST_F(HostedEditors, ScaleAndRefreshReachTheShownView)
{
    std::vector<std::pair<Steinberg::IPlugView*, float>> scales;
    std::vector<Steinberg::IPlugView*> refreshes;
    manager.setEditorHooks([&](Steinberg::IPlugView* view, float scale) { scales.emplace_back(view, scale); },
                           [&](Steinberg::IPlugView* view) { refreshes.push_back(view); });
    // Set with no editor open, the scale is kept but no hook runs.
    manager.setEditorScale(2.0f);
    EXPECT_TRUE(scales.empty()) << "no editor shown";
    EXPECT_EQ(manager.editorScale(), 2.0f);

    double width = 0, height = 0;
    ASSERT_TRUE(manager.showEditor(request(kLeft), width, height));
    Steinberg::IPlugView* view = manager.currentEditor()->view();
    // Zero, negative and NaN scales all fall back to 1. The three hook calls counted below are one
    // for each bad value: the hook runs even when the scale was already 1, and showing the editor
    // did not call it.
    for (const float bad : {0.0f, -2.0f, std::nanf("")}) {
        manager.setEditorScale(bad);
        EXPECT_EQ(manager.editorScale(), 1.0f) << bad;
    }
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_EQ(scales.back(), (std::pair<Steinberg::IPlugView*, float>{view, 1.0f}));
    manager.refreshEditor();
    EXPECT_EQ(refreshes, std::vector<Steinberg::IPlugView*>{view});
    // Whether this editor can be resized is left open; the test only asks that both answers agree.
    EXPECT_EQ(manager.resizeEditor(800, 500), manager.editorCanResize());
}

TEST_F(HostedEditors, RemovingTheShownUnitClosesItsEditor)
{
    double width = 0, height = 0;
    ASSERT_TRUE(manager.showEditor(request(kLeft), width, height));
    // Destroying the provider has to take the shown editor with it, or the manager would keep a
    // current editor that no longer exists.
    manager.destroyProvider(kLeft);
    EXPECT_EQ(manager.currentEditor(), nullptr);
    EXPECT_EQ(parent.childCount(), 0u);
    ASSERT_TRUE(manager.showEditor(request(kLeft), width, height)) << "made again for the unit";
    EXPECT_TRUE(manager.hasDevice(kLeft));
    EXPECT_EQ(parent.childCount(), 1u);
    // Unlike destroying, this removes the window but leaves the provider in place as the current
    // editor.
    manager.stopDeviceEditors(kLeft);
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_EQ(manager.currentEditor(), manager.findFirstProvider(kLeft)) << "stopping keeps the current editor";
}

} // namespace
