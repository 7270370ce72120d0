// vtCrestor's AAX editor in the AAX test host: the window opens in the
// host's X11 container at the product's standard size, leaves with the
// container, opens again in the next one and in the same one given again,
// and hands a control click held with Ctrl+Alt+Super to the host, Ctrl and
// Super also when only the editor's window saw them.
#include "aax_fixtures.h"
#include "x_input.h"
#include "x_parent.h"

#include <frame_view/app_view.h>

#include <test_support/log_capture.h>
#include <test_support/run_program.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

namespace aax = vexo::test::aax;
namespace crestor = vexo::test::crestor;
using namespace std::chrono_literals;

// Tests call open() first, which fills `window`; item() and click() read through that pointer and
// so need an editor that is open.
class CrestorAaxEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading, registering and creating are asserted in turn, since the instance is built from
        // the module and each step needs the one before. A fatal failure in SetUp skips the test
        // body.
        module = std::make_unique<aax::AaxModule>(crestor::kAaxBundle);
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
        instance = std::make_unique<aax::AaxInstance>(*module, aax::InstanceOptions{.effectId = crestor::kAaxMonoEffect});
        ASSERT_TRUE(instance->ready()) << instance->error();
        ASSERT_NE(instance->gui(), nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so there may be no
        // instance yet.
        if (instance)
            (void)instance->setViewContainer(nullptr);
        window.reset();
        // The instance was built on the module, so it goes first and the module last.
        instance.reset();
        module.reset();
    }
    /// Opens the editor in `container` and finds its window.
    void open(aax::TestViewContainer& container)
    {
        ASSERT_EQ(instance->setViewContainer(&container), AAX_SUCCESS);
        // The parent hands out its X11 window id as a pointer-sized handle; the two casts turn it
        // back into the number that firstChild() takes.
        const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent.handle()));
        window = AppView::findOpen(input.firstChild(parentId));
        ASSERT_NE(window, nullptr) << "the editor's window is the container's child";
        // A window that exists may not have drawn yet, and item() would then find nothing. The
        // pump runs until the first items are there, or fails after 10 seconds.
        ASSERT_TRUE(instance->pumpUIUntil([&] { return !window->drawnItems().empty(); }, 10s));
        // A control takes input once it shows its value, which comes on the
        // editor's first refresh ticks (on a loaded machine well after the
        // panel is drawn).
        ASSERT_TRUE(instance->pumpUIUntil(
            [&] {
                // Headers and meters are left out of the wait; one other item that is not yet
                // present keeps the pump going.
                for (const PanelItemInfo& i : window->drawnItems())
                    if (i.kind != "header" && i.kind != "meter" && !i.present)
                        return false;
                return true;
            },
            10s));
    }
    /// Clicks the middle of `name` (a short press, no modifier in the
    /// event) and waits until the host or the editor took it.
    void click(const std::string& name, aax::TestViewContainer& container, unsigned long& time)
    {
        const PanelItemInfo knob = item(name);
        const unsigned long w = window->windowId();
        // `time` is the caller's running event clock. Starting from 1000, the first click presses
        // at 2000 and releases at 2050, the next presses at 3050, so event times keep rising and
        // clicks stay well apart.
        input.press(w, knob.x + knob.width / 2, knob.y + knob.height / 2, 1, time += 1000);
        input.release(w, knob.x + knob.width / 2, knob.y + knob.height / 2, 1, time += 50);
        // Either outcome ends the wait, and the caller then checks which one it was. Clear the
        // container's mouse downs and the recorded automation beforehand, or a leftover from an
        // earlier click ends the wait at once.
        ASSERT_TRUE(instance->pumpUIUntil([&] { return !container.mouseDowns.empty() || touched(name); }, 10s));
    }
    bool touched(const std::string& id)
    {
        // Looks through all the automation recorded so far, so an old Touch counts until
        // clearAutomation() is called.
        for (const auto& event : instance->automation())
            if (event.id == id && event.kind == aax::AutomationEvent::Touch)
                return true;
        return false;
    }
    PanelItemInfo item(const std::string& name)
    {
        for (const PanelItemInfo& i : window->drawnItems())
            if (i.name == name)
                return i;
        // A fatal assertion needs a function returning void, so a missing item is recorded as a
        // failure and the test goes on with a default item.
        ADD_FAILURE() << "no item " << name;
        return {};
    }

    vexo::test::LogCapture log;
    vexo::test::XParent parent;
    vexo::test::XInput input;
    std::unique_ptr<aax::AaxModule> module;
    std::unique_ptr<aax::AaxInstance> instance;
    // A share in the editor's view, which keeps the object alive for as long as the test holds it,
    // even when the editor's window has closed.
    std::shared_ptr<AppView> window;
};

