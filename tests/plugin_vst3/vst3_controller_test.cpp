// The VST3 edit controller: host parameters, state save and restore with the
// start-up flag around it, messages with the processor, edits toward the
// host and the refusals.
#include "controller_fixtures.h"
#include "recording_peer_point.h"

#include <test_support/log_capture.h>
#include <test_support_vst3/host_objects.h>
#include <test_support_vst3/plug_frame.h>

#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>
#include <vst3/kit/host_message.h>
#include <vst3/kit/memory_stream.h>
#include <vst3/kit/string_convert.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::test::RecordingPoint;
using vexo::test::TestController;
using vexo::test::vst3::HandlerCall;
using vexo::test::vst3::RecordingComponentHandler;
using vexo::test::vst3::TestHostApplication;

// The plug-in type the fixture passes to the controller unless a test names another one; the
// component state test runs it beside types 0 and 4.
constexpr int StereoSingle = 2;

/// A controller initialized with the test host's context, its handler set
/// and connected to a recording processor side. `adjustBeans` changes the
/// test build before the controller is made; `make` makes another one.
struct ControllerUnderTest {
    // Brings the controller up the way a host does: initialize first, then the handler, then the
    // connection. The handler and the peer therefore see nothing of what initialize sends
    // directly. `make` is handed `type` and must return a new controller, whose one reference the
    // fixture then owns.
    explicit ControllerUnderTest(int type = StereoSingle, const std::function<void()>& adjustBeans = {},
                                 const std::function<TestController*(int)>& make = {},
                                 Linux::IRunLoop* runLoop = nullptr)
    {
        // The standard beans come first so that `adjustBeans` can put its own in their place, and
        // both steps precede the constructor and initialize, which may look beans up.
        vexo::test::registerControllerBeans();
        if (adjustBeans)
            adjustBeans();
        controller = make ? make(type) : new TestController(type);
        host = new TestHostApplication(runLoop);
        handler = new RecordingComponentHandler();
        peer = new RecordingPoint();
        // The answer is stored, not asserted, because some tests bring up a controller that is
        // meant to fail and still need the fixture afterwards.
        initialized = controller->initialize(static_cast<IHostApplication*>(host));
        controller->setComponentHandler(handler);
        controller->connect(peer);
    }
    ~ControllerUnderTest()
    {
        // Terminate runs while handler, peer and host are still alive, so calls made during
        // shutdown find their targets. The fixture's own references are given back only after the
        // controller's.
        controller->terminate();
        controller->disconnect(peer);
        controller->release();
        peer->release();
        handler->release();
        host->release();
        // The bean registry is shared by the whole process. Clearing it keeps a bean replaced by
        // one case, such as a factory that makes nothing, out of the next fixture.
        JOX::AppContext::get().clear();
    }
    // Dereferences without a check, so it must not be called while the controller answers no
    // container, as NoContainerController does until its `hide` is false.
    JOX::IParamContainer& container() { return *controller->getParamContainer(); }
    // Reduces the recorded host calls to their kinds and keeps their order, so a whole edit
    // sequence can be compared with one expected vector.
    std::vector<HandlerCall::Kind> handlerKinds() const
    {
        std::vector<HandlerCall::Kind> kinds;
        for (const auto& call : handler->calls())
            kinds.push_back(call.kind);
        return kinds;
    }

    TestController* controller;
    TestHostApplication* host;
    RecordingComponentHandler* handler;
    RecordingPoint* peer;
    // What initialize answered. Tests that need a working controller assert kResultOk on it before
    // they touch the container.
    tresult initialized;
};

// Searches by index, because the host interface lists parameters by position and not by id. A
// missing id records a failure and gives a zeroed info back, so the calling test runs on and its
// later comparisons may fail as well.
ParameterInfo infoOf(IEditController& controller, ParamID id)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk && info.id == id)
            return info;
    }
    ADD_FAILURE() << "no host parameter " << id;
    return {};
}

// The same search as infoOf without the recorded failure, for tests in which absence is the
// expected result.
bool hasHostParameter(IEditController& controller, ParamID id)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk && info.id == id)
            return true;
    }
    return false;
}

