// The GUI object's host-facing rules without a window: the host's answer
// to a resize decides, and the automation shortcut needs the whole chord.
#include "adapter_fixture.h"

#include <plugin_aax/gui_effect.h>

#include <gtest/gtest.h>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;

class AaxGuiEffect : public AdapterTest {};

TEST_F(AaxGuiEffect, AResizeTheHostRefusesChangesNothing)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    JOX::SlintGUIEffect effect(0, nullptr);
    ASSERT_EQ(effect.Initialize(nullptr, instance->parameters()), AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE(effect.requestResizeFromHost(800.0f, 600.0f)) << "no container, no resize";

    aax::TestViewContainer container(AAX::ViewContainerX11Window, nullptr);
    JOX::SlintGUIEffect withHost(0, nullptr);
    struct Step {
        const char* name;
        AAX::Result answer;
        float width, height;
        bool applied;
        float keptWidth, keptHeight;
    };
    const Step steps[] = {
        {"accepted", AAX_SUCCESS, 800.0f, 600.0f, true, 800.0f, 600.0f},
        {"refused", AAX_ERROR_INVALID_ARGUMENT, 1000.0f, 700.0f, false, 800.0f, 600.0f},
        {"accepted again", AAX_SUCCESS, 640.0f, 480.0f, true, 640.0f, 480.0f},
    };
    (void)withHost.SetViewContainer(&container);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        container.sizeAnswer = step.answer;
        EXPECT_EQ(withHost.requestResizeFromHost(step.width, step.height), step.applied);
        ASSERT_FALSE(container.sizeRequests.empty());
        EXPECT_EQ(container.sizeRequests.back().horz, step.width);
        EXPECT_EQ(container.sizeRequests.back().vert, step.height);
        AAX_Point size;
        ASSERT_EQ(withHost.GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, step.keptWidth);
        EXPECT_EQ(size.vert, step.keptHeight);
    }
    (void)withHost.SetViewContainer(nullptr);
}

TEST_F(AaxGuiEffect, OnlyTheWholeChordOnABeginGoesToTheHost)
{
    aax::TestViewContainer container(AAX::ViewContainerX11Window, nullptr);
    JOX::SlintGUIEffect effect(0, nullptr);
    (void)effect.SetViewContainer(&container);
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        bool begin;
    };
    const Case cases[] = {
        {"an end", AAX::ModifierCtrl | AAX::ModifierAlt | AAX::ModifierSuper, false},
        {"Ctrl+Alt", AAX::ModifierCtrl | AAX::ModifierAlt, true},
        {"Alt+Super", AAX::ModifierAlt | AAX::ModifierSuper, true},
        {"the chord but no parameters object to name the parameter",
         AAX::ModifierCtrl | AAX::ModifierAlt | AAX::ModifierSuper, true},
    };
    for (const Case& c : cases) {
        container.modifiers = c.modifiers;
        EXPECT_FALSE(effect.onHostParamEdit(Rows::Steps121, c.begin)) << c.name;
    }
    EXPECT_TRUE(container.mouseDowns.empty());
    (void)effect.SetViewContainer(nullptr);
}

} // namespace
