// The products' VST2 wrapper as a VST2 host drives it, over a plug-in made
// in the test process that writes down what its halves are asked: the
// chunk restore (host changes first, then the three state calls; a damaged
// chunk changes nothing and the log says why) and the host's parameter
// changes on their way to the controller.
#include "recording_plugin.h"

#include <plugin_vst2/vst2_adapter.h>

#include <vst2/kit/chunk.h>
#include <vst2/kit/vst2_wrapper.h>

#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vst2;
using vexo::test::LogCapture;
using vexo::test::vst2_plugin::kParamIds;
using vexo::test::vst2_plugin::Recorder;
using Calls = std::vector<std::string>;

// Presents the host as VST 2.4. Other questions get 0, the VST2 answer for something unsupported.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::vector<std::uint8_t> chunkOf(const std::string& component, const std::string& controller)
{
    // buildChunk writes into memory it is given, so the buffer must already hold the header and
    // both states: "P1" and "20=0.75" need kChunkHeaderSize + 9 bytes.
    std::vector<std::uint8_t> bytes(kChunkHeaderSize + component.size() + controller.size());
    buildChunk({reinterpret_cast<const std::uint8_t*>(component.data()), component.size()},
               {reinterpret_cast<const std::uint8_t*>(controller.data()), controller.size()}, bytes.data());
    return bytes;
}

/// A chunk with the sizes as given, whatever the body holds.
std::vector<std::uint8_t> chunkWithSizes(std::int64_t c, std::int64_t k, std::size_t bodySize)
{
    std::vector<std::uint8_t> bytes(16 + bodySize, 'x');
    // Writes both sizes lowest byte first, the component's in bytes 0 to 7 and the controller's in
    // bytes 8 to 15. A size of 6 gives 6 followed by seven zeros; -1 gives eight bytes of 0xFF.
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c) >> (8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(k) >> (8 * i));
    }
    return bytes;
}

// Gives each test its own wrapper around a fresh recording plug-in. The recorder is a member of
// the fixture, so it is still alive when TearDown closes the effect, and the plug-in's references
// to it hold until then.
class Vst2Instance : public testing::Test {
protected:
    void SetUp() override
    {
        Steinberg::IPluginFactory* factory = vexo::test::vst2_plugin::makeFactory(recorder);
        Steinberg::TUID cid;
        vexo::test::vst2_plugin::processorClassId(cid);
        Vst2Wrapper* wrapper = JOX::Vst::createVst2Wrapper(factory, cid, 1234, &hostCallback, {});
        // Gives back the one reference makeFactory returned. Doing it before the assertion means
        // it is dropped even when no wrapper was made.
        factory->release();
        ASSERT_NE(wrapper, nullptr);
        effect = wrapper->effect();
        ASSERT_EQ(effect->numParams, 3);
        recorder.calls.clear(); // the set-up's own calls
        // paramCount keeps its value here, so a test that waits on it must compare with a count it
        // has read itself.
        recorder.params.clear();
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stopped SetUp, and effect may then still be null.
        if (effect != nullptr)
            dispatch(effClose);
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.f);
    }
    // The dispatcher takes a plain void pointer, hence the non-const reference; tests copy the
    // chunk out of their constant parameter first. An empty vector is passed as null with size 0.
    intptr_t setChunk(std::vector<std::uint8_t>& bytes)
    {
        return dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    }

    Recorder recorder;
    AEffect* effect = nullptr;
};

// One chunk restore: the host writes hostChanges in order, then sets chunk. calls must match the
// whole record exactly, including the parameter changes the controller's state causes.
struct RestoreCase {
    const char* name;
    std::vector<std::pair<int32_t, float>> hostChanges; // VST2 index, value
    std::vector<std::uint8_t> chunk;
    Calls calls;
    std::vector<float> valuesAfter; // getParameter of each index
};

class Vst2Restore : public Vst2Instance, public testing::WithParamInterface<RestoreCase> {};

TEST_P(Vst2Restore, HostChangesFirstThenTheStates)
{
    LogCapture log;
    const RestoreCase& c = GetParam();
    for (const auto& [index, value] : c.hostChanges)
        effect->setParameter(effect, index, value);
    EXPECT_TRUE(recorder.calls.empty()) << "nothing reaches the controller before the UI thread hands it over";
    std::vector<std::uint8_t> chunk = c.chunk;
    // The result is 0 for a damaged chunk too, so it does not tell success from refusal. The
    // recorded calls and the log do that.
    EXPECT_EQ(setChunk(chunk), 0);
    EXPECT_EQ(recorder.calls, c.calls);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(effect->getParameter(effect, i), c.valuesAfter[static_cast<std::size_t>(i)]) << i;
    const auto lines = log.defaultLines();
    const std::size_t before = LogCapture::count(lines, 3, "Before we will set states, we need to transfer all GUI changes!");
    const std::size_t after = LogCapture::count(lines, 3, "GUI changes transfered!");
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 1u);
    // Comparing positions is meaningful because each message was just found to occur exactly once.
    EXPECT_LT(LogCapture::lineOf(lines, "Before we will set states"), LogCapture::lineOf(lines, "GUI changes transfered!"));
    EXPECT_EQ(LogCapture::count(lines, 1, "VST2 setChunk refused"), 0u);
}