TEST(VST3Controller, RegistersTheHostParameters)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    EXPECT_FALSE(hasHostParameter(*c.controller, vexo::test::Hidden)) << "not editable";
    const auto gain = infoOf(*c.controller, vexo::test::Gain);
    EXPECT_EQ(StringConvert::convert(std::u16string_view(gain.title)), "Gain");
    EXPECT_EQ(StringConvert::convert(std::u16string_view(gain.units)), "dB");
    EXPECT_EQ(gain.flags, ParameterInfo::kCanAutomate);
    EXPECT_DOUBLE_EQ(gain.defaultNormalizedValue, 0.5);
    const auto mode = infoOf(*c.controller, vexo::test::Mode);
    EXPECT_EQ(mode.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsList);
    // The step count is one less than the number of entries: 2 stands for the three entries 0, 1
    // and 2. The default entry 2 is therefore 2 / 2 = 1.0 when normalized.
    EXPECT_EQ(mode.stepCount, 2);
    EXPECT_DOUBLE_EQ(mode.defaultNormalizedValue, 1.0) << "its own default entry, 2 of 0..2";
    const auto bypass = infoOf(*c.controller, vexo::test::Bypass);
    EXPECT_EQ(bypass.flags, 65537);
    EXPECT_EQ(c.controller->getKnobMode(), kLinearMode);

    String128 text{};
    ASSERT_EQ(static_cast<IEditController*>(c.controller)->getParamStringByValue(vexo::test::Freq, 1.0, text), kResultOk);
    EXPECT_EQ(StringConvert::convert(std::u16string_view(text)), "20000") << "the log mapper's own text";
    ASSERT_EQ(static_cast<IEditController*>(c.controller)->getParamStringByValue(vexo::test::Bypass, 1.0, text), kResultOk);
    EXPECT_EQ(StringConvert::convert(std::u16string_view(text)), "On");
}

/// Ticks of the shared timer only when the test fires them: nothing the
/// controller queued runs in between.
struct ManualTicks {
    // Members are initialized before this body runs, so the backend is complete when its address
    // is handed over. Declare a ManualTicks before the ControllerUnderTest: the controller then
    // starts its timers on this backend and is terminated before the old one returns.
    ManualTicks() { previous = JOX::JOXTimer::replaceMessageLoopBackend(&backend); }
    // The previous backend goes back while `backend` still exists, as members are destroyed only
    // after this body. The shared timer is thus not left with a dangling pointer.
    ~ManualTicks() { JOX::JOXTimer::replaceMessageLoopBackend(previous); }
    JOX::ManualTimerBackend backend;
    JOX::ITimerBackend* previous = nullptr;
};

// One value the host sets, the result it must get and what both the controller and the container
// must hold afterwards.
struct HostValueCase {
    const char* name;
    ParamID id;
    double value;
    tresult answer;
    double stored; // getParamNormalized afterwards
};

// Finite values outside 0..1 are accepted and clamped, so 2.0 is stored as 1.0 and -1.0 as 0.0.
// NaN and both infinities are refused, not clamped, and leave the old value standing. An unknown
// id is refused too and reads as 0.0.
TEST(VST3Controller, HostValuesAreClampedAndNoNumbersOrUnknownIdsRefused)
{
    constexpr ParamID Unknown = 777;
    const double inf = std::numeric_limits<double>::infinity();
    const HostValueCase cases[] = {
        {"InRange", vexo::test::Gain, 0.25, kResultOk, 0.25},
        {"AboveOne", vexo::test::Gain, 2.0, kResultOk, 1.0},
        {"BelowZero", vexo::test::Gain, -1.0, kResultOk, 0.0},
        {"Huge", vexo::test::Gain, 1e300, kResultOk, 1.0},
        {"NaN", vexo::test::Gain, std::numeric_limits<double>::quiet_NaN(), kResultFalse, 0.5},
        {"PlusInfinity", vexo::test::Gain, inf, kResultFalse, 0.5},
        {"MinusInfinity", vexo::test::Gain, -inf, kResultFalse, 0.5},
        {"UnknownId", Unknown, 0.75, kResultFalse, 0.0},
    };
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    auto* edit = static_cast<IEditController*>(c.controller);
    for (const auto& k : cases) {
        // Each case starts with Gain at 0.5, a value none of them sends, so a refused number shows
        // as an unchanged 0.5. In the unknown id's case this touches Gain only, and the reads
        // below ask for 777.
        ASSERT_EQ(edit->setParamNormalized(vexo::test::Gain, 0.5), kResultOk) << k.name;
        EXPECT_EQ(edit->setParamNormalized(k.id, k.value), k.answer) << k.name;
        EXPECT_DOUBLE_EQ(edit->getParamNormalized(k.id), k.stored) << k.name;
        EXPECT_DOUBLE_EQ(c.container().getParameterValue(k.id), k.stored) << k.name;
    }
}

struct OneWayCase {
    const char* name;
    ParamID id;
    double value;
    bool fromHost;     // the host's setParamNormalized, else the core's own entry
    std::size_t hostStores; // calls of the adapter's host store by the core
};

