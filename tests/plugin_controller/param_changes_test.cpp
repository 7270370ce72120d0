/*
 * Drives a host controller directly and checks what a change or an edit gesture stores, what goes
 * back to the host, and what the first unit's master is told. Values enter normalized and are read
 * back in plain units through the parameter's own configuration. The host double records its calls
 * as text, and hostCalls() empties that recording, so each check covers the calls since the last
 * one. Edit locks run on a stepped clock, which a test moves past their release time.
 */
#include "test_clock.h"
#include "test_product.h"

#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

namespace {

using vexo::test::ProductOptions;
using vexo::test::RecordingHost;
using vexo::test::TestProduct;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// A stereo instance on two units (no unit connected), the parameters of the
// test product: 0..3 per channel (-12..12 dB in 0.5 steps, default 0), unit
// modes 121/122 (0..10), configuration 132.
class HostChangesTest : public ::testing::Test {
protected:
    // The backend comes first so that timers of the host register with it, and the product exists
    // before the host is initialized as a stereo plug-in. What the masters recorded on the way is
    // thrown away.
    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
        product = std::make_unique<TestProduct>();
        host = std::make_unique<RecordingHost>(clock);
        ASSERT_TRUE(host->initializePlugin(JOX::PluginType::Stereo));
        container = host->getParamContainer();
        (void)product->masters.take();
    }
    void TearDown() override
    {
        // The host goes first, then the product; the backend can be withdrawn once no timer is
        // left on it.
        host.reset();
        product.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
    }
    // For the dB parameters this is (plain + 12) / 24, so 6 dB gives 0.75 and -3 dB gives 0.375.
    // plain() below goes the opposite way.
    double normalized(std::uint32_t id, double plain)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(container->getParameterConfig(id, d));
        return JOX::plainToNormalized(d, plain, true);
    }
    double plain(std::uint32_t id)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(container->getParameterConfig(id, d));
        return JOX::normalizedToPlain(d, container->getParameterValue(id), true, false);
    }
    // Keeps the lines about the host and about gestures, drops the rest, and empties the whole
    // recording. A second call right after the first returns nothing.
    Strings hostCalls()
    {
        Strings out;
        for (auto& c : host->calls)
            if (c.rfind("onHost", 0) == 0 || c.rfind("host", 0) == 0 || c.rfind("beginDefault", 0) == 0 ||
                c.rfind("endDefault", 0) == 0)
                out.push_back(c);
        host->calls.clear();
        return out;
    }

    vexo::test::LogCapture log;
    vexo::test::SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<RecordingHost> host;
    JOX::IParamContainer* container = nullptr;
};

TEST_F(HostChangesTest, AHostChangeIsStoredAndGoesBackToTheHostUnlessAutomated)
{
    const double v = normalized(2001, 6.0);
    // The last argument marks automation and comes back as the last number of the onHost line: 0
    // here, 1 for the automated change below. Both are stored alike.
    EXPECT_TRUE(host->setParamNormalizedEntry(2001, v, true, true, false));
    EXPECT_DOUBLE_EQ(plain(2001), 6.0);
    std::ostringstream hostLine;
    hostLine << "onHost 2001 " << v << " 1 0";
    EXPECT_EQ(hostCalls(), (Strings{hostLine.str()}));

    const double w = normalized(1, -3.0);
    EXPECT_TRUE(host->setParamNormalizedEntry(1, w, false, true, true));
    EXPECT_DOUBLE_EQ(plain(1), -3.0);
    std::ostringstream editorLine;
    editorLine << "onHost 1 " << w << " 1 1";
    EXPECT_EQ(hostCalls(), (Strings{editorLine.str()})) << "an automated value goes to the editor only";
}

TEST_F(HostChangesTest, IgnoredAndUndoIdsStoreNothing)
{
    // 104 is accepted with true although nothing goes to the host; 1000 and 1001 are turned down
    // with false.
    EXPECT_TRUE(host->setParamNormalizedEntry(104, 0.5, true, true, false));
    EXPECT_FALSE(host->setParamNormalizedEntry(1000, 0.5, true, true, false));
    EXPECT_FALSE(host->setParamNormalizedEntry(1001, 0.5, true, true, false));
    EXPECT_TRUE(hostCalls().empty());
}

TEST_F(HostChangesTest, WithLinkingOffTheChangeIsStoredAloneAndSaidSo)
{
    // 2002 is the stereo partner of 2 and has to keep its default of 0 dB while 2 moves to 1.5.
    host->setLinkingEnabled(false);
    EXPECT_TRUE(host->setParamNormalizedEntry(2, normalized(2, 1.5), true, true, false));
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "LINKING DISABLED during controller initialization. Param tag: 2"));
    EXPECT_DOUBLE_EQ(plain(2), 1.5);
    EXPECT_DOUBLE_EQ(plain(2002), 0.0);
}

