/*
 * Tests what passes between the controller and an editor that comes, goes and returns:
 * notifications, connection states, scale, unit states and initial values. Notifications pushed
 * without an editor wait in _pendingNotifications until guiAttached or guiResumeAfterViewReattach
 * delivers them. With an editor they go out at once, or with the next tick if they concern the
 * connection or come from another thread. registerNotifyManager has to precede guiAttached, which
 * otherwise discards what waits. taken() empties the record of calls and drain() lets the tick run
 * first, so their order decides what a test sees.
 */
#include "editor_test_fixture.h"

#include <plugin_link/link_constants.h>
#include <plugin_model/iparam_linker.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

using vexo::test::EditorHost;
using vexo::test::notif;
using vexo::test::ProductOptions;
using Strings = std::vector<std::string>;

// Adds nothing to the fixture; the separate name groups these tests.
class EditorAttachmentTest : public vexo::test::EditorFixture {};

TEST_F(EditorAttachmentTest, NotificationsBeforeAnEditorAreDeliveredInOrderWhenItAttaches)
{
    start();
    host->pushNotification(notif(5));
    host->pushNotification(notif(7));
    // Takes another way than the two pushes: it joins the waiting notifications when the tick
    // runs, which makes the 3 below.
    host->queueLocalNotification(notif(9));
    EXPECT_TRUE(drain().empty()) << "no editor: the queued one waits as well";
    EXPECT_EQ(host->_pendingNotifications.size(), 3U);

    host->registerNotifyManager(editor.get());
    host->guiAttached();
    // The rescale comes from the registration, ahead of the delivery. The queued 9 keeps its place
    // behind the pushed 5 and 7.
    EXPECT_EQ(taken(), (Strings{"rescale 1", "dispatch 5", "dispatch 7", "dispatch 9"}));
    EXPECT_TRUE(host->_pendingNotifications.empty());
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "guiAttached: begin, pendingNotifications=3, guiNotif=set"));
    const auto lines = logged();
    const long sendBegin = vexo::test::LogCapture::lineOf(lines, "guiAttached: sendGUINotifications begin");
    const long done = vexo::test::LogCapture::lineOf(lines, "guiAttached: done");
    // Rules out a missing first line; otherwise the comparison below could pass without it.
    ASSERT_GE(sendBegin, 0);
    EXPECT_GT(done, sendBegin);
}

TEST_F(EditorAttachmentTest, ConnectionNotificationsWaitForTheNextTickOthersGoAtOnce)
{
    start();
    host->registerNotifyManager(editor.get());
    (void)taken();
    struct Case {
        int type;
        bool atOnce;
    };
    // 12 and 15 are the neighbours of the two connection types, so a range that is one too wide
    // would fail here.
    for (const Case c : {Case{13, false}, Case{14, false}, Case{5, true}, Case{12, true}, Case{15, true}}) {
        host->pushNotification(notif(c.type));
        const Strings now = taken();
        // The call may turn up in one place only: a deferred type leaves now empty and fills next,
        // an immediate one does the reverse. A notification delivered twice would fail as well.
        EXPECT_EQ(now.empty(), !c.atOnce) << c.type;
        const Strings next = drain();
        EXPECT_EQ(next.empty(), c.atOnce) << c.type;
        EXPECT_EQ(c.atOnce ? now : next, (Strings{"dispatch " + std::to_string(c.type)})) << c.type;
    }
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "pushNotification: deferring connection notify type=13"));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "pushNotification: deliver type=5"));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "pushNotification: deliver returned"));
}

TEST_F(EditorAttachmentTest, NotificationsFromOtherThreadsAreLoggedAndDeliveredByTheTick)
{
    start();
    host->registerNotifyManager(editor.get());
    (void)taken();
    std::thread worker([this] {
        host->pushNotification(notif(5));
        host->pushNotification(notif(6));
    });
    // Joining first makes sure both pushes are over, so an empty record means they were deferred
    // and not that the thread was late.
    worker.join();
    EXPECT_TRUE(taken().empty()) << "the editor is touched on the main thread only";
    EXPECT_EQ(drain(), (Strings{"dispatch 5", "dispatch 6"}));
    // One error per push: the call from the wrong thread is reported, but its notification is not
    // lost.
    EXPECT_EQ(vexo::test::LogCapture::count(logged(), JOX::LogLevel::Error,
                                            "Trying to trigger GUI notification from EXTERNAL THREAD!!!"),
              2U);
}