// In the third case index 2 is written twice, around a write to index 0. Only its last value
// survives, and it takes the place of the last write: 10=0.5 comes before 30=0.375, and 0.125 is
// never seen. The state "10=1" then replaces 0.5, which leaves 1, 0 and 0.375.
INSTANTIATE_TEST_SUITE_P(
    Wrapper, Vst2Restore,
    testing::Values(
        RestoreCase{"EmptyStatesStillRunEveryStep",
                    {{1, 0.25f}},
                    chunkOf("", ""),
                    {"param 20=0.25", "processor state ''", "controller component state ''", "controller state ''"},
                    {0.f, 0.25f, 0.f}},
        RestoreCase{"TheChunkOverwritesAHostChangeMadeJustBefore",
                    {{1, 0.25f}},
                    chunkOf("P1", "20=0.75"),
                    {"param 20=0.25", "processor state 'P1'", "controller component state 'P1'",
                     "controller state '20=0.75'", "param 20=0.75"},
                    {0.f, 0.75f, 0.f}},
        RestoreCase{"OldestFirstLatestValueOfEachParameter",
                    {{2, 0.125f}, {0, 0.5f}, {2, 0.375f}},
                    chunkOf("", "10=1"),
                    {"param 10=0.5", "param 30=0.375", "processor state ''", "controller component state ''",
                     "controller state '10=1'", "param 10=1"},
                    {1.f, 0.f, 0.375f}},
        RestoreCase{"NoHostChanges",
                    {},
                    chunkOf("abc", ""),
                    {"processor state 'abc'", "controller component state 'abc'", "controller state ''"},
                    {0.f, 0.f, 0.f}}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// why is the part of the log line that follows "VST2 setChunk refused: ".
struct DamagedCase {
    const char* name;
    std::vector<std::uint8_t> chunk;
    const char* why;
};

class Vst2DamagedChunk : public Vst2Instance, public testing::WithParamInterface<DamagedCase> {};

TEST_P(Vst2DamagedChunk, ChangesNothingAndTheLogSaysWhy)
{
    LogCapture log;
    effect->setParameter(effect, 1, 0.25f);
    std::vector<std::uint8_t> chunk = GetParam().chunk;
    EXPECT_EQ(setChunk(chunk), 0);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f) << "the host's change is still queued";
    EXPECT_TRUE(log.has(1, std::string("VST2 setChunk refused: ") + GetParam().why));
    // The refusal has to come before the hand-over; otherwise a bad chunk would already have
    // pushed the queued change to the controller.
    EXPECT_FALSE(log.has("GUI changes transfered!"));
    dispatch(effEditIdle);
    EXPECT_EQ(recorder.calls, Calls{"param 20=0.25"}) << "and reaches the controller at the next idle";
}

// The cases sit on the edges of the size check. Fifteen bytes is one short of the header. Sizes 3
// and 3 each fit a five-byte body, but their sum of 6 does not. Twice INT64_MAX wraps to -2 in 64
// bits, so a check that simply compared the sum with the body size would let it through.
INSTANTIATE_TEST_SUITE_P(
    Wrapper, Vst2DamagedChunk,
    testing::Values(DamagedCase{"Empty", {}, "a chunk needs its two 8-byte sizes"},
                    DamagedCase{"ShortHeader", std::vector<std::uint8_t>(15, 0), "a chunk needs its two 8-byte sizes"},
                    DamagedCase{"NegativeComponentSize", chunkWithSizes(-1, 0, 5),
                                "the chunk's state sizes reach outside the chunk"},
                    DamagedCase{"NegativeControllerSize", chunkWithSizes(0, -1, 5),
                                "the chunk's state sizes reach outside the chunk"},
                    DamagedCase{"ComponentPastTheEnd", chunkWithSizes(6, 0, 5),
                                "the chunk's state sizes reach outside the chunk"},
                    DamagedCase{"SumPastTheEnd", chunkWithSizes(3, 3, 5),
                                "the chunk's state sizes reach outside the chunk"},
                    DamagedCase{"HugeSizesThatWrap", chunkWithSizes(INT64_MAX, INT64_MAX, 5),
                                "the chunk's state sizes reach outside the chunk"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(Vst2Instance, NullChunkDataIsRefused)
{
    LogCapture log;
    // A size of 20 would cover the header, so the null pointer alone causes the refusal.
    EXPECT_EQ(dispatch(effSetChunk, 0, 20, nullptr), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(log.has(1, "VST2 setChunk refused: a chunk needs its two 8-byte sizes"));
}

TEST_F(Vst2Instance, HostChangesReachTheControllerOnTheUiThreadAndAreAnsweredUntilThen)
{
    effect->setParameter(effect, 0, 0.5f);
    effect->setParameter(effect, 2, 2.f); // out of range: clamped
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f) << "the queued value";
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 1.f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.f) << "nothing queued: the controller's value";

    // Dispatcher calls that must each deliver a queued change before they return. ParamDisplay
    // asks about index 1, the parameter the loop writes.
    const struct {
        const char* name;
        int32_t opcode;
        intptr_t value;
        int32_t index;
    } handOvers[] = {{"EditIdle", effEditIdle, 0, 0}, {"Idle", effIdle, 0, 0}, {"ParamDisplay", effGetParamDisplay, 0, 1},
                     {"GetChunk", effGetChunk, 0, 0}};
    for (const auto& h : handOvers) {
        // Only calls is cleared, not params, so the first hand-over can still be checked after the
        // loop. In the first round EditIdle delivers indices 0 and 2 from above and then index 1,
        // which is why the last call is compared and not the whole list.
        recorder.calls.clear();
        effect->setParameter(effect, 1, 0.75f);
        char text[64] = {};
        void* chunk = nullptr;
        // effGetChunk stores the address of its data through ptr and so needs a pointer to a
        // pointer; the other opcodes get the text buffer.
        dispatch(h.opcode, h.index, h.value, h.opcode == effGetChunk ? static_cast<void*>(&chunk) : text);
        ASSERT_FALSE(recorder.calls.empty()) << h.name;
        EXPECT_EQ(recorder.calls.back(), "param 20=0.75") << h.name;
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f) << h.name << ": now the controller's";
        dispatch(effEditIdle);
        EXPECT_EQ(recorder.calls.back(), "param 20=0.75") << h.name << ": handed over once";
    }
    EXPECT_EQ(recorder.params.front(), (std::pair<unsigned, double>{10, 0.5}));
    EXPECT_EQ(recorder.params[1], (std::pair<unsigned, double>{30, 1.0}));
}

TEST_F(Vst2Instance, ARunningHostThatCallsNoIdleStillHandsItsChangesToTheController)
{
    // A headless session: the host switches the plug-in on and plays, but
    // never calls an idle; its values reach the controller (and so the unit)
    // on the core's own tick.
    dispatch(effMainsChanged, 0, 1);
    // Read before the write, so the wait below cannot miss a change delivered at once.
    const int before = recorder.paramCount.load();
    effect->setParameter(effect, 1, 0.75f);
    // The hand-over happens on another thread, so the test polls the atomic count and looks into
    // params only once it has risen.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return recorder.paramCount.load() > before; }, std::chrono::seconds(30)));
    EXPECT_EQ(recorder.params.back(), (std::pair<unsigned, double>{20, 0.75}));
    // Switched off again before TearDown closes the effect.
    dispatch(effMainsChanged, 0, 0);
}

TEST_F(Vst2Instance, ChangesFromAnotherThreadAllArriveInOrderWithTheLastValue)
{
    // A host thread writes rounds of rising values over all parameters while
    // the UI thread keeps idling: each parameter's values reach the
    // controller rising, across parameters in the order they were written,
    // and the last value of each arrives.
    constexpr int kRounds = 2000;
    // Rises from 0.0005 in round 1 to exactly 1 in round 2000, which lets the end of the test
    // compare with 1.0.
    const auto valueOf = [](int round) { return static_cast<float>(round) / kRounds; };
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int round = 1; round <= kRounds; ++round)
            for (int32_t index = 0; index < 3; ++index)
                effect->setParameter(effect, index, valueOf(round));
        done.store(true);
    });
    // An idle may find several rounds queued and deliver only the latest value of a parameter, so
    // the checks below ask for rising values and not for 2000 of each.
    while (!done.load())
        dispatch(effEditIdle);
    host.join();
    // Picks up what the host thread wrote after the loop's last idle; without it the final values
    // could still be queued.
    dispatch(effEditIdle);

    std::map<unsigned, double> last;
    // Starts below the position of a real change, so the first comparison holds.
    std::pair<unsigned, double> previous{0, -1.0};
    for (const auto& [id, value] : recorder.params) {
        EXPECT_GE(value, last[id]) << "parameter " << id << " went back";
        // The writes go round by round, index by index: a later change is
        // never of an earlier round, nor of a lower index in the same round.
        const auto position = [](unsigned paramId, double v) {
            // Turns a change back into its place in the write order, three per round: round 5,
            // index 2 gives 15 + 2 = 17 and round 6, index 0 gives 18. The rounding error of the
            // float values is far smaller than one step.
            return v * 3 * kRounds + (paramId == kParamIds[0] ? 0 : paramId == kParamIds[1] ? 1 : 2);
        };
        EXPECT_GT(position(id, value), position(previous.first, previous.second)) << id << "=" << value;
        previous = {id, value};
        last[id] = value;
    }
    for (int32_t index = 0; index < 3; ++index) {
        EXPECT_DOUBLE_EQ(last[kParamIds[index]], 1.0) << index;
        EXPECT_FLOAT_EQ(effect->getParameter(effect, index), 1.f) << index;
    }
}

} // namespace