// Sends a value in through the host's entry or the core's own and checks four places: the
// adapter's store toward the host, the kit's parameter object, the container and the editor. A
// value set by the host must reach the last three without being stored back to the host.
TEST(VST3Controller, AHostChangeGoesOneWayAndItsParameterStillHoldsTheValue)
{
    const OneWayCase cases[] = {
        {"HostGain", vexo::test::Gain, 0.25, true, 0},
        {"HostModeList", vexo::test::Mode, 1.0, true, 0},
        {"HostFreqMapped", vexo::test::Freq, 0.75, true, 0},
        // A change from the editor or a replay reaches the host through the
        // adapter's store, as before.
        {"CoreGain", vexo::test::Gain, 0.625, false, 1},
    };
    ManualTicks ticks; // nothing the core queued runs in between
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    auto* edit = static_cast<IEditController*>(c.controller);
    for (const auto& k : cases) {
        // Drops what initialize and the previous case recorded, so the counts below belong to this
        // value alone.
        c.controller->clearRecords();
        if (k.fromHost)
            ASSERT_EQ(edit->setParamNormalized(k.id, k.value), kResultOk) << k.name;
        else
            ASSERT_TRUE(c.controller->setParamNormalizedEntry(k.id, k.value, true, true, false)) << k.name;
        EXPECT_EQ(c.controller->hostStores().size(), k.hostStores) << k.name;
        // The qualified call skips the controller's override and reads the kit's own parameter
        // object. With the container read below, a value that reached only one of the two is
        // noticed.
        EXPECT_DOUBLE_EQ(c.controller->EditController::getParamNormalized(k.id), k.value)
            << k.name << ": the host parameter object holds the value";
        EXPECT_DOUBLE_EQ(c.container().getParameterValue(k.id), k.value) << k.name;
        const auto shown = c.controller->editorValues();
        // The pairs are compared exactly, so the editor must get the normalized number unchanged.
        // This holds for the mapped Freq too: it must be shown 0.75 and not the frequency. A
        // second refresh with the same value would raise the count to 2.
        const auto times = std::count(shown.begin(), shown.end(), std::make_pair(static_cast<std::uint32_t>(k.id), k.value));
        EXPECT_EQ(times, 1) << k.name << ": the editor is given the value once";
    }
}

TEST(VST3Controller, AHostChangeTracesItsScopesWhileTraceIsOn)
{
    const char* scopes[] = {
        "JOX::Vst::VST3ControllerCon::setParamNormalized",
        "JOX::DefaultPluginController::setParamNormalizedEntry",
        "JOX::DefaultPluginController::processConfigParam",
        "JOX::Vst::VST3ControllerCon::performEdit",
    };
    vexo::test::LogCapture log; // TRACE on
    ManualTicks ticks;
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    auto* edit = static_cast<IEditController*>(c.controller);
    ASSERT_EQ(edit->setParamNormalized(vexo::test::Gain, 0.25), kResultOk);
    // The host's change above is not stored back to the host, so the edit scope is driven by a
    // call of its own.
    ASSERT_EQ(c.controller->performEdit(vexo::test::Gain, 0.5), kResultOk);
    for (const char* scope : scopes) {
        // The scope's first line and its end line with the time.
        EXPECT_GE(vexo::test::LogCapture::count(log.lines(), 5, scope), 2u) << scope;
        EXPECT_TRUE(log.has(5, std::string(scope) + ", TIME: ")) << scope;
    }
}

// The fixture has already initialized the controller once. The second call uses the same host
// context and must be refused before it adds parameters, which would otherwise raise the count.
TEST(VST3Controller, SecondInitializeIsRefusedAndRegistersNothingTwice)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    const int32 count = c.controller->getParameterCount();
    EXPECT_EQ(c.controller->initialize(static_cast<IHostApplication*>(c.host)), kResultFalse);
    EXPECT_EQ(c.controller->getParameterCount(), count);
}

// The unit link's ready flag ---------------------------------------------------

/// A constant container whose ids cannot be read: registering the host
/// parameters throws what `raise` throws.
class ThrowingConstants : public JOX::ConfigParamContainer {
public:
    // `raise` must hold a function, since calling an empty std::function throws
    // std::bad_function_call, which is not the exception a case asks for.
    explicit ThrowingConstants(std::function<void()> raise)
        : JOX::ConfigParamContainer(JOX::ConnectionParamOptions{}, 3, std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2)
        , raise_(std::move(raise))
    {
    }
    using JOX::ConfigParamContainer::getParameterIds;
    // The using-declaration above keeps the base's other overloads of this name visible, which
    // this override would otherwise hide.
    std::vector<std::uint32_t> getParameterIds() const override
    {
        // The functions the tests pass all throw, so the return below is there for the signature
        // only.
        raise_();
        return {};
    }

private:
    std::function<void()> raise_;
};

// Meant to be called from `adjustBeans`: after the standard beans, whose constant container it
// takes the place of, and before the controller is made.
void registerThrowingConstants(std::function<void()> raise)
{
    JOX::AppContext::get().registerBean<JOX::IParamContainer>(JOX::BeanKeys::ConstantParamContainer,
                                                              std::make_unique<ThrowingConstants>(std::move(raise)));
}

/// A container factory that makes nothing: the core cannot come up.
class NullContainerFactory : public JOX::IFactory<JOX::IParamContainer> {
public:
    // The null is the failure itself: the core asks for its container, gets none and reports that
    // it cannot come up.
    std::unique_ptr<JOX::IParamContainer> create() override { return nullptr; }
};

