// The connection manager against simulated units, once with the units in
// this process (direct mode) and once in the simulated service, started as
// a real process (service mode). The same expectations hold in both.
#include <unit/hw_config_reply.h>
#include <unit_config/reply_handler_sync.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_runtime/scenario_runtime.h>
#include <unit/config_ext_set_request.h>
#include <unit/default_send_msg.h>
#include <unit/message_type.h>
#include <unit/param_change_msg.h>
#include <unit/simple_seq_generator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace JOX;
using Frame = std::vector<std::uint8_t>;

// Runs requests, replies and notices between the program, the runtime and four scripted units.
// SetUp configures the runtime for the mode under test and waits until all four units are listed;
// a test then takes a proxy or an element by unit id, sends frames, and checks what listeners
// received and what the simulation logged as arrived. Listeners are registered before the frame
// that triggers them and removed before they go out of scope. Injected faults alter the answers to
// a given message type for a given number of times.
constexpr const char* scenarioText = "restart-delay-ms 50\n"
                                     "unit id=1000 type=1\n"
                                     "unit id=1001 type=22 parent=1000 slot=0\n"
                                     "unit id=1234 type=3 parent=1000 slot=1 params=12\n"
                                     "unit id=2002 type=24 slot=254 params=12,12 wide=1\n";

/// Counts replies; remembers the last one.
class CountingListener : public IReplyListener {
public:
    // May run on a thread other than the test's, hence the lock shared with the readers. The count
    // and the last reply change together, so a test that has seen the new count finds its reply in
    // last().
    void onReply(std::shared_ptr<IReplyMessage> reply) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = std::move(reply);
        ++count_;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::shared_ptr<IReplyMessage> last() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    std::shared_ptr<IReplyMessage> last_;
};

/// Notes, at each update, whether a unit was connected then.
class UpdateWatcher : public IUpdateListener {
public:
    UpdateWatcher(IConnectionManager* manager, std::uint32_t watched) : manager_(manager), watched_(watched) {}
    // Asks the manager from inside its own callback. The flags are set and not cleared again, so a
    // polling test cannot miss a state that lasted only briefly.
    void update() override
    {
        std::shared_ptr<ConnectionEntry> entry;
        (manager_->getConnectionEntry(entry, watched_) ? present : absent) = true;
    }
    std::atomic<bool> present{false};
    std::atomic<bool> absent{false};

private:
    IConnectionManager* manager_;
    std::uint32_t watched_;
};

using Mode = vexo::test::Road;

class ConnectionManagerTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        const std::uint16_t port = vexo::test::freeTcpPort();
        vexo::test::writeServicePort(port);
        RuntimeOptions options;
        // service_ is passed in by reference so that the fixture owns the process in service mode
        // and can stop it in TearDown.
        ASSERT_TRUE(vexo::test::scenarioRuntimeOptions(GetParam(), scenarioText, service_, options));
        ASSERT_TRUE(VexoContextExt::configure(options));
        manager_ = VexoContext::getConnectionManager();
        ASSERT_TRUE(manager_->setup(0, 0, "sa", 0));
        ASSERT_TRUE(manager_->start());
        // The service sends its unit list right after the connection.
        ASSERT_TRUE(vexo::test::waitUntil([&] { return unitCount() == 4; }));
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, in which case the manager may not have been
        // fetched yet. The manager is released before the service it may be connected to is
        // stopped.
        if (manager_ != nullptr)
            manager_->release();
        service_.stop();
    }

    // Lists the units with the widest filters, which match all four of the scenario. The array is
    // discarded because callers need just the number.
    std::uint16_t unitCount()
    {
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        manager_->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
        return count;
    }

    // ASSERT needs a function returning void, so a failure is recorded with EXPECT and the caller
    // gets a null pointer to check.
    std::shared_ptr<IUnitProxy> proxy(std::uint32_t id)
    {
        std::shared_ptr<IUnitProxy> p;
        EXPECT_TRUE(manager_->getProxy(p, id));
        return p;
    }

    // Looks through everything logged for the unit, so frames that arrived before or after the
    // wanted one do not matter.
    static bool received(std::uint32_t id, const Frame& frame)
    {
        for (const Frame& f : SimulationControl::receivedFrames(id))
            if (f == frame)
                return true;
        return false;
    }

    sim::ServiceProcess service_;
    IConnectionManager* manager_ = nullptr;
};