TEST_F(CrestorAaxEditor, OpensAtTheStandardSizeAndOpensAgainInTheNextContainer)
{
    aax::TestViewContainer first(AAX::ViewContainerX11Window, parent.handle());
    // An ASSERT inside open() only returns from open() itself; this wrapper makes the test stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(open(first));
    EXPECT_EQ(parent.childCount(), 1u);
    AAX_Point size;
    ASSERT_EQ(instance->gui()->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 1306.0f);
    EXPECT_EQ(size.vert, 740.0f);

    ASSERT_EQ(instance->setViewContainer(nullptr), AAX_SUCCESS);
    window.reset();
    EXPECT_EQ(parent.childCount(), 0u);

    aax::TestViewContainer second(AAX::ViewContainerX11Window, parent.handle());
    ASSERT_NO_FATAL_FAILURE(open(second));
    EXPECT_EQ(parent.childCount(), 1u) << "a removed view opens again";

    // A container of another kind shows nothing.
    ASSERT_EQ(instance->setViewContainer(nullptr), AAX_SUCCESS);
    window.reset();
    // The handle is the same valid X11 parent and only the declared kind differs, so the kind
    // alone must keep the editor from opening. The call still reports success.
    aax::TestViewContainer foreign(AAX::ViewContainerWindowsHandle, parent.handle());
    ASSERT_EQ(instance->setViewContainer(&foreign), AAX_SUCCESS);
    EXPECT_EQ(parent.childCount(), 0u);
}

TEST_F(CrestorAaxEditor, AClickHeldWithCtrlAltSuperGoesToTheHostAndAnyOtherToTheEditor)
{
    aax::TestViewContainer container(AAX::ViewContainerX11Window, parent.handle());
    ASSERT_NO_FATAL_FAILURE(open(container));
    const std::string trim = "Input Trim";
    const PanelItemInfo knob = item(trim);
    const unsigned long w = window->windowId();
    const int x = knob.x + knob.width / 2;
    const int y = knob.y + knob.height / 2;
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        bool toHost;
    };
    const Case cases[] = {
        {"Ctrl+Alt: the editor's", AAX::ModifierCtrl | AAX::ModifierAlt, false},
        {"Ctrl+Alt+Super: the host's", AAX::ModifierCtrl | AAX::ModifierAlt | AAX::ModifierSuper, true},
    };
    unsigned long time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The modifiers are set on the container and not in the X event, so the decision has to
        // come from what the container reports.
        container.modifiers = c.modifiers;
        container.mouseDowns.clear();
        instance->clearAutomation();
        input.press(w, x, y, 1, time += 1000);
        input.release(w, x, y, 1, time += 50);
        // Captures by reference and reads the automation afresh on each call, so the same lambda
        // serves both the wait and the checks after it.
        const auto touched = [&] {
            for (const auto& event : instance->automation())
                if (event.id == trim && event.kind == aax::AutomationEvent::Touch)
                    return true;
            return false;
        };
        ASSERT_TRUE(instance->pumpUIUntil([&] { return !container.mouseDowns.empty() || touched(); }, 10s));
        if (c.toHost) {
            // Asserted rather than expected, because the next lines read element 0.
            ASSERT_EQ(container.mouseDowns.size(), 1u);
            EXPECT_EQ(container.mouseDowns[0].first, trim);
            // The host must get the full set of modifiers the container reported, along with the
            // parameter's id.
            EXPECT_EQ(container.mouseDowns[0].second, c.modifiers);
            EXPECT_FALSE(touched()) << "the editor took no gesture";
        } else {
            EXPECT_TRUE(container.mouseDowns.empty());
            EXPECT_TRUE(touched());
        }
    }
}