TEST_F(EditorAttachmentTest, AttachingWithoutANotifyManagerDropsTheWaitingNotifications)
{
    start();
    host->pushNotification(notif(5));
    // Unlike guiResumeAfterViewReattach, this call does not keep the notifications for a later
    // editor.
    host->guiAttached();
    EXPECT_TRUE(host->_pendingNotifications.empty());
    EXPECT_TRUE(taken().empty());
    EXPECT_TRUE(logged(JOX::LogLevel::Error, "guiAttached: skipped notification \u2014 guiNotif is null"));
}

TEST_F(EditorAttachmentTest, AttachingSendsTheConnectionStateOfEveryLinkedChannel)
{
    start();
    // Two linked channels produce two connection notifications, 13 and 14. They are deferred just
    // like pushed ones, so guiAttached alone does not show them yet.
    host->getMasterEntry().channelConnection(0) = {17, 1, JOX::LinkIds::WholeUnit, 0};
    host->getMasterEntry().channelConnection(1) = {18, 2, JOX::LinkIds::WholeUnit, 0};
    host->registerNotifyManager(editor.get());
    host->guiAttached();
    EXPECT_EQ(taken(), (Strings{"rescale 1"})) << "connection notifications wait for the tick";
    EXPECT_EQ(drain(), (Strings{"dispatch 13", "dispatch 14"}));
}

/// An adapter whose notification queue fails.
class FailingQueueHost : public EditorHost {
public:
    using EditorHost::EditorHost;
    // Chooses what pushNotification throws, an exception derived from std::exception or a plain
    // int, because guiAttached logs the two differently.
    bool standard = true;
    // Only this way in fails. deliverNotification still works, so a test can put a notification in
    // the waiting list.
    void pushNotification(std::shared_ptr<JOX::INotification>) override
    {
        if (standard)
            throw std::runtime_error("queue gone");
        throw 42;
    }
};

TEST_F(EditorAttachmentTest, AFailingConnectionStateSendIsLoggedAndPassedOnAfterTheWaitingNotifications)
{
    start();
    // start() was needed for the product; its host makes way for the failing one.
    host.reset();
    auto failing = std::make_unique<FailingQueueHost>(clock);
    ASSERT_TRUE(failing->initializePlugin(JOX::PluginType::Mono));
    vexo::test::SharedLogEditor recorder(failing->calls);
    failing->getMasterEntry().channelConnection(0) = {17, 1, JOX::LinkIds::WholeUnit, 0};
    // pushNotification would throw already at this point.
    failing->deliverNotification(notif(5));
    failing->registerNotifyManager(&recorder);
    EXPECT_THROW(failing->guiAttached(), std::runtime_error);
    // Waiting notifications go out before the connection state is sent, so its failure does not
    // cost them.
    EXPECT_EQ(failing->calls, (Strings{"rescale 1", "dispatch 5"}));
    EXPECT_TRUE(logged(JOX::LogLevel::Error, "guiAttached: sendGUINotifications exception: queue gone"));
    EXPECT_FALSE(logged("guiAttached: done"));

    failing->standard = false;
    // A thrown int carries no text to log, yet it must reach the caller with its type unchanged.
    EXPECT_THROW(failing->guiAttached(), int);
    EXPECT_TRUE(logged(JOX::LogLevel::Error, "guiAttached: sendGUINotifications unknown exception"));
    // Locals are destroyed in reverse order, so without this the recorder would be gone before the
    // host that was given its address.
    failing.reset();
}