TEST_P(ConnectionManagerTest, FindsTheUnitsChassisFirstWithTheirIdentity)
{
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    manager_->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    // Stops here on a wrong count, because the checks below index the array up to 3.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(units[0].getElementId(), 1000u);
    EXPECT_EQ(units[0].getNodeType(), 1u);
    EXPECT_EQ(units[1].getParentId(), 1000u);
    EXPECT_EQ(units[2].getElementId(), 1234u);
    EXPECT_EQ(units[2].getHWType(), 3);
    EXPECT_EQ(units[2].getSlot(), 1);
    EXPECT_EQ(units[2].getVersion().toString(), "19.0.5973");
    EXPECT_EQ(units[2].getSWStatus(), 1);
    EXPECT_EQ(units[3].getChannelCount(), 2);
    EXPECT_EQ(units[3].getSlot(), 254);

    // Narrowed to hardware type 24, which only unit 2002 has in the scenario.
    manager_->getConnectedUnits(units, 1, 24, 0xFFFF, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(units[0].getElementId(), 2002u);

    std::shared_ptr<ConnectionEntry> entry;
    EXPECT_FALSE(manager_->getConnectionEntry(entry, 4242));
    std::shared_ptr<IUnitProxy> none;
    EXPECT_FALSE(manager_->getProxy(none, 4242));
    EXPECT_EQ(none, nullptr);
}

TEST_P(ConnectionManagerTest, ParameterChangeArrivesAsTheExactBytesAndItsReplyReachesTheListener)
{
    auto unit = proxy(1234);
    ASSERT_TRUE(unit);
    CountingListener listener;
    ASSERT_TRUE(unit->addTypeListener(&listener, 1234, ReplyType::Generic));

    ParamChangeMsg change(0xFFFC, 1234, 7, 9);
    ASSERT_TRUE(unit->send(change));
    // The frame must match in full. Byte 12 holds the sequence number, and 0 there means the
    // message is not numbered, which is why the reply is awaited by its type and not by a number.
    const Frame expected{0x01, 0x01, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x09};
    EXPECT_TRUE(vexo::test::waitUntil([&] { return received(1234, expected); }));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return listener.count() == 1; }));
    const auto reply = std::dynamic_pointer_cast<GenericReply>(listener.last());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->getAnsweredType(), 1);
    EXPECT_EQ(reply->getValue(), 1);
    EXPECT_EQ(reply->getAddressA(), 1234u);
    // The listener is a local object known to the runtime by its address, so it has to be removed
    // before the test returns.
    unit->removeReplyListener(&listener);
}

TEST_P(ConnectionManagerTest, NumberedReplyReachesOnlyTheListenerOfItsSequence)
{
    auto unit = proxy(1234);
    DefaultSendMsg query;
    ASSERT_TRUE(query.buildRequest(1234, 0, 48, true));
    ReplyHandlerSync handler(20000);
    CountingListener other;
    ASSERT_TRUE(unit->addReplyListener(&handler, query.getSequence()));
    // The second listener waits on the neighbouring number. Numbers run from 1 to 255 and 0 means
    // none, so 255 is followed by 1.
    ASSERT_TRUE(unit->addReplyListener(&other, static_cast<std::uint8_t>(query.getSequence() == 255 ? 1 : query.getSequence() + 1)));
    ASSERT_TRUE(unit->send(query));
    const auto reply = std::dynamic_pointer_cast<HWConfigReply>(handler.wait());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->getCount(), 12);
    EXPECT_EQ(reply->getSequence(), query.getSequence());
    EXPECT_EQ(reply->getType(), 49);
    unit->removeReplyListener(&handler);
    EXPECT_EQ(other.count(), 0);
    unit->removeReplyListener(&other);
}

