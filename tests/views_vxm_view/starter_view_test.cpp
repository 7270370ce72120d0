// The starter view's glue: each setter into the root, each root callback to
// the application (or, for links, to the desktop's opener), with the root's
// state kept in its property store (no interpreter process) and the window
// layer recorded.
#include "captured_stderr.h"
#include "recording_port.h"

#include <views_contract/window_factories.h>
#include <views_vxm_view/starter_links.h>
#include <views_vxm_view/starter_view.h>

#include <test_support/recording_opener.h>
#include <test_support/temp_data_folder.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::SessionEntry;
using JOX::views::StarterApp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// No window stands behind this value. It only has to differ from null, because a null parent sends
// initializeWindow down the standalone path, which returns false; the recording port never uses it
// as a window.
void* const starterParent = reinterpret_cast<void*>(0x20);

// Writes what the view tells its application as a verb followed by the arguments, which is the
// form the `expected` texts of the callback cases use.
struct StarterRecordingApp : JOX::IStarterApp {
    std::vector<std::string> events;
    void note(std::string text) { events.push_back(std::move(text)); }
    void onCardClicked(const std::string& id) override { note("card " + id); }
    void onNavClicked(const std::string& id) override { note("nav " + id); }
    void onCreateWorkspace(const std::string& name, bool defaultMode, bool autoAdd, bool autoConnect) override
    {
        // The three options become digits in parameter order with nothing between them, so true,
        // false, true is noted as "101".
        note("create " + name + " " + std::to_string(defaultMode) + std::to_string(autoAdd) +
             std::to_string(autoConnect));
    }
    void onOpenRecentSession(const std::string& path) override { note("open " + path); }
    void onDeleteRecentSession(const std::string& path) override { note("delete " + path); }
    void onOpenWorkspace() override { note("open workspace"); }
    void onStartMirrorSession() override { note("mirror"); }
    // The value is left out on purpose of the text: HostModeStaysWithTheWindow needs to see no
    // such call, whichever mode it carries.
    void setHostMode(bool) override { note("host mode"); }
    void onCloseRequested() override { note("close"); }
    void onAlertAction(const std::string& kind, const std::string& action) override
    {
        note("alert " + kind + " " + action);
    }
    void onLinkNotOpened(const std::string& link, bool refused) override
    {
        note(std::string(refused ? "refused " : "not opened ") + link);
    }
};


// Gives each test a detached view over a recording port. Tests that need the root call attach(),
// which leaves them free to act on the view before it has one.
class StarterViewTest : public ::testing::Test {
protected:
    StarterApp& attach()
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(view.initializeWindow(starterParent, 0, 0, 0));
        return *view.root();
    }
    // Declared before the view, so it is installed before the view is built and destroyed after
    // it. In the other order an attached view would still hold an adapter with a reference to a
    // port already gone.
    RecordingPort port;
    StarterView view;
};

// One setter and the check of its effect. `set` runs twice, once detached and once attached, so it
// must not depend on running a single time.
struct SetterCase {
    const char* name;
    std::function<void(StarterView&)> set;
    /// Whether the root shows what `set` wrote (false on a fresh root).
    std::function<bool(const StarterApp&)> holds;
};

class StarterSetterTest : public StarterViewTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(StarterSetterTest, WritesTheRootWhileAttachedAndDropsTheValueOtherwise)
{
    const SetterCase& c = GetParam();
    c.set(view); // detached: dropped, not kept for later
    StarterApp& root = attach();
    // This also guards the case itself: a value equal to the root's default would hold here
    // already and fail the test. A new case therefore needs a value that differs from the default,
    // as "4.2.0" does from the empty version.
    EXPECT_FALSE(c.holds(root)) << "a value set while detached reached the root";
    c.set(view);
    EXPECT_TRUE(c.holds(root));
}