TEST_F(CrestorAaxEditor, AContainerGivenAgainWithoutRemovalReopensTheSameEditorBoundToTheController)
{
    aax::TestViewContainer container(AAX::ViewContainerX11Window, parent.handle());
    ASSERT_NO_FATAL_FAILURE(open(container));
    // Holding the first view keeps its object alive to the end of the test, so no later view can
    // be given the same address and the pointer comparisons below mean what they say.
    const std::shared_ptr<AppView> first = window;
    const std::string trim = "Input Trim";
    unsigned long time = 1000;
    // The second round starts from an editor that has already been re-attached. Each round
    // attaches twice, once directly and once inside open(), with no removal in between.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("re-attach " + std::to_string(round));
        // The host creates the view again in the container it already holds.
        ASSERT_EQ(instance->setViewContainer(&container), AAX_SUCCESS);
        EXPECT_EQ(parent.childCount(), 1u) << "the old window went, one new one came";
        ASSERT_NO_FATAL_FAILURE(open(container));
        EXPECT_EQ(window, first) << "the same editor and window object, reopened";
        AAX_Point size;
        ASSERT_EQ(instance->gui()->GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, 1306.0f);
        EXPECT_EQ(size.vert, 740.0f);

        // The reopened editor is bound: a click edits through the host.
        container.mouseDowns.clear();
        // Without this, the Touch from round 1 would satisfy both the wait and the check in round
        // 2.
        instance->clearAutomation();
        ASSERT_NO_FATAL_FAILURE(click(trim, container, time));
        EXPECT_TRUE(touched(trim));
        EXPECT_TRUE(container.mouseDowns.empty());
    }
    // A removal after re-attaches is the full one: the next container gets
    // a new editor.
    ASSERT_EQ(instance->setViewContainer(nullptr), AAX_SUCCESS);
    // `first` and `window` still hold the old view here, so a count of zero shows that removal
    // closes the X window even while the object lives on.
    EXPECT_EQ(parent.childCount(), 0u);
    aax::TestViewContainer next(AAX::ViewContainerX11Window, parent.handle());
    ASSERT_NO_FATAL_FAILURE(open(next));
    EXPECT_NE(window, first);
}

/// Real keys from the X server's test extension.
void runXdotool(const std::vector<std::string>& arguments)
{
    // The program name goes first, then the arguments as given. Several xdotool commands can be
    // chained in one list, such as keydown followed by another keydown.
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = vexo::test::runProgram(argv, {}, std::chrono::seconds(30));
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(CrestorAaxEditor, CtrlAndSuperHeldInTheEditorWindowCountForTheChordTheContainerMisses)
{
    aax::TestViewContainer container(AAX::ViewContainerX11Window, parent.handle());
    ASSERT_NO_FATAL_FAILURE(open(container));
    // Key events go to the window with the focus, so the editor's window must have it before any
    // key is pressed; --sync waits until the focus has really moved.
    runXdotool({"windowfocus", "--sync", std::to_string(window->windowId())});
    const std::string trim = "Input Trim";
    struct Case {
        const char* name;
        std::uint32_t containerModifiers;
        // Each list is one xdotool command line, and an empty list means no run for that case.
        std::vector<std::string> keysBefore;
        std::vector<std::string> keysAfter;
        bool toHost;
    };
    // The order matters: the second case presses nothing and relies on the first having released
    // its keys, which shows that a release is noticed too. Ctrl and Super may come from either
    // side: Alt from the container plus Ctrl and Super from the window makes the full chord. In
    // the last case neither side has Alt, so the click stays with the editor.
    const std::vector<Case> cases{
        {"container Alt, window Ctrl+Super held: the host's", AAX::ModifierAlt,
         {"keydown", "Control_L", "keydown", "Super_L"}, {"keyup", "Super_L", "keyup", "Control_L"}, true},
        {"both released again: the editor's", AAX::ModifierAlt, {}, {}, false},
        {"container Alt+Super, window Ctrl held: the host's", AAX::ModifierAlt | AAX::ModifierSuper,
         {"keydown", "Control_R"}, {"keyup", "Control_R"}, true},
        {"container Alt+Ctrl, window Super held: the host's", AAX::ModifierAlt | AAX::ModifierCtrl,
         {"keydown", "Super_R"}, {"keyup", "Super_R"}, true},
        {"window Ctrl+Super without Alt: the editor's", 0, {"keydown", "Control_L", "keydown", "Super_L"},
         {"keyup", "Super_L", "keyup", "Control_L"}, false},
    };
    unsigned long time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container.modifiers = c.containerModifiers;
        container.mouseDowns.clear();
        instance->clearAutomation();
        if (!c.keysBefore.empty()) {
            ASSERT_NO_FATAL_FAILURE(runXdotool(c.keysBefore));
        }
        // The keys are still down at this point, since a keydown outlasts the xdotool run that
        // sent it.
        ASSERT_NO_FATAL_FAILURE(click(trim, container, time));
        if (c.toHost) {
            ASSERT_EQ(container.mouseDowns.size(), 1u);
            EXPECT_EQ(container.mouseDowns[0].first, trim);
            EXPECT_FALSE(touched(trim)) << "the editor took no gesture";
        } else {
            EXPECT_TRUE(container.mouseDowns.empty());
            EXPECT_TRUE(touched(trim));
        }
        // Keys are released before the next case, which would otherwise start with them held and
        // count them towards its own chord.
        if (!c.keysAfter.empty()) {
            ASSERT_NO_FATAL_FAILURE(runXdotool(c.keysAfter));
        }
    }
}

} // namespace