// A reply that its sender waits for may be handed over without the
// runtime's thread, but never ahead of what the unit sent before it, and the
// type listeners of its type still hear it there.
TEST_P(ConnectionManagerTest, AwaitedReplyFollowsTheCallbacksOfEarlierFramesAndReachesTypeListeners)
{
    auto unit = proxy(1234);
    CountingListener notices;
    CountingListener answers;
    ASSERT_TRUE(unit->addTypeListener(&notices, 1234, 29));
    // The unit sends an unnumbered notice right before each answer.
    SimulatedFault notice{1234, "notify", 48, 0, 2};
    notice.cause = 29;
    ASSERT_TRUE(SimulationControl::injectFault(notice));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) {
            // In round 1 nobody listens for type 49, so the answer concerns the waiting sender
            // alone; in round 2 a type listener must hear the same answer too. Its final count is
            // 1 because it missed the first round.
            ASSERT_TRUE(unit->addTypeListener(&answers, 1234, 49));
        }
        DefaultSendMsg query;
        ASSERT_TRUE(query.buildRequest(1234, 0, 48, true));
        const auto reply = std::dynamic_pointer_cast<HWConfigReply>(unit->sendAndWait(query, 20000));
        ASSERT_TRUE(reply);
        // Checked without waiting: by the time sendAndWait returns, the earlier notice must
        // already have been delivered.
        EXPECT_EQ(notices.count(), round) << "the notice's callback ran before the answer came back";
    }
    EXPECT_TRUE(vexo::test::waitUntil([&] { return answers.count() == 1; }));
    unit->removeReplyListener(&notices);
    unit->removeReplyListener(&answers);
}

// The program numbers its requests with its own counter, the runtime its own
// requests with another: the same number may be in use on both sides at once.
// Each reply must reach only whoever sent its request. The program asks the
// 16-bit unit for wide values (a full list), the runtime for narrow ones (an
// empty list), so a reply that reaches the wrong side shows.
class ProgramRequests {
public:
    ProgramRequests(std::shared_ptr<IUnitProxy> unit) : unit_(std::move(unit)) {}

    /// Registers for the program's next number; `send` completes the request.
    void prepare()
    {
        ASSERT_TRUE(query_.buildRequest(2002, 1, MessageType::HwConfigQuery16, true));
        handler_ = std::make_unique<ReplyHandlerSync>(5000);
        ASSERT_TRUE(unit_->addReplyListener(handler_.get(), query_.getSequence()));
    }
    void sendAndCheck(int round)
    {
        ASSERT_TRUE(unit_->send(query_));
        const auto reply = std::dynamic_pointer_cast<HWConfigReply>(handler_->wait());
        // Removed before the checks, because a failing ASSERT leaves the method and the next
        // prepare() destroys this handler.
        unit_->removeReplyListener(handler_.get());
        ASSERT_TRUE(reply) << "the program's reply was lost in round " << round;
        EXPECT_EQ(int{reply->getType()}, int{MessageType::HwConfig16}) << "round " << round;
        EXPECT_EQ(reply->getCount(), 12) << "round " << round;
        EXPECT_EQ(int{reply->getSequence()}, int{query_.getSequence()});
    }

private:
    std::shared_ptr<IUnitProxy> unit_;
    DefaultSendMsg query_;
    std::unique_ptr<ReplyHandlerSync> handler_;
};

// A null result means that the reply was lost or went elsewhere. The wide type or 12 values would
// mean that the runtime received the program's answer.
void checkRuntimeRead(IUnitElement& element, int round)
{
    const auto narrow = element.readHWConfig(0, false);
    ASSERT_TRUE(narrow) << "the runtime's reply was lost in round " << round;
    EXPECT_EQ(int{narrow->getType()}, int{MessageType::HwConfig8}) << "round " << round;
    EXPECT_EQ(narrow->getCount(), 0) << "round " << round;
}