/// The core comes up, then answers no container.
class NoContainerController : public TestController {
public:
    using TestController::TestController;
    JOX::IParamContainer* getParamContainer() override { return hide ? nullptr : TestController::getParamContainer(); }
    // Starts true because initialize runs inside the fixture's constructor, before a test can
    // reach the object. It must be false again before the fixture ends, so that terminate finds
    // the container.
    bool hide = true;
};

/// The core's initialisation throws instead of answering.
class ThrowingCoreController : public TestController {
public:
    using TestController::TestController;
    // Throws in place of the core's start, so the ready flag must still be unset when initialize
    // gives up.
    bool initializePlugin(int) override { throw std::runtime_error("core broke"); }
};

// One way through initialize. An empty `adjustBeans` leaves the standard beans as they are, and an
// empty `make` gives a plain TestController.
struct ReadyCase {
    const char* name;
    std::function<void()> adjustBeans;
    std::function<TestController*(int)> make;
    tresult result;
    bool ready;
    const char* logged; ///< the ERROR line of the path taken; null: none
};

// The ready flag follows the core and not the result of initialize. The two cases in which the
// core does not come up leave it unset. The four that fail later, on a missing container or while
// parameters are registered, answer kResultFalse and still have it set.
TEST(VST3Controller, UnitLinkIsReadyOnEveryPathAfterTheCoreCameUp)
{
    // The logged texts tell the catch arms apart. A std::runtime_error is logged with the prefix
    // "logic_error Exception:", another std::exception with "Exception:" alone, and a thrown int,
    // which has no text, with a fixed line.
    const ReadyCase cases[] = {
        {"CoreUp", {}, {}, kResultOk, true, nullptr},
        {"CoreFails",
         [] {
             JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IParamContainer>>(
                 JOX::BeanKeys::ParamContainer, std::make_unique<NullContainerFactory>());
         },
         {}, kResultFalse, false, "Can't create container, PLUGIN will be terminated!"},
        {"CoreThrows", {}, [](int type) -> TestController* { return new ThrowingCoreController(type); },
         kResultFalse, false, "logic_error Exception: core broke"},
        {"NoContainer", {}, [](int type) -> TestController* { return new NoContainerController(type); },
         kResultFalse, true, "Container is NULL!"},
        {"RegisteringThrowsRuntimeError",
         [] { registerThrowingConstants([] { throw std::runtime_error("bean_not_found: X"); }); }, {}, kResultFalse,
         true, "logic_error Exception: bean_not_found: X"},
        {"RegisteringThrowsOtherException",
         [] { registerThrowingConstants([] { throw std::logic_error("bad table"); }); }, {}, kResultFalse, true,
         "Exception: bad table"},
        {"RegisteringThrowsAnythingElse", [] { registerThrowingConstants([] { throw 42; }); }, {}, kResultFalse, true,
         "UNKNOWN EXCEPTION! preventing application crash!"},
    };
    for (const auto& t : cases) {
        // Opened before the fixture, since the expected line is written while its constructor runs
        // initialize.
        vexo::test::LogCapture log;
        ControllerUnderTest c(StereoSingle, t.adjustBeans, t.make);
        EXPECT_EQ(c.initialized, t.result) << t.name;
        EXPECT_EQ(c.controller->getMasterEntry().isReady(), t.ready) << t.name;
        if (t.logged != nullptr) {
            EXPECT_TRUE(log.has(1, t.logged)) << t.name;
        }
        // Gives the container back before the fixture's destructor calls terminate at the end of
        // this iteration. For the other controllers the cast yields null and nothing happens.
        if (auto* hiding = dynamic_cast<NoContainerController*>(c.controller))
            hiding->hide = false;
    }
}

