// The GUI object's host-facing rules without a window: the host's answer
// to a resize decides, the automation shortcut needs the whole chord, the
// window's own Ctrl and Super stay held until released, and a nested
// attach is refused.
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
    // The parameters object is passed but the first argument is null, and that is enough for
    // Initialize to fail. The effect is then asked for a resize in this state.
    ASSERT_EQ(effect.Initialize(nullptr, instance->parameters()), AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE(effect.requestResizeFromHost(800.0f, 600.0f)) << "no container, no resize";

    // Declared before the effect that uses it, so it is destroyed after that effect.
    aax::TestViewContainer container(AAX::ViewContainerX11Window, nullptr);
    JOX::SlintGUIEffect withHost(0, nullptr);
    struct Step {
        const char* name;
        AAX::Result answer;
        float width, height;
        bool applied;
        float keptWidth, keptHeight;
    };
    // Each step starts from the size the previous one left behind. The refused 1000 x 700 must
    // keep the 800 x 600 of the first step, and the third step shows that a refusal does not block
    // later requests.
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
        // The request must reach the host even in the refused case, because the host's answer is
        // what decides.
        EXPECT_EQ(container.sizeRequests.back().horz, step.width);
        EXPECT_EQ(container.sizeRequests.back().vert, step.height);
        // GetViewSize reports the size the effect keeps, which may differ from the one last asked
        // for.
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
    // Each row lacks exactly one condition: the begin, Super, Ctrl, or the parameters object. The
    // last row has the full chord on a begin and still fails, because this effect was never
    // initialized with parameters.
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
    // The return value alone would not show a shortcut that was sent to the host and then reported
    // as not handled, so the container's record is checked too.
    EXPECT_TRUE(container.mouseDowns.empty());
    (void)effect.SetViewContainer(nullptr);
}

TEST_F(AaxGuiEffect, TheWindowsCtrlAndSuperKeysAreHeldUntilReleasedOrTheViewGoes)
{
    aax::TestViewContainer container(AAX::ViewContainerWindowsHandle, nullptr);
    JOX::SlintGUIEffect effect(0, nullptr);
    (void)effect.SetViewContainer(&container);
    // The key text is a single character with code 0x11, built by count and character.
    const std::string ctrl(1, '\x11');
    struct Step {
        const char* name;
        std::string text;
        bool pressed;
        bool ctrlHeld, superHeld;
    };
    // The keys held carry over from row to row, so the order matters. The doubled Ctrl text
    // arrives as a release while Ctrl is held and must not release it, which shows that the whole
    // text is compared and not just its first character. The last two rows leave both keys held
    // for the check after the loop.
    const Step steps[] = {
        {"Ctrl down", ctrl, true, true, false},
        {"Super down", "", true, true, true},
        {"another key: ignored", "a", true, true, true},
        {"two Ctrl codes are no Ctrl", ctrl + ctrl, false, true, true},
        {"Ctrl up", ctrl, false, false, true},
        {"Super up", "", false, false, false},
        {"Ctrl and Super down again", ctrl, true, true, false},
        {"Super down again", "", true, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        effect.onKeyEvent(step.text, step.pressed);
        EXPECT_EQ(effect.ctrlHeld(), step.ctrlHeld);
        EXPECT_EQ(effect.superHeld(), step.superHeld);
    }
    // The view removed: nothing stays held for the next one.
    (void)effect.SetViewContainer(nullptr);
    // Both keys were held a moment ago and no release was sent, so only the removal of the
    // container can have cleared them.
    EXPECT_FALSE(effect.ctrlHeld());
    EXPECT_FALSE(effect.superHeld());
}

TEST_F(AaxGuiEffect, AltComesFromTheContainer)
{
    JOX::SlintGUIEffect effect(0, nullptr);
    EXPECT_FALSE(effect.isAltKeyDown()) << "no container";
    // Declared after the effect and therefore destroyed before it. Detaching at the end keeps the
    // effect from holding a pointer to a container that no longer exists.
    aax::TestViewContainer container(AAX::ViewContainerWindowsHandle, nullptr);
    (void)effect.SetViewContainer(&container);
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        bool alt;
    };
    // Alt is picked out of the modifier bits: other keys without it do not count, and other keys
    // beside it do not hide it.
    const Case cases[] = {{"none", 0, false},
                          {"Alt", AAX::ModifierAlt, true},
                          {"Ctrl+Super", AAX::ModifierCtrl | AAX::ModifierSuper, false},
                          {"all three", AAX::ModifierCtrl | AAX::ModifierAlt | AAX::ModifierSuper, true}};
    for (const Case& c : cases) {
        // Changed without sending any key event, so the effect has to ask the container on each
        // call and cannot keep an earlier answer.
        container.modifiers = c.modifiers;
        EXPECT_EQ(effect.isAltKeyDown(), c.alt) << c.name;
    }
    (void)effect.SetViewContainer(nullptr);
}

TEST_F(AaxGuiEffect, AnAttachWhileOneRunsIsSkippedAndChangesNothing)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    JOX::IPluginController* controller = parametersOf(*instance).getPluginController();
    ASSERT_NE(controller, nullptr);
    JOX::SlintGUIEffect effect(0, nullptr);
    struct Case {
        const char* name;
        bool running;
        JOX::IPluginController* boundAfter;
    };
    // The same call is made in both cases and only the flag differs. A skipped attach is
    // recognised by the controller staying null.
    const Case cases[] = {{"an attach running: skipped", true, nullptr},
                          {"none running: the controller is bound", false, controller}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No window: the attach binds the controller and opens nothing.
        JOX::AAXSlintEditor editor(effect, true);
        // Set by hand to imitate an outer attach that has not returned yet. The editor is new in
        // each pass, so no binding is left over from the case before.
        editor.setAttachInProgress(c.running);
        editor.attached(nullptr, controller);
        EXPECT_EQ(editor.getController(), c.boundAfter);
        EXPECT_FALSE(editor.isAttached());
        // A skipped attach must leave the flag set. If it cleared it, a third attach could start
        // while the outer one is still running. An attach that did run leaves the flag clear
        // again.
        EXPECT_EQ(editor.isAttachInProgress(), c.running) << "the running attach still owns the flag";
    }
}

} // namespace