TEST_P(ConnectionManagerTest, RuntimeRequestsNeverAnswerTheProgramsListenerOfTheSameNumber)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 2002));
    ProgramRequests program(proxy(2002));
    // Two runtime requests per program request: whatever the two counters
    // stand at, the runtime draws the program's registered number within
    // 255 rounds.
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        program.prepare();
        checkRuntimeRead(*element, round);
        checkRuntimeRead(*element, round);
        program.sendAndCheck(round);
    }
}

TEST_P(ConnectionManagerTest, ProgramAndRuntimeRequestingAtOnceEachGetTheirOwnReplies)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 2002));
    std::atomic<bool> programDone{false};
    // The bound of 5000 rounds ends the thread even if the flag were never set.
    std::thread runtimeSide([&] {
        for (int round = 0; !programDone && round < 5000; ++round)
            checkRuntimeRead(*element, round);
    });
    ProgramRequests program(proxy(2002));
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        program.prepare();
        program.sendAndCheck(round);
    }
    // Nothing between the start of the thread and the join returns from the test, as failures in
    // the helpers stay inside them. A thread still joinable at destruction would terminate the
    // program.
    programDone = true;
    runtimeSide.join();
}

// The expected counts tell the two replies apart. On unit 2002 the runtime's narrow reply is empty
// and the program's wide one has 12 values; on unit 1234 both are narrow, and the runtime's
// channel 0 gives 12 values while the program's channel 7 gives none.
struct SameNumberCase {
    const char* name;
    std::uint32_t unit;
    std::uint32_t delayedReplies; ///< replies to type 48 held back 300 ms
    std::uint8_t runtimeChannel;
    std::uint16_t runtimeCount;   ///< values in the runtime's narrow reply
    std::uint8_t programChannel;
    bool programWide;
    std::uint16_t programCount;
};

TEST_P(ConnectionManagerTest, ProgramReusingTheNumberOfAPendingRuntimeRequestGetsItsOwnReply)
{
    const SameNumberCase cases[] = {
        // The program's reply overtakes the runtime's late one.
        {"other type answered first", 2002, 1, 0, 0, 1, true, 12},
        // Both held back: the replies come in the order of the requests.
        {"same type answered in order", 1234, 2, 0, 12, 7, false, 0},
    };
    for (const SameNumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IUnitElement> element;
        ASSERT_TRUE(manager_->getElement(element, c.unit));
        // The number of frames already logged, so that the wait below recognizes the runtime's
        // request as the first one beyond it.
        const std::size_t before = SimulationControl::receivedFrames(c.unit).size();
        // Injected before the runtime's thread starts, so that its request is the first one held
        // back and stays pending while the program sends.
        ASSERT_TRUE(SimulationControl::injectFault(
            {c.unit, "late-reply", MessageType::HwConfigQuery8, 300, static_cast<std::int32_t>(c.delayedReplies)}));
        std::shared_ptr<HWConfigReply> runtimeReply;
        std::thread runtimeSide([&] { runtimeReply = element->readHWConfig(c.runtimeChannel, false); });
        // The runtime's number, as the unit received it.
        Frame runtimeFrame;
        ASSERT_TRUE(vexo::test::waitUntil([&] {
            const auto frames = SimulationControl::receivedFrames(c.unit);
            if (frames.size() <= before)
                return false;
            runtimeFrame = frames.back();
            return true;
        }));
        ASSERT_GE(runtimeFrame.size(), 13u);
        // Byte 12 is the sequence number; the size check above makes it readable, and 0 would mean
        // that the runtime's request was not numbered.
        const std::uint8_t number = runtimeFrame[12];
        ASSERT_NE(number, 0);

        DefaultSendMsg query;
        // Built without drawing a number, since the runtime's pending number is written into the
        // serialized bytes instead. The message is then rebuilt from those bytes.
        ASSERT_TRUE(query.buildRequest(c.unit, c.programChannel,
                                       c.programWide ? MessageType::HwConfigQuery16 : MessageType::HwConfigQuery8, false));
        std::uint32_t size = 0;
        auto bytes = query.serialize(size);
        bytes.get()[12] = static_cast<char>(number);
        DefaultSendMsg numbered(bytes, static_cast<std::int32_t>(size));
        ReplyHandlerSync handler(20000);
        auto unit = proxy(c.unit);
        ASSERT_TRUE(unit->addReplyListener(&handler, number));
        ASSERT_TRUE(unit->send(numbered));
        const auto programReply = std::dynamic_pointer_cast<HWConfigReply>(handler.wait());
        unit->removeReplyListener(&handler);
        // The thread writes runtimeReply, so it may be read only after the join.
        runtimeSide.join();

        ASSERT_TRUE(programReply);
        EXPECT_EQ(int{programReply->getType()}, c.programWide ? 60 : 49);
        EXPECT_EQ(programReply->getCount(), c.programCount);
        ASSERT_TRUE(runtimeReply);
        EXPECT_EQ(int{runtimeReply->getType()}, 49);
        EXPECT_EQ(runtimeReply->getCount(), c.runtimeCount);
    }
}