TEST_F(EditorAttachmentTest, AReattachedViewGetsTheWaitingNotificationsOnly)
{
    start();
    // With a linked channel, a connection state sent on reattaching would turn up in the drain at
    // the end.
    host->getMasterEntry().channelConnection(0) = {17, 1, JOX::LinkIds::WholeUnit, 0};
    host->deliverNotification(notif(5));
    host->deliverNotification(notif(6));

    // Still no editor: they keep waiting, in order.
    host->guiResumeAfterViewReattach();
    ASSERT_EQ(host->_pendingNotifications.size(), 2U);
    EXPECT_EQ(host->_pendingNotifications[0]->getType(), 5);
    EXPECT_EQ(host->_pendingNotifications[1]->getType(), 6);

    host->registerNotifyManager(editor.get());
    (void)taken();
    host->guiResumeAfterViewReattach();
    EXPECT_EQ(taken(), (Strings{"dispatch 5", "dispatch 6"}));
    EXPECT_TRUE(host->_pendingNotifications.empty());
    EXPECT_TRUE(drain().empty()) << "no connection state is sent again";
    EXPECT_TRUE(logged(JOX::LogLevel::Info,
                        "guiResumeAfterViewReattach: begin, pendingNotifications=2 (skipping sendGUINotifications "
                        "and guiInitCurrentParams)"));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "guiResumeAfterViewReattach: done"));
}

TEST_F(EditorAttachmentTest, RegisteringTakesTheEditorScaleFromTheContainer)
{
    start();
    host->registerNotifyManager(editor.get());
    // Registering passes the scale on even when it is unchanged; the sync line is logged for a
    // difference, as with 1.25 below.
    EXPECT_EQ(taken(), (Strings{"rescale 1"}));
    EXPECT_FALSE(logged("registerNotifyManager: sync GUIScale"));

    setPlain(JOX::ParamIds::GuiScale, 1.25);
    host->registerNotifyManager(editor.get());
    EXPECT_EQ(taken(), (Strings{"rescale 1.25"}));
    EXPECT_FLOAT_EQ(host->getGUIScale(), 1.25f);
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "registerNotifyManager: sync GUIScale from container 1.25 (was 1)"));
}

TEST_F(EditorAttachmentTest, ANewEditorGetsTheUnitStatesReadOnConnect)
{
    start();
    // The entries are listed out of order, 1 before 0 and 2005 before 2001, yet the editor gets
    // them as 7, 2001, 2005.
    host->_unitParamStates = {{1, {{2005, 3.0f}, {2001, 1.0f}}}, {0, {{7, 2.0f}}}};
    host->registerNotifyManager(editor.get());
    EXPECT_TRUE(drain().empty()) << "no value sink: nothing to show them in";

    // Supplies the value sink. The registration without it did not use the states up, so
    // registering the notify manager again, now with a sink, sends them with the next tick.
    host->registerGUIUpdater(editor.get());
    host->registerNotifyManager(editor.get());
    EXPECT_EQ(taken(), (Strings{"rescale 1"}));
    EXPECT_EQ(drain(), (Strings{"guiInteger 7 2 0", "guiInteger 2001 1 0", "guiInteger 2005 3 0"}));

    host->unregisterGUIUpdater();
    host->registerNotifyManager(editor.get());
    (void)taken();
    EXPECT_TRUE(drain().empty());
}

TEST_F(EditorAttachmentTest, UnregisteringReleasesTheChannelLinksAndKeepsLaterNotifications)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    start(JOX::PluginType::Stereo, options);
    auto* linker = host->getParamLinker();
    ASSERT_NE(linker, nullptr);
    host->registerNotifyManager(editor.get());
    // Gives the unregistering below a channel selection to release.
    linker->selectChannel(0, 1, container(), editor.get());
    ASSERT_TRUE(linker->getChannelSelection(0));
    (void)product->masters.take();
    (void)taken();

    host->unregisterNotifyManager();
    EXPECT_FALSE(linker->getChannelSelection(0));
    // Four messages: event 7 for each of the two channels, sent to each of the two units.
    EXPECT_EQ(product->masters.take(),
              (Strings{"master 0: 0 7 250", "master 1: 0 7 250", "master 0: 0 7 250", "master 1: 0 7 250"}));
    EXPECT_EQ(drain(), (Strings{"channelLink 0 1"}));

    host->pushNotification(notif(5));
    EXPECT_TRUE(taken().empty());
    // Once the editor is gone, a pushed notification waits again, just as before the first editor.
    EXPECT_EQ(host->_pendingNotifications.size(), 1U);
}