// Saves a state, changes Gain, restores and then looks at each party in turn: the values, the
// start-up parameter 116, the list of applied parameters, the host handler and the processor. The
// host's restart is held back by the manual ticks until the test fires one.
TEST(VST3Controller, StateRoundTripsWithTheStartUpFlagAroundTheRestore)
{
    ManualTicks ticks;
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    c.container().setParameterValue(vexo::test::Gain, 0.75);
    c.container().setParameterValue(101, 0.25);
    auto* saved = new MemoryStream();
    ASSERT_EQ(c.controller->getState(saved), kResultOk);
    ASSERT_GT(saved->getSize(), 0);

    // Moves Gain away from the saved 0.75, so that finding 0.75 later proves the restore wrote it.
    c.container().setParameterValue(vexo::test::Gain, 0.1);
    // From here on, handler and peer hold only what the restore causes.
    c.handler->clear();
    c.peer->clear();
    // Runs inside setState, at the moment the core applies the parameters. That is the only time
    // at which the restoring flag can be seen set from outside.
    c.controller->duringSetParams = [&] {
        EXPECT_TRUE(c.controller->isRestoringState());
        c.controller->setDirty(true); // must not reach the host meanwhile
    };
    // A new stream begins at its first byte, while the saved one stands behind what getState
    // wrote. Both are kept until the end, as this one is made from the other's bytes.
    auto* restore = new MemoryStream(saved->getData(), saved->getSize());
    EXPECT_EQ(c.controller->setState(restore), kResultOk);
    EXPECT_DOUBLE_EQ(c.container().getParameterValue(vexo::test::Gain), 0.75);
    EXPECT_DOUBLE_EQ(c.controller->getParamNormalized(vexo::test::Gain), 0.75);
    EXPECT_DOUBLE_EQ(c.controller->EditController::getParamNormalized(vexo::test::Gain), 0.75)
        << "the core's bulk application reaches the host parameter object";

    // Asserted because back() on an empty vector is undefined; an empty record would mean that the
    // restore applied nothing.
    ASSERT_FALSE(c.controller->startUpSeenBySetParams.empty());
    EXPECT_DOUBLE_EQ(c.controller->startUpSeenBySetParams.back(), 1.0) << "116 is 1 while the restore applies";
    // Every parameter but the commands, whose stored values would run them
    // (the menu's first item stores the preset clipboard).
    const auto& applied = c.controller->lastSetParams;
    EXPECT_EQ(std::count(applied.begin(), applied.end(), vexo::test::Gain), 1);
    EXPECT_EQ(std::count_if(applied.begin(), applied.end(),
                            [&](std::uint32_t id) { return c.container().isCommandParameter(id); }),
              0);
    // Completes the check above: with no command in the list, its length must equal the number of
    // other parameters in the container. One parameter left out or sent twice changes the length.
    const auto all = c.container().getParameterIds();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](std::uint32_t id) { return !c.container().isCommandParameter(id); }),
              static_cast<std::ptrdiff_t>(applied.size()));
    EXPECT_DOUBLE_EQ(c.container().getParameterValue(116), 0.0) << "and 0 afterwards";
    EXPECT_FALSE(c.controller->isRestoringState());
    const auto kinds = c.handlerKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HandlerCall::SetDirty), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HandlerCall::Restart), 0)
        << "the host's restart never comes from inside its own setState";

    // The connection parameters go to the processor in this order.
    std::vector<std::string> sent;
    for (const auto& id : c.peer->ids())
        if (id == "JOX_PARAM_101" || id == "JOX_PARAM_108" || id == "JOX_PARAM_103" || id == "JOX_PARAM_110" ||
            id == "JOX_PARAM_102" || id == "JOX_PARAM_109")
            sent.push_back(id);
    // Applying all parameters may send some of these ids earlier and in another order, so only the
    // last six count. With eight collected, for example, entries 2 to 7 are compared. Fewer than
    // six would put the start of the range before the vector's begin.
    ASSERT_GE(sent.size(), 6u);
    const std::vector<std::string> tail(sent.end() - 6, sent.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"JOX_PARAM_101", "JOX_PARAM_108", "JOX_PARAM_103", "JOX_PARAM_110",
                                              "JOX_PARAM_102", "JOX_PARAM_109"}));
    // Lets the queued work run. The restart was kept out of setState by queuing it, so it can
    // appear only after this tick.
    ASSERT_TRUE(ticks.backend.fire(10));
    ASSERT_FALSE(c.handler->calls().empty());
    EXPECT_EQ(c.handler->calls().back().kind, HandlerCall::Restart) << "it comes with the next tick";
    EXPECT_EQ(static_cast<int32>(c.handler->calls().back().value), kParamValuesChanged);
    c.controller->setDirty(true);
    EXPECT_EQ(c.handler->calls().back().kind, HandlerCall::SetDirty) << "after the restore it reaches the host";
    saved->release();
    restore->release();
}

// Copies the bytes out before the stream is released, so states can be compared after it is gone.
// It uses EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<std::uint8_t> stateBytes(IEditController& controller)
{
    auto* stream = new MemoryStream();
    EXPECT_EQ(controller.getState(stream), kResultOk);
    std::vector<std::uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
    stream->release();
    return bytes;
}