// One process numbers the frames it sends from one sequence: the runtime's
// own requests take the program's next numbers, through the wrap after 255.
TEST_P(ConnectionManagerTest, RuntimeNumbersItsRequestsFromTheProgramsSequence)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 2002));
    SimpleSeqGenerator* program = SimpleSeqGenerator::getInstance();
    // Mirrors the generator's order, in which 255 is followed by 1.
    const auto following = [](std::uint8_t n) { return static_cast<std::uint8_t>(n == 255 ? 1 : n + 1); };
    // Two counters that merely ran alike would part here.
    for (int i = 0; i < 77; ++i)
        (void)program->next();
    // Each round draws three numbers: the program's, the runtime's and the program's again.
    // Starting from 254, the runtime must send 255 and the program then gets 1. In 260 rounds 780
    // numbers are drawn, which passes the wrap at least three times.
    for (int round = 0; round < 260 && !HasFailure(); ++round) {
        const std::uint8_t before = program->next();
        ASSERT_TRUE(element->readHWConfig(0, false)) << "round " << round;
        const auto frames = SimulationControl::receivedFrames(2002);
        ASSERT_FALSE(frames.empty());
        ASSERT_GE(frames.back().size(), 13u);
        EXPECT_EQ(int{frames.back()[12]}, int{following(before)}) << "round " << round;
        EXPECT_EQ(int{program->next()}, int{following(following(before))}) << "round " << round;
    }
}

TEST_P(ConnectionManagerTest, SixteenBitUnitAnswersPerChannel)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 2002));
    // Channel 1 has its own 12 values, the second entry of "params=12,12" in the scenario.
    const auto right = element->readHWConfig(1, true);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->isSigned(), 1);
    EXPECT_EQ(right->getCount(), 12);
    const auto narrow = element->readHWConfig(0, false);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->getCount(), 0) << "a 16-bit unit answers the 8-bit query with an empty list";
}