TEST_F(EditorAttachmentTest, InitialValuesReachTheEditorThenEveryChannelName)
{
    start();
    const auto expected = container().getParameterConfigs();
    host->guiInitCurrentParams();
    const Strings calls = taken();
    ASSERT_GE(calls.size(), 2U);
    // The names follow the values in channel order, so with two channels they are the last two
    // entries.
    EXPECT_EQ(calls[calls.size() - 2], "channelName 0 name0");
    EXPECT_EQ(calls.back(), "channelName 1 name1");
    std::size_t values = 0;
    // rfind at position 0 is a starts-with test; each comparison adds 0 or 1, which counts the
    // value calls.
    for (const auto& c : calls)
        values += c.rfind("guiValue ", 0) == 0;
    EXPECT_EQ(values, expected.size() - 1) << "one description is the solitary parameter's copy";
    const auto shown = [&](const std::string& prefix) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    // The blank after the number matters: without it the prefix for 3 would also match 30 or 300.
    // Parameter 2000 shows that the second channel is not skipped as a whole, only 2003.
    EXPECT_TRUE(shown("guiValue 3 "));
    EXPECT_TRUE(shown("guiValue 2000 "));
    EXPECT_FALSE(shown("guiValue 2003 "));
    EXPECT_TRUE(logged(JOX::LogLevel::Debug, "Solitary parameter: 2003 ignored."));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "guiInitCurrentParams: begin, paramCount=" +
                                                 std::to_string(expected.size())));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "guiInitCurrentParams: progress 0/"));
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "guiInitCurrentParams: channel names begin, channels=2"));
}

TEST_F(EditorAttachmentTest, TheTagCallbackRunsFromTheTickAndIsReplacedWhole)
{
    start();
    std::vector<int> seen;
    auto owned = std::make_shared<int>(0);
    host->setTagCallback([&seen, owned](int tag) { seen.push_back(tag); });
    // One reference is the local pointer, the other sits in the callback held by the controller.
    EXPECT_EQ(owned.use_count(), 2);
    host->pushUpdate(JOX::ControllerUpdate(JOX::TAG_CALLBACK, 2005, 0));
    (void)drain();
    EXPECT_EQ(seen, std::vector<int>{2005});

    // Null removes the callback, and the update that follows is dropped without a call. The lambda
    // refers to the local seen, which ends before the fixture's host does, so it must not stay
    // installed after this test.
    host->setTagCallback(nullptr);
    EXPECT_EQ(owned.use_count(), 1) << "the previous callback is destroyed";
    host->pushUpdate(JOX::ControllerUpdate(JOX::TAG_CALLBACK, 3, 0));
    (void)drain();
    EXPECT_EQ(seen, std::vector<int>{2005});
}

TEST_F(EditorAttachmentTest, EitherRegistrationMarksTheEditorReady)
{
    start();
    for (const bool updater : {true, false}) {
        // Cleared in each round, or the first registration would hide a second one that sets
        // nothing.
        host->_guiReady = false;
        if (updater)
            host->registerGUIUpdater(editor.get());
        else
            host->registerNotifyManager(editor.get());
        EXPECT_TRUE(host->_guiReady) << updater;
    }
}

TEST_F(EditorAttachmentTest, AdapterHandOvers)
{
    start();
    int window = 0;
    host->setHostWindow(&window);
    EXPECT_EQ(host->getHostWindow(), &window);
    // The window is handed on to the master entry as well, so both must return the same pointer.
    EXPECT_EQ(host->getMasterEntry().getHostWindow(), &window);

    EXPECT_FALSE(host->areMetersForwardedToHost());
    // Takes no argument: this call can only switch the forwarding on.
    host->setMetersForwardedToHost();
    EXPECT_TRUE(host->areMetersForwardedToHost());
    EXPECT_TRUE(logged(JOX::LogLevel::Info, "Setting Meters to be forwarded to HOST."));
}

} // namespace
