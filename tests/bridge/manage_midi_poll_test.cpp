// The manage page's MIDI poll over the in-memory MIDI input: the newest value
// of each parameter of a poll is applied (after the last session opened in
// it), sessions open only when their file exists, and nothing is polled
// while the page is not active.
#include "bridge_fixture.h"

#include <bridge/manage_midi_poll.h>

#include <core/file/path_manager.h>
#include <midi/jox_midi_manager.h>
#include <midi/memory_midi_input.h>

#include <gmock/gmock.h>

#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexo::test {
namespace {

constexpr std::uint8_t CC = JOX::JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t PC = JOX::JOXMidiManager::PROGRAM_CHANGE;

// Parameters and sessions go into one list, so a test can check the order between the two kinds
// and not just their values.
struct RecordingTarget : JOX::IMidiEventTarget {
    std::vector<std::string> applied;
    void setParameterFromMidi(std::uint32_t elementId, std::uint8_t parameterId, std::uint8_t value) override
    {
        applied.push_back("param " + std::to_string(elementId) + "/" + std::to_string(parameterId) + "=" +
                          std::to_string(value));
    }
    void loadSession(const std::string& path) override { applied.push_back("session " + path); }
};

class MidiPoll : public BridgeFixture {
protected:
    MidiPoll()
        : inputs(std::make_shared<JOX::MemoryMidiInputSystem>()),
          engine(JOX::PathManager::getInstance()->getPath("config/joxsa_midi.config"), inputs), poll(engine, target)
    {
        // The ports are added before engine.init() so that the engine finds them when it starts.
        first = inputs->addPort();
        second = inputs->addPort();
        session = JOX::PathManager::getInstance()->getPath("Live.joxp");
        std::ofstream(session) << "session";
        // Control change 7 is mapped twice and told apart by channel: 0xB0 on channel 0 drives
        // 12/3, 0xB1 on channel 1 drives 13/4.
        engine.addParameterMapping(0, CC, 7, 12, 3, 0, 0);
        engine.addParameterMapping(1, CC, 7, 13, 4, 1, 0);
        engine.addWorkspaceMapping(0, PC, 4, session, 0);
        // No file is written under this name, so program 5 stands for a session that cannot be
        // opened.
        engine.addWorkspaceMapping(0, PC, 5, session + ".gone", 1);
        (void)engine.init();
    }

    // Members are initialised in the order of declaration: the engine needs inputs, and poll keeps
    // hold of engine and target, so the order must stay.
    std::shared_ptr<JOX::MemoryMidiInputSystem> inputs;
    JOX::JOXMidiManager engine;
    RecordingTarget target;
    JOX::ManageMidiPoll poll;
    unsigned first = 0;
    unsigned second = 0;
    std::string session;
};

TEST_F(MidiPoll, AFaderSweepWithinOnePollEndsOnItsLastValue)
{
    // Two faders swept within one 30 ms poll, the second one slower.
    for (int v = 0; v <= 127; ++v)
        inputs->send(first, {0xB0, 7, static_cast<std::uint8_t>(v)});
    for (int v = 127; v >= 40; --v)
        inputs->send(second, {0xB1, 7, static_cast<std::uint8_t>(v)});
    // The 128 messages of the first fader and the 88 of the second shrink to one call per
    // parameter, with the last value of each.
    poll.onTimer();
    EXPECT_THAT(target.applied, ElementsAre("param 12/3=127", "param 13/4=40"));
    poll.onTimer();
    EXPECT_EQ(target.applied.size(), 2u) << "nothing was left for the next poll";
}

TEST_F(MidiPoll, ParameterMovesBeforeASessionOpensInTheSamePollAreLeftToTheSessionItReplaces)
{
    inputs->send(first, {0xB0, 7, 10});
    inputs->send(first, {0xC0, 4});
    inputs->send(first, {0xB0, 7, 20});
    inputs->send(first, {0xB0, 7, 30});
    poll.onTimer();
    // The 10 sent before the program change is dropped, 20 is replaced by 30, and 30 is applied
    // after the session has opened, so that loading cannot overwrite it.
    EXPECT_THAT(target.applied, ElementsAre("session " + session, "param 12/3=30"));
}

TEST_F(MidiPoll, AProgramChangeOpensItsSessionOnlyWhenTheFileExists)
{
    inputs->send(first, {0xC0, 5});
    poll.onTimer();
    EXPECT_THAT(target.applied, IsEmpty());
    EXPECT_TRUE(log.has(1, "Can't load session from MIDI mapping - session file doesn't exist!"));
    // The same poll must go on working after the refused program, so a mapping with an existing
    // file is tried next.
    inputs->send(first, {0xC0, 4});
    poll.onTimer();
    EXPECT_THAT(target.applied, ElementsAre("session " + session));
}

TEST_F(MidiPoll, TheTimerPollsInTheUiLoopWhileThePageIsActive)
{
    poll.setActive(false);
    inputs->send(first, {0xB0, 7, 1});
    poll.onTimer();
    // The message stays queued in the input and is not thrown away, which is why it is applied
    // once the page is active again.
    EXPECT_EQ(inputs->pending(first), 1u) << "an inactive page reads nothing";
    poll.setActive(true);
    poll.start();
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 1u);
    // onTimer() is not called by hand here, so the value can arrive only through the timer's tick
    // in the event loop.
    ASSERT_TRUE(waitFor([this] { return !target.applied.empty(); }));
    EXPECT_THAT(target.applied, ElementsAre("param 12/3=1"));
    poll.stop();
    EXPECT_FALSE(poll.running());
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
}

} // namespace
} // namespace vexo::test