TEST_P(ConnectionManagerTest, ConfigurationValuesAreReadAndAnIdChangeTakesEffectAtRestart)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 1234));
    std::uint32_t id = 0;
    // Configuration value 0 is the unit's id, the one changed below.
    ASSERT_TRUE(element->getExecutor()->getConfigExt(0, &id, 4));
    EXPECT_EQ(id, 1234u);

    // Watches the new id, which exists only once the unit is back from its restart.
    UpdateWatcher updates(manager_, 4321);
    manager_->addUpdateListener(&updates);
    auto request = std::make_unique<ConfigExtSetRequest>(0xFFFC, 1234, 2);
    const std::uint32_t newId = 4321;
    const std::uint8_t bogus[2] = {1, 2};
    ASSERT_TRUE(request->push(0, 4, &newId));
    ASSERT_TRUE(request->push(200, 2, bogus));
    const auto result = element->sendConfigExt(std::move(request), 20000);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isParameterSet(0));
    // Results follow the order of the pushes, so 1 is the entry for index 200. One bad entry does
    // not undo the good one: the id change beside it still takes effect.
    EXPECT_FALSE(result->getResult(1)) << "index 200 is not a configuration value";

    element->restart();
    std::shared_ptr<ConnectionEntry> entry;
    ASSERT_TRUE(vexo::test::waitUntil([&] { return manager_->getConnectionEntry(entry, 4321); }));
    EXPECT_FALSE(manager_->getConnectionEntry(entry, 1234));
    // Waited for separately, because the new entry can be visible in the manager before the update
    // callback has run.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return updates.present.load(); })) << "told when it is back";
    manager_->removeUpdateListener(&updates);
    // The element still carries the old id, under which the manager no longer lists a unit, so it
    // is given the new id before it looks up its entry.
    element->setElementId(4321);
    EXPECT_TRUE(element->getConnectionEntry());
}

TEST_P(ConnectionManagerTest, BootloaderEntryAndTunnelledStatusRequest)
{
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 2002));
    std::uint16_t cause = 0;
    // A refusal carries the unit's reason: 10, the version is unsupported.
    SimulatedFault unsupported{2002, "refuse", 17, 0, 1};
    unsupported.cause = 10;
    ASSERT_TRUE(SimulationControl::injectFault(unsupported));
    EXPECT_FALSE(element->enterBootloader(cause));
    EXPECT_EQ(cause, 10);
    ASSERT_TRUE(element->enterBootloader(cause));
    std::shared_ptr<ConnectionEntry> entry;
    // The change is seen through the manager's entry and takes a moment. Status 0 stands for the
    // bootloader and 1 for the running application.
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] { return manager_->getConnectionEntry(entry, 2002) && entry->getSWStatus() == 0; }));

    // DFU_GETSTATUS tunnelled: type 19, one part, IN, request 3, 6 bytes.
    const std::vector<std::uint8_t> payload{1, 0, 0xA1, 3, 0, 0, 0, 0, 6, 0, 0, 0};
    // The buffer comes from malloc and is paired with the CustomFree deleter. It holds 13 header
    // bytes and 12 payload bytes, the 25 passed to the message below.
    auto frame = std::shared_ptr<char>(static_cast<char*>(std::malloc(13 + payload.size())), CustomFree());
    const std::uint8_t header[13] = {1, 19, 12, 0, 0xD2, 0x07, 0, 0, 0xFC, 0xFF, 0, 0, 42};
    std::memcpy(frame.get(), header, 13);
    std::memcpy(frame.get() + 13, payload.data(), payload.size());
    DefaultSendMsg message(frame, 25);
    const auto part = element->request(message, 20000);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getTunnelStatus(), 1);
    ASSERT_EQ(part->getDataLength(), 6);
    EXPECT_EQ(part->getData()[4], 2) << "dfuIDLE";

    element->getSender()->startApplication(2002);
    EXPECT_TRUE(vexo::test::waitUntil(
        [&] { return manager_->getConnectionEntry(entry, 2002) && entry->getSWStatus() == 1; }));
}

// A refusal still counts as answered: a reply arrives, with value 0 in place of the 1 that a
// carried-out change returns.
struct FaultCase {
    const char* name;
    const char* kind;
    bool answered;
    std::uint8_t value;
};