// Compares the model row by row and also the separate count property, because the view has to keep
// the two in step and the model alone would not show a stale count.
bool sessionsAre(const StarterApp& r, const std::vector<SessionEntry>& expected)
{
    // A root that was never given a list has no model, which counts as different even from an
    // empty `expected`. RecentSessionsEmpty relies on this: it is false before the setter runs and
    // true once an empty model with count 0 is there.
    const auto model = r.get_recent_sessions();
    if (!model || model->row_count() != expected.size() || r.get_recent_session_count() != int(expected.size()))
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (model->row_data(i) != expected[i])
            return false;
    }
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, StarterSetterTest,
    ::testing::Values(
        SetterCase{"ActiveView", [](StarterView& v) { v.setActiveView("workspace-setup"); },
                   [](const StarterApp& r) { return r.get_active_view() == "workspace-setup"; }},
        SetterCase{"ConnectionType", [](StarterView& v) { v.setConnectionType("NETWORK"); },
                   [](const StarterApp& r) { return r.get_connection_type() == "NETWORK"; }},
        SetterCase{"Version", [](StarterView& v) { v.setVersion("4.2.0"); },
                   [](const StarterApp& r) { return r.get_version() == "4.2.0"; }},
        SetterCase{"HostMode", [](StarterView& v) { v.setHostMode(true); },
                   [](const StarterApp& r) { return r.get_host_mode(); }},
        SetterCase{"ShowMirror", [](StarterView& v) { v.setShowMirror(true); },
                   [](const StarterApp& r) { return r.get_show_mirror(); }},
        SetterCase{"Alerts",
                   [](StarterView& v) { v.setAlerts({true, true, "5.1.0", "Unit 12 runs old firmware"}); },
                   [](const StarterApp& r) {
                       // Both flags are true here, so swapping them would go unnoticed; the next
                       // case sets false and true to catch that. The arguments are firmware flag,
                       // update flag, new version, firmware text.
                       return r.get_firmware_alert_visible() && r.get_update_alert_visible() &&
                              r.get_new_version() == "5.1.0" && r.get_firmware_alert_text() == "Unit 12 runs old firmware";
                   }},
        SetterCase{"AlertsKeptApart", [](StarterView& v) { v.setAlerts({false, true, "5.1.0", ""}); },
                   [](const StarterApp& r) { return !r.get_firmware_alert_visible() && r.get_update_alert_visible(); }},
        SetterCase{"RecentSessionsByMeaning",
                   [](StarterView& v) {
                       // The setter takes path, name, time, while the root's rows hold name, path,
                       // time. So {"/s/a.joxp", "a", ...} must arrive as {"a", "/s/a.joxp", ...};
                       // a copy by position would fail. The empty time in the second row must stay
                       // empty.
                       v.setRecentSessions({{"/s/a.joxp", "a", "2026-01-02 03:04:05"},
                                            {"/s/b.joxp", "b", ""},
                                            {"/s/c.joxp", "c", "2025-12-31 23:59:59"}});
                   },
                   [](const StarterApp& r) {
                       return sessionsAre(r, {{"a", "/s/a.joxp", "2026-01-02 03:04:05"},
                                              {"b", "/s/b.joxp", ""},
                                              {"c", "/s/c.joxp", "2025-12-31 23:59:59"}});
                   }},
        SetterCase{"RecentSessionsEmpty", [](StarterView& v) { v.setRecentSessions({}); },
                   [](const StarterApp& r) { return sessionsAre(r, {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Names of the root's properties in the order the view wrote them.
std::vector<std::string> writesOf(StarterApp& root, const std::function<void()>& run)
{
    // The observer writes here by reference, so the list is declared before `watch` and outlives
    // it.
    std::vector<std::string> names;
    auto watch = root.store().observeAll([&](std::string_view name, const slint::Value&) { names.emplace_back(name); });
    run();
    return names;
}

TEST_F(StarterViewTest, ResetOfTheWorkspaceDefaultsWritesNameThenOptionsInOrder)
{
    StarterApp& root = attach();
    // Everything is moved away from its default first, so the checks at the end prove that the
    // reset wrote the values and did not merely find them.
    root.set_workspace_name("Mix A");
    root.set_workspace_option_a(false);
    root.set_workspace_option_b(false);
    root.set_workspace_option_c(false);
    EXPECT_THAT(writesOf(root, [&] { view.resetWorkspaceSetupDefaults(); }),
                ElementsAre("workspace-name", "workspace-option-a", "workspace-option-b", "workspace-option-c"));
    EXPECT_EQ(root.get_workspace_name(), "Untitled");
    EXPECT_TRUE(root.get_workspace_option_a() && root.get_workspace_option_b() && root.get_workspace_option_c());
}

TEST_F(StarterViewTest, AlertsAreWrittenFirmwareFirst)
{
    StarterApp& root = attach();
    // Both flags go before both texts, and this exact order is part of the check, as is the
    // absence of other writes.
    EXPECT_THAT(writesOf(root, [&] { view.setAlerts({true, true, "5.1.0", "old firmware"}); }),
                ElementsAre("firmware-alert-visible", "update-alert-visible", "new-version", "firmware-alert-text"));
}

TEST_F(StarterViewTest, EveryListIsAFreshModel)
{
    StarterApp& root = attach();
    view.setRecentSessions({{"/s/a.joxp", "a", ""}});
    const auto first = root.get_recent_sessions();
    view.setRecentSessions({{"/s/a.joxp", "a", ""}});
    // The rows are equal in both lists, so the difference can only come from the view making a new
    // model instead of keeping the old one.
    EXPECT_NE(root.get_recent_sessions(), first);
    // Two lists set give revision 2, so attaching does not count as a list of its own.
    EXPECT_EQ(root.modelRevision("recent-sessions"), 2u);
}

// One root callback and the line the application must note for it. `raise` runs twice, before and
// after an application is registered.
struct CallbackCase {
    const char* name;
    std::function<void(StarterApp&)> raise;
    const char* expected;
};

class StarterCallbackTest : public StarterViewTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(StarterCallbackTest, ReachesTheApplicationOnlyOnceOneIsRegistered)
{
    const CallbackCase& c = GetParam();
    StarterRecordingApp app;
    StarterApp& root = attach();
    c.raise(root); // before registerStarterApp: dropped
    view.registerStarterApp(&app);
    c.raise(root);
    // Exactly one event for two raises: the first was dropped, not kept and delivered on
    // registration.
    EXPECT_THAT(app.events, ElementsAre(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, StarterCallbackTest,
    ::testing::Values(
        CallbackCase{"CardClicked", [](StarterApp& r) { r.invoke_card_clicked("settings"); }, "card settings"},
        CallbackCase{"NavClicked", [](StarterApp& r) { r.invoke_nav_clicked("getting-started"); },
                     "nav getting-started"},
        CallbackCase{"CreateWorkspace", [](StarterApp& r) { r.invoke_create_workspace("Live", true, false, true); },
                     "create Live 101"},
        CallbackCase{"OpenRecentSession", [](StarterApp& r) { r.invoke_open_recent_session("/s/a.joxp"); },
                     "open /s/a.joxp"},
        CallbackCase{"DeleteRecentSession", [](StarterApp& r) { r.invoke_delete_recent_session("/s/b.joxp"); },
                     "delete /s/b.joxp"},
        CallbackCase{"OpenWorkspace", [](StarterApp& r) { r.invoke_open_workspace(); }, "open workspace"},
        CallbackCase{"StartMirrorSession", [](StarterApp& r) { r.invoke_start_mirror_session(); }, "mirror"},
        CallbackCase{"CloseRequested", [](StarterApp& r) { r.invoke_close_requested(); }, "close"},
        CallbackCase{"AlertAction", [](StarterApp& r) { r.invoke_alert_action("new-version", "download"); },
                     "alert new-version download"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StarterViewTest, HostModeStaysWithTheWindow)
{
    StarterRecordingApp app;
    // Registered before the mode changes, so a call passed on to the application would be
    // recorded.
    view.registerStarterApp(&app);
    StarterApp& root = attach();
    view.setHostMode(true);
    EXPECT_TRUE(root.get_host_mode());
    EXPECT_THAT(app.events, IsEmpty()) << "the application's own setHostMode is the holder's business";
}

TEST_F(StarterViewTest, LinksOpenWithoutAnApplication)
{
    RecordingOpener opener;
    StarterApp& root = attach();
    root.invoke_open_link("https://lorvenix.example/videos/one");
    // The opener runs apart from the test, so its call is waited for before it is compared.
    ASSERT_TRUE(opener.waitForCalls(1));
    // The outer list holds the opener's calls, the inner one the arguments of a call: one call
    // with the link as its sole argument.
    EXPECT_THAT(opener.calls(), ElementsAre(ElementsAre("https://lorvenix.example/videos/one")));
}

TEST_F(StarterViewTest, RefusedLinkIsLoggedAndNothingStarts)
{
    RecordingOpener opener;
    StarterApp& root = attach();
    const std::string log = stderrOf([&] { root.invoke_open_link("file:///etc/passwd"); });
    EXPECT_EQ(log, "[StarterView] link refused (only http, https and mailto are opened): file:///etc/passwd\n");
    root.invoke_open_link("mailto:support@lorvenix.example"); // a later link still goes out
    ASSERT_TRUE(opener.waitForCalls(1));
    // The list holds the mail link alone, which shows that the refused link never reached the
    // opener, not even late.
    EXPECT_THAT(opener.calls(), ElementsAre(ElementsAre("mailto:support@lorvenix.example")));
}

// A link that is not opened is told to the application, which tells the
// user: refused, or no opener to start (none on PATH).
TEST_F(StarterViewTest, ALinkNotOpenedIsToldToTheApplication)
{
    StarterRecordingApp app;
    StarterApp& root = attach();
    view.registerStarterApp(&app);
    (void)stderrOf([&] { root.invoke_open_link("file:///etc/passwd"); });
    // Copied into a string before the variable changes, because setenv may invalidate the pointer
    // getenv returned.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", "/nonexistent", 1);
    (void)stderrOf([&] { root.invoke_open_link("https://lorvenix.example/faq"); });
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_THAT(app.events, ElementsAre("refused file:///etc/passwd", "not opened https://lorvenix.example/faq"));
}

std::vector<std::string> linksOf(const StarterApp& root)
{
    std::vector<std::string> links;
    const auto model = root.get_getting_started_links();
    // A root without a model gives an empty list, so callers that loop over the result should
    // check its size first.
    for (std::size_t i = 0; model && i < model->row_count(); ++i)
        links.push_back(model->row_data(i)->str());
    return links;
}

TEST_F(StarterViewTest, GettingStartedLinksComeFromTheSettingsInCardOrder)
{
    // Must come before attach(), because the view reads the settings and fills the links while its
    // window is initialized.
    writeDataFile("config/joxconfig_user.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jox-config><core>"
                  "<support-faq-url>https://help.example/faq</support-faq-url>"
                  "<video-vt52-vocals-url>https://media.example/vt52</video-vt52-vocals-url>"
                  "</core></jox-config>\n");
    StarterApp& root = attach();
    const auto& settings = JOX::views::gettingStartedLinkSettings();
    // The file sets two of the six links, the first and the fifth. The other four keep the
    // fallback of their own setting, so a link that slipped into a neighbour's place would show.
    EXPECT_THAT(linksOf(root), ElementsAre("https://help.example/faq", settings[1].fallback, settings[2].fallback,
                                           settings[3].fallback, "https://media.example/vt52", settings[5].fallback));
}

TEST_F(StarterViewTest, GettingStartedLinksDefaultToOurSite)
{
    StarterApp& root = attach();
    const auto links = linksOf(root);
    // Stops here on a wrong count; the loop below would pass without checking anything if the list
    // were empty.
    ASSERT_EQ(links.size(), 6u);
    // rfind with position 0 can match at the start alone, so a result of 0 means the link begins
    // with the site's address.
    for (const std::string& link : links)
        EXPECT_EQ(link.rfind("https://lorvenix.example/", 0), 0u) << link;
}

TEST(StarterViewTexts, NamesTheStarterInEveryLine)
{
    // Plain TEST with a local port, because the window comes from the factory and is destroyed
    // inside the test, where its last log lines can still be captured.
    RecordingPort port;
    auto window = createStarterWindow();
    ASSERT_NE(dynamic_cast<StarterView*>(window.get()), nullptr);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(window->initializeWindow(nullptr, 0, 0, 0)); }),
              "[StarterView] initializeWindow\n[StarterView] standalone path not implemented for starter\n");
    // Zero width, negative height and zero scale are replaced by defaults: the port sees
    // 1200x800@1.
    EXPECT_EQ(stderrOf([&] { EXPECT_TRUE(window->initializeWindow(starterParent, 0, -5, 0)); }),
              "[StarterView] initializeWindow\n[StarterView] Slint StarterApp attached\n");
    // "platform" appears twice, once per initializeWindow. The standalone attempt got that far and
    // failed before recording an adapter, so there is a single "record".
    EXPECT_THAT(port.calls, ElementsAre("platform", "platform", "record 1200x800@1"));
    EXPECT_EQ(stderrOf([&] { window->runStandaloneEventLoop(); }),
              "[StarterView] runStandaloneEventLoop not implemented for starter\n");
    // The destructor logs its own line first and then goes through destroyWindow, so the order of
    // the two lines is fixed.
    EXPECT_EQ(stderrOf([&] { window.reset(); }), "[StarterView] ~StarterView\n[StarterView] destroyWindow\n");
}

TEST(StarterViewTexts, FactoryMakesADetachedViewEachTime)
{
    const auto first = StarterViewFactory::get();
    const auto second = StarterViewFactory::get();
    EXPECT_NE(first, second);
    // A count of 1 means that the factory keeps no reference: the caller alone decides how long
    // the view lives.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(first->getHWND(), nullptr);
}

} // namespace
} // namespace vexo::test