// Feeds 300 damaged copies of a real chunk to setState. For each refusal it checks that no
// listener was called and that the saved state is still the same byte for byte.
TEST(VST3Controller, ARefusedChunkChangesNothingAndTellsNoOne)
{
    ManualTicks ticks;
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    // The chunk to be damaged carries Gain 0.75 while the live state holds 0.25, so a refused
    // chunk that had been applied in part would show.
    c.container().setParameterValue(vexo::test::Gain, 0.75);
    const auto real = stateBytes(*c.controller);
    c.container().setParameterValue(vexo::test::Gain, 0.25);
    const auto before = stateBytes(*c.controller);

    // A fixed seed gives the same damage on every run with the same standard library, so a round
    // number in a failure message can be reproduced.
    std::mt19937 random(1218);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        // A real chunk with a cut or a random tail after some point.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, real.size() - 1)(random);
        // `at` is at most size - 1, so at least the last byte is always missing. Even rounds stop
        // at the cut; odd rounds add 24 random bytes, which can make the chunk longer than the
        // real one.
        std::vector<std::uint8_t> damaged(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(at));
        if (round % 2 == 1)
            for (int n = 0; n < 24; ++n)
                damaged.push_back(static_cast<std::uint8_t>(random()));
        // All three recorders are emptied in each round, so a call found below was caused by this
        // chunk.
        c.handler->clear();
        c.peer->clear();
        c.controller->calls.clear();
        auto* stream = new MemoryStream(damaged.data(), static_cast<TSize>(damaged.size()));
        const tresult answer = c.controller->setState(stream);
        stream->release();
        if (answer == kResultOk) {
            // A shorter chunk that loads: back to the state under test.
            auto* back = new MemoryStream(before.data(), static_cast<TSize>(before.size()));
            // Later rounds compare with `before`, so an accepted chunk has to be undone. The
            // restart that this restore queues stays with the manual ticks and cannot disturb the
            // next round's check for an empty handler.
            ASSERT_EQ(c.controller->setState(back), kResultOk);
            back->release();
            continue;
        }
        ++refused;
        EXPECT_EQ(answer, kResultFalse);
        EXPECT_TRUE(c.handler->calls().empty()) << "no restart or edit reaches the host, round " << round;
        EXPECT_TRUE(c.peer->ids().empty()) << "nothing reaches the processor or the unit, round " << round;
        EXPECT_TRUE(c.controller->calls.empty()) << "the editor is not refreshed, round " << round;
        EXPECT_FALSE(c.controller->isRestoringState());
        EXPECT_DOUBLE_EQ(c.container().getParameterValue(116), 0.0);
        EXPECT_DOUBLE_EQ(c.controller->getParamNormalized(vexo::test::Gain), 0.25);
        // Compares the complete saved state, which also covers parameters not named here. It is an
        // ASSERT because a changed state would make every later round fail for the same reason.
        ASSERT_EQ(stateBytes(*c.controller), before) << "round " << round;
    }
    // Keeps the test from passing without having checked anything: were nearly all damaged chunks
    // accepted, the checks above would hardly run.
    EXPECT_GT(refused, 50);

    const std::uint8_t garbage[] = {0xFF, 0x00, 0x12};
    auto* stream = new MemoryStream(garbage, sizeof garbage);
    c.handler->clear();
    EXPECT_EQ(c.controller->setState(stream), kResultFalse);
    EXPECT_TRUE(c.handler->calls().empty());
    stream->release();
}

/// A host stream that takes only part of a write, or refuses it.
class StingyStream : public FObject, public IBStream {
public:
    explicit StingyStream(bool refuse) : refuse_(refuse) {}
    // FUnknown is reached through FObject because both bases derive from it and a direct
    // conversion would be ambiguous. For an unknown interface the pointer is set to null, as COM
    // rules require.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (queryAs<IBStream>(this, iid, obj) || queryAs<FUnknown, FObject>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    // Both bases declare the reference count methods; these two overrides send them to the one
    // counter in FObject, whichever interface the caller holds.
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }
    // Reports zero bytes as well as failure, so a caller that looks only at the count does not use
    // its buffer. `done` is optional in the stream interface, hence the null check.
    tresult PLUGIN_API read(void*, int32, int32* done) override
    {
        if (done != nullptr)
            *done = 0;
        return kResultFalse;
    }
    // A refusal leaves `done` untouched. A short write answers kResultOk and reports half, so 101
    // bytes give 50; only a caller that compares the count with what it asked for notices the
    // loss.
    tresult PLUGIN_API write(void*, int32 count, int32* done) override
    {
        if (refuse_)
            return kResultFalse;
        if (done != nullptr)
            *done = count / 2;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64*) override { return kResultFalse; }

private:
    bool refuse_;
};

// getState has to fail both on the stream's result and on a byte count that is too small,
// otherwise the host would keep a truncated state as a good one. A null stream is refused as well.
TEST(VST3Controller, RefusedOrShortWriteFailsGetState)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    for (const bool refuse : {true, false}) {
        auto* stream = new StingyStream(refuse);
        EXPECT_EQ(c.controller->getState(stream), kResultFalse) << (refuse ? "refused" : "short");
        stream->release();
    }
    EXPECT_EQ(c.controller->getState(nullptr), kResultFalse);
}