TEST_F(HostChangesTest, TheHostCopyIsForHostParametersOnly)
{
    EXPECT_TRUE(host->performParamEdit(3, 0.25));
    EXPECT_EQ(hostCalls(), (Strings{"hostPerform 3 0.25"}));
}

TEST_F(HostChangesTest, EditGesturesOfChannelParametersMarkBothStereoChannels)
{
    auto* edits = host->getEditManager();
    ASSERT_NE(edits, nullptr);
    EXPECT_TRUE(host->beginParamEdit(1));
    EXPECT_FALSE(edits->isOff(1));
    EXPECT_FALSE(edits->isOff(2001)) << "the stereo partner is held too";
    EXPECT_EQ(hostCalls(), (Strings{"beginDefault 1 1"}));
    EXPECT_TRUE(host->endParamEdit(1));
    // Ending the gesture does not free the parameter at once: it is scheduled off, for both
    // channels, and counts as off after the delay.
    EXPECT_TRUE(edits->isScheduledOff(1));
    EXPECT_TRUE(edits->isScheduledOff(2001));
    EXPECT_EQ(hostCalls(), (Strings{"endDefault 1 1"}));
    // Moves the stepped clock past the release time without sleeping.
    clock.advance(300ms);
    EXPECT_TRUE(edits->isOff(1));
    EXPECT_TRUE(edits->isOff(2001));
    // Without a linker no channel follows: the first unit is told of the
    // edit's start (0) and end (1).
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: 1 0 250", "master 0: 1 1 250"}));
}

TEST_F(HostChangesTest, EditGesturesOfOtherIds)
{
    struct Case {
        std::uint32_t id;
        Strings begin, end;
    };
    // 1024 and 1025 are not sent to the host under their own ids; the gestures of both appear as
    // 131.
    const std::vector<Case> cases = {
        {121, {"beginDefault 121 1"}, {"endDefault 121 1"}},
        {132, {"beginDefault 132 1"}, {"endDefault 132 1"}},
        {1024, {"beginDefault 131 1"}, {"endDefault 131 1"}},
        {1025, {"beginDefault 131 1"}, {"endDefault 131 1"}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(host->beginParamEdit(c.id));
        EXPECT_EQ(hostCalls(), c.begin) << c.id;
        EXPECT_TRUE(host->endParamEdit(c.id));
        EXPECT_EQ(hostCalls(), c.end) << c.id;
    }
    // Not a host parameter: no gesture to begin; the end always goes to the host.
    EXPECT_FALSE(host->beginParamEdit(1500));
    EXPECT_TRUE(host->endParamEdit(1500));
    EXPECT_EQ(hostCalls(), (Strings{"hostEnd 1500"}));
}

TEST_F(HostChangesTest, WithoutALinkerEveryEditIsAllowed)
{
    // Starts at a value no edit can have, so the 0.7 below must have been written by the call. The
    // range query answers false, as there are no linked parameters to limit it.
    double allowed = -1;
    EXPECT_TRUE(host->canEdit(1, 0.2, 0.7, allowed, true));
    EXPECT_DOUBLE_EQ(allowed, 0.7);
    double low = 0, high = 0;
    EXPECT_FALSE(host->getLinkedRange(1, low, high, true));
}

TEST_F(HostChangesTest, InvertAndResetCommands)
{
    // Inverting works on the plain value: 3 dB becomes -3 dB, that is 0.625 becomes 0.375
    // normalized. The reset then goes to the default, not back to the 3 dB.
    ASSERT_TRUE(host->setParamNormalizedEntry(0, normalized(0, 3.0), false, true, false));
    host->invertParam(0);
    EXPECT_DOUBLE_EQ(plain(0), -3.0);
    host->resetParamToDefault(0);
    EXPECT_DOUBLE_EQ(plain(0), 0.0);

    ASSERT_TRUE(host->setParamNormalizedEntry(121, normalized(121, 3.0), false, true, false));
    host->invertParam(121); // 0..10: no negative counterpart
    EXPECT_DOUBLE_EQ(plain(121), 3.0);
}

TEST_F(HostChangesTest, SetupSelectionIsStoredAndUndoable)
{
    // The selection ends up in parameter 132 like any other value, so it can be undone.
    host->setSetup(2);
    EXPECT_DOUBLE_EQ(plain(132), 2.0);
    EXPECT_TRUE(container->canUndo());
}

} // namespace