TEST_P(ConnectionManagerTest, ScriptedFaultsShapeTheAnswers)
{
    const FaultCase cases[] = {
        {"no reply", "no-reply", false, 0},
        {"refusal", "refuse", true, 0},
        {"late reply", "late-reply", true, 1},
    };
    auto unit = proxy(1234);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each fault covers one message of type 1, so it is used up within its own round and does
        // not reach into the next.
        ASSERT_TRUE(SimulationControl::injectFault({1234, c.kind, 1, 30, 1}));
        ParamChangeMsg change(0xFFFC, 1234, 3, 4);
        // Numbered through the frame: sendAndWait needs a sequence number.
        std::uint32_t size = 0;
        auto bytes = change.serialize(size);
        bytes.get()[12] = 77;
        DefaultSendMsg numbered(bytes, static_cast<std::int32_t>(size));
        // The case without an answer has to run into the timeout, so it gets a short one; the late
        // reply comes after 30 ms, well within the long one.
        const auto reply = unit->sendAndWait(numbered, c.answered ? 20000 : 100);
        if (!c.answered) {
            EXPECT_EQ(reply, nullptr);
            continue;
        }
        const auto generic = std::dynamic_pointer_cast<GenericReply>(reply);
        ASSERT_TRUE(generic);
        EXPECT_EQ(generic->getValue(), c.value);
        EXPECT_EQ(generic->getSequence(), 77);
    }
    ASSERT_TRUE(SimulationControl::injectFault({1234, "disconnect", 0, 0, 1}));
    ParamChangeMsg last(0xFFFC, 1234, 3, 4);
    // Sending still reports success; the loss shows in the unit list, which drops from four to
    // three, and in the proxy held by the test, which turns invalid.
    ASSERT_TRUE(unit->send(last));
    EXPECT_TRUE(vexo::test::waitUntil([&] { return unitCount() == 3; }));
    EXPECT_FALSE(unit->isValid());
    EXPECT_FALSE(SimulationControl::injectFault({4242, "refuse", 0, 0, 1}));
}

/// Blocks in its callback until released.
class BlockingListener : public IReplyListener {
public:
    // Occupies the delivering thread until the test sets release. inside tells the test that the
    // callback has been entered and, once false again, that it is about to return.
    void onReply(std::shared_ptr<IReplyMessage>) override
    {
        ++calls;
        inside = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inside = false;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
};

TEST_P(ConnectionManagerTest, RemovalWaitsForARunningCallbackAndStopsLaterOnes)
{
    auto unit = proxy(1234);
    BlockingListener blocking;
    CountingListener control;
    ASSERT_TRUE(unit->addTypeListener(&blocking, 1234, ReplyType::Generic));
    ParamChangeMsg change(0xFFFC, 1234, 3, 4);
    ASSERT_TRUE(unit->send(change));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return blocking.inside.load(); }));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        unit->removeReplyListener(&blocking);
        removed = true;
    });
    // Gives the remover time to return too early. Removal that waits properly is still blocked
    // here, since release has not been set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed.load()) << "removal returned while the callback still ran";
    blocking.release = true;
    remover.join();
    EXPECT_FALSE(blocking.inside.load());

    // Registered after the first reply, so it counts only the second. Its count of 1 proves that
    // the second reply was delivered, which gives the unchanged call count of the removed listener
    // its meaning.
    ASSERT_TRUE(unit->addTypeListener(&control, 1234, ReplyType::Generic));
    ASSERT_TRUE(unit->send(change));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return control.count() == 1; }));
    EXPECT_EQ(blocking.calls.load(), 1);
    unit->removeReplyListener(&control);
}