// The component state sends the element ids. The processor keeps no state:
// an empty one republishes nothing (initialize set up what follows from the
// configuration parameters), one with bytes republishes every parameter but
// the commands, whose stored values would run them.
TEST(VST3Controller, ComponentStateSendsTheElementIds)
{
    const struct {
        const char* name;
        int type;
        bool writesId;
    } cases[] = {{"StereoSingle", 2, true}, {"Mono", 0, true}, {"QuadChannel", 4, false}};
    for (const auto& t : cases) {
        // Each type is run with a null state and with three arbitrary bytes. Their content does
        // not matter, only that there are some.
        for (const bool withBytes : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (withBytes ? ", a state with bytes" : ", no state"));
            ControllerUnderTest c(t.type);
            ASSERT_EQ(c.initialized, kResultOk);
            std::size_t configuration = 0;
            std::size_t state = 0;
            // Counts from the container itself what each call should apply, so the test holds when
            // parameters are added. An ordinary parameter counts for the state only, an extended
            // one for both, and a command for neither.
            for (const std::uint32_t id : c.container().getParameterIds()) {
                const bool command = c.container().isCommandParameter(id);
                configuration += c.container().isExtendedParameter(id) && !command ? 1 : 0;
                state += command ? 0 : 1;
            }
            // The recorder writes each bulk application as text with its number of parameters, so
            // a match checks that number as well as the call.
            const auto setParamsOf = [&](std::size_t count) {
                return std::count(c.controller->calls.begin(), c.controller->calls.end(),
                                  "setParams " + std::to_string(count) + " 1");
            };
            EXPECT_EQ(setParamsOf(configuration), 1) << "initialize sets the configuration up";
            // Set to zero so that an id written by setComponentState can be seen; the records are
            // emptied for the same reason.
            c.container().setParameterValue(100, 0.0);
            c.peer->clear();
            c.controller->calls.clear();
            const std::uint8_t bytes[] = {1, 2, 3};
            // The smart pointer adopts the reference that `new` gave and releases it at the end of
            // the iteration, also when an ASSERT returns early.
            IPtr<MemoryStream> stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes, sizeof bytes));
            EXPECT_EQ(c.controller->setComponentState(withBytes ? stream.get() : nullptr), kResultOk);
            const auto messages = c.peer->messages();
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0].id, "PluginId");
            EXPECT_TRUE(messages[0].intId.has_value());
            const bool written = c.container().getParameterValue(100) != 0.0;
            // An id of 0 cannot be told from the zero set above, so a write is expected only for a
            // type that writes its id and for an id other than 0.
            EXPECT_EQ(written, t.writesId && *messages[0].intId != 0);
            EXPECT_EQ(setParamsOf(state), withBytes ? 1 : 0);
            // Counts bulk applications of whatever size, so an extra one with another number of
            // parameters, which the exact match above would miss, also fails.
            EXPECT_EQ(std::count_if(c.controller->calls.begin(), c.controller->calls.end(),
                                    [](const std::string& call) { return call.rfind("setParams", 0) == 0; }),
                      withBytes ? 1 : 0);
        }
    }
}

TEST(VST3Controller, EditsTowardTheHost)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    c.handler->clear();
    EXPECT_FALSE(c.controller->performEditHost(1000, 1.0));
    EXPECT_FALSE(c.controller->performEditHost(1001, 1.0));
    EXPECT_TRUE(c.handler->calls().empty()) << "undo and redo never reach the host";
    EXPECT_TRUE(c.controller->beginEditHost(vexo::test::Gain));
    EXPECT_TRUE(c.controller->performEditHost(vexo::test::Gain, 0.5));
    EXPECT_TRUE(c.controller->endEditHost(vexo::test::Gain));
    EXPECT_EQ(c.handlerKinds(),
              (std::vector<HandlerCall::Kind>{HandlerCall::BeginEdit, HandlerCall::PerformEdit, HandlerCall::EndEdit}));
    // From now on the host handler refuses, and beginEditHost must pass the refusal on and log it.
    // The log is opened only afterwards, so it holds nothing of the edits that succeeded.
    c.handler->setAnswer(kResultFalse);
    vexo::test::LogCapture log;
    EXPECT_FALSE(c.controller->beginEditHost(vexo::test::Gain));
    EXPECT_TRUE(log.has(5, "Can't begin Edit for param: 0, probably this parameter isn't part of HOST configuration"));
    EXPECT_FALSE(c.controller->hostCheck());
}

TEST(VST3Controller, ValuesFromTheCoreReachHostParametersAndTheProcessor)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    c.peer->clear();
    // The result tells whether a host parameter took the value and not whether the value was used:
    // 139 does reach the processor and is still answered with false, just like 7, which goes
    // nowhere.
    EXPECT_TRUE(c.controller->applyParamFromCore(vexo::test::Gain, 0.25)) << "a host parameter";
    EXPECT_FALSE(c.controller->applyParamFromCore(139, 1.0)) << "no host parameter: to the processor";
    EXPECT_FALSE(c.controller->applyParamFromCore(7, 0.5)) << "neither";
    const auto ids = c.peer->ids();
    EXPECT_EQ(ids, (std::vector<std::string>{"JOX_PARAM_139"}));
    // The host parameter object itself (the kit's own answer, not the
    // container's) holds the value.
    EXPECT_DOUBLE_EQ(c.controller->EditController::getParamNormalized(vexo::test::Gain), 0.25);
}