TEST_P(ConnectionManagerTest, UnsolicitedNoticesReachTheTypeListenersOfTheirUnit)
{
    CountingListener notices;
    CountingListener other;
    const auto chassis = proxy(1000);
    ASSERT_TRUE(chassis);
    ASSERT_TRUE(chassis->addTypeListener(&notices, 1000, 29));
    ASSERT_TRUE(chassis->addTypeListener(&notices, 1000, 78));
    ASSERT_TRUE(chassis->addTypeListener(&other, 1001, 29));
    // Two notices of type 29 answer messages of type 31, and one of type 78 answers a message of
    // type 32. The calls below therefore yield 29, 29 and 78, and the fourth call finds no notice
    // left: three in all, with 78 last.
    SimulatedFault notice{1000, "notify", 31, 0, 2};
    notice.cause = 29;
    ASSERT_TRUE(SimulationControl::injectFault(notice));
    notice.cause = 78;
    notice.count = 1;
    notice.messageType = 32;
    ASSERT_TRUE(SimulationControl::injectFault(notice));

    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager_->getElement(element, 1000));
    element->setSelected(true);
    element->setSelected(false);
    element->setAdminAccess(true);
    element->setSelected(true); // the scripted notices are used up
    ASSERT_TRUE(vexo::test::waitUntil([&] { return notices.count() == 3; }));
    EXPECT_EQ(notices.last()->getType(), 78);
    EXPECT_EQ(other.count(), 0) << "a notice of another unit";
    chassis->removeReplyListener(&notices);
    chassis->removeReplyListener(&other);
}

/// A runtime whose last user leaves while the unit link still has frames
/// queued: the units are in the service, so what reached them can be read
/// once the runtime is back.
class LastRelease : public ConnectionManagerTest {};

TEST_P(LastRelease, WhatTheUnitLinkQueuedLastReachesTheUnitBeforeTheConnectionCloses)
{
    constexpr std::uint32_t unitId = 2002;
    constexpr std::uint8_t wholeUnit = 250;
    constexpr int writes = 1000;
    auto unit = proxy(unitId);
    ASSERT_TRUE(unit);
    unit->setClientId(77);
    ASSERT_EQ(unit->pair(40, false, 0, wholeUnit, 0), 0);
    // A closing plug-in's last writes and its pairing's end, then at once
    // the release of the last user (a host unloading the library): the
    // sender has most of them still to send while the release stops it.
    for (int i = 0; i < writes; ++i)
        ASSERT_TRUE(unit->sendHighParam(3, static_cast<std::uint16_t>(i % 42), wholeUnit));
    unit->unpair();
    // The proxy is given up first, so that no reference of the test's own remains when the manager
    // is released.
    unit.reset();
    manager_->release();

    // The same manager object is set up a second time after its release; TearDown then releases
    // this second use.
    ASSERT_TRUE(manager_->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager_->start());
    ASSERT_TRUE(vexo::test::waitUntil([&] { return unitCount() == 4; }));
    // The closed connection's last frames reach the unit on the service's
    // thread for that connection, in no order with this connection's
    // questions: the journal is read once the pairing's end shows in it
    // (never, when the release dropped what was queued).
    std::vector<Frame> frames;
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        frames = SimulationControl::receivedFrames(unitId);
        // Byte 1 is the message type. The test for an empty journal comes first, because back()
        // needs at least one frame.
        return !frames.empty() && frames.back()[1] == MessageType::Unpair;
    })) << "the pairing's end reached the unit";
    const auto count = std::count_if(frames.begin(), frames.end(),
                                     [](const Frame& f) { return f[1] == MessageType::ParamChangeHigh; });
    // The pairing's end alone would not show that the queue was sent in full, so the 1000 writes
    // ahead of it are counted too.
    EXPECT_EQ(count, writes) << "every write went out";
    EXPECT_EQ(frames.back()[1], MessageType::Unpair) << "the pairing's end went out last";
    SimulatedLinkState state;
    ASSERT_TRUE(SimulationControl::linkState(unitId, state));
    EXPECT_EQ(state.primaryClients.count(wholeUnit), 0u) << "the unit is free again";
}

// Runs in service mode only, as the journal has to outlive the released runtime. Deriving from
// ConnectionManagerTest shares the fixture but does not repeat that suite's tests.
INSTANTIATE_TEST_SUITE_P(Service, LastRelease, testing::Values(Mode::Service),
                         [](const auto&) { return "Service"; });

INSTANTIATE_TEST_SUITE_P(Modes, ConnectionManagerTest, testing::Values(Mode::Direct, Mode::Service),
                         [](const auto& info) { return info.param == Mode::Direct ? "Direct" : "Service"; });

} // namespace