// The host's run loop ------------------------------------------------------------

TEST(VST3Controller, TheRunLoopOfTheHostContextCarriesTheUpdaterAndEveryHostCall)
{
    // Held outside the inner block so that the loop outlives the fixture and its timers can be
    // counted after terminate.
    auto loop = IPtr<vexo::test::vst3::TestPlugFrame>::adopt(new vexo::test::vst3::TestPlugFrame);
    {
        ControllerUnderTest c(StereoSingle, {}, {}, loop.get());
        ASSERT_EQ(c.initialized, kResultOk);
        ASSERT_GE(loop->timerCount(), 1u) << "the core's updater runs on the host's loop from the start";
        // Work queued from another thread (as the unit link and the
        // processor's messages do) waits for the host's loop.
        c.handler->clear();
        // Joined at once, so both updates are queued before the checks and come from a thread that
        // differs from the one that fires the loop.
        std::thread([&] {
            c.controller->pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, vexo::test::Gain, 1.0));
            // For this kind of update the value marks the phase: 1.0 arrives at the host as
            // BeginEdit and 0.0 as EndEdit.
            c.controller->pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, vexo::test::Gain, 0.0));
        }).join();
        EXPECT_TRUE(c.handler->calls().empty()) << "the host's loop has not ticked yet";
        // The timers run on the test's own thread, which is why each recorded call must carry this
        // thread's id and not that of the thread that queued it.
        EXPECT_GE(loop->fireTimers(), 1);
        const auto calls = c.handler->calls();
        ASSERT_FALSE(calls.empty());
        for (const auto& call : calls)
            EXPECT_EQ(call.thread, std::this_thread::get_id()) << "call kind " << call.kind;
        // The two edits, in order (the unit link's own status may come
        // between them: it is queued from its thread whenever it changes).
        std::vector<HandlerCall> edits;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(edits),
                     [](const HandlerCall& call) { return call.id == vexo::test::Gain; });
        ASSERT_FALSE(edits.empty());
        EXPECT_EQ(edits.front().kind, HandlerCall::BeginEdit);
        EXPECT_EQ(edits.back().kind, HandlerCall::EndEdit);
    }
    EXPECT_EQ(loop->timerCount(), 0u) << "terminate hands the timers back";
}

// Two controllers live side by side without a run loop and may log the notice once between them.
// The check is for at most one line, so it also holds when the notice was already given earlier in
// the process.
TEST(VST3Controller, WithoutARunLoopTheTimersStayOnTheirThreadAndTheLogSaysSoOnce)
{
    vexo::test::LogCapture log;
    {
        ControllerUnderTest first;
        ControllerUnderTest second;
        ASSERT_EQ(first.initialized, kResultOk);
        ASSERT_EQ(second.initialized, kResultOk);
    }
    EXPECT_LE(vexo::test::LogCapture::count(log.defaultLines(), "The host offers no run loop"), 1u);
}

TEST(VST3Controller, MessagesFromTheProcessor)
{
    ControllerUnderTest c;
    ASSERT_EQ(c.initialized, kResultOk);
    // Builds one message, lets `fill` add its attributes, delivers it and releases it only after
    // notify has returned. The result is handed back for the calls that check it.
    const auto send = [&](const char* id, auto&& fill) {
        auto* message = new HostMessage();
        message->setMessageID(id);
        fill(*message->getAttributes());
        const tresult result = c.controller->notify(message);
        message->release();
        return result;
    };
    // Without the id attribute the message is refused. With it, below, the message is taken but
    // must leave parameter 101 as it was.
    EXPECT_EQ(send("ConnectionId", [](IAttributeList&) {}), kResultFalse);
    const double before = c.container().getParameterValue(101);
    send("ConnectionId", [](IAttributeList& a) { a.setInt("ID", 5); });
    EXPECT_DOUBLE_EQ(c.container().getParameterValue(101), before) << "changes nothing";
    vexo::test::LogCapture log;
    // The parameter number is read from the end of the message id and the value from the
    // attribute; the log line shows that both arrived.
    send("JOX_PARAM_LINKED_31", [](IAttributeList& a) { a.setFloat("VALUE", 0.5); });
    EXPECT_TRUE(log.has(3, "VST3 Controller received param: 31, value: 0.5"));
    EXPECT_EQ(c.controller->notify(nullptr), kInvalidArgument);
}

// Both names are answered with null. What sets "editor" apart is the error line, which the test
// finds in the log.
TEST(VST3Controller, OnlyTheEditorViewIsServed)
{
    ControllerUnderTest c;
    vexo::test::LogCapture log;
    EXPECT_EQ(c.controller->createView("other"), nullptr);
    EXPECT_EQ(c.controller->createView("editor"), nullptr);
    EXPECT_TRUE(log.has(1, "No Slint plugin view for this mode; VSTGUI uidesc fallback is removed."));
}

} // namespace
