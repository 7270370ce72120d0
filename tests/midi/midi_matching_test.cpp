// What a poll returns: each message against the table (only a mapping of the
// message's own kind answers), one message per port per poll in port order,
// and a MIDI error ending the poll.
#include <midi/jox_midi_manager.h>
#include <midi/memory_midi_input.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using JOX::JOXMidiEvent;
using JOX::JOXMidiManager;
using vexo::test::LogCapture;

constexpr std::uint8_t ControlChange = JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t ProgramChange = JOXMidiManager::PROGRAM_CHANGE;

// The engine with a parameter mapping (control change 7 on channel 2 to
// parameter 3 of element 12) and a workspace mapping (program 5 on channel 2)
// over `ports` in-memory ports.
struct MappedEngine {
    std::shared_ptr<JOX::MemoryMidiInputSystem> inputs = std::make_shared<JOX::MemoryMidiInputSystem>();
    JOXMidiManager manager{vexo::test::dataFolder() + "config/joxsa_midi.config", inputs};

    explicit MappedEngine(unsigned ports = 1)
    {
        for (unsigned i = 0; i < ports; ++i)
            inputs->addPort();
        manager.addParameterMapping(1, ControlChange, 7, 12, 3, 0, 0);
        manager.addWorkspaceMapping(1, ProgramChange, 5, "/home/u/live.joxp", 0);
        // A workspace mapping under a control-change key and a parameter
        // mapping under a program-change key: neither kind answers the other.
        manager.addWorkspaceMapping(1, ControlChange, 9, "/home/u/other.joxp", 1);
        manager.addParameterMapping(1, ProgramChange, 6, 12, 4, 1, 0);
        EXPECT_TRUE(manager.init());
    }
};

struct MessageCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int configType; ///< 0: no event
    std::uint8_t value;
};

const MessageCase messageCases[] = {
    {"ControlChangeHitsItsParameter", {0xB1, 7, 100}, 1, 100},
    {"ControlChangeValueZero", {0xB1, 7, 0}, 1, 0},
    {"ProgramChangeHitsItsWorkspace", {0xC1, 5}, 2, 255},
    {"TwoBytesOnAParameterMapping", {0xB1, 7}, 0, 0},
    {"ThreeBytesOnAWorkspaceMapping", {0xC1, 5, 1}, 0, 0},
    {"ControlChangeOnAWorkspaceMapping", {0xB1, 9, 64}, 0, 0},
    {"ProgramChangeOnAParameterMapping", {0xC1, 6}, 0, 0},
    {"OtherChannel", {0xB0, 7, 100}, 0, 0},
    {"OtherController", {0xB1, 8, 100}, 0, 0},
    {"OneByteNeverMatches", {0xB1}, 0, 0},
    {"FourBytesNeverMatch", {0xB1, 7, 100, 1}, 0, 0},
};

class MidiPollMatch : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MidiPollMatch, YieldsAnEventOnlyForAMappingOfItsKind)
{
    const MessageCase& c = GetParam();
    MappedEngine e;
    e.inputs->send(0, c.bytes, 0.25);
    const auto events = e.manager.pollEvents();
    if (c.configType == 0) {
        EXPECT_TRUE(events.empty());
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    const JOXMidiEvent& event = events.front();
    EXPECT_EQ(event.getConfigType(), static_cast<std::uint32_t>(c.configType));
    EXPECT_EQ(event.getValue(), c.value);
    EXPECT_EQ(event.getStatus(), c.bytes[0]);
    EXPECT_EQ(event.getMidiData(), c.bytes[1]);
    if (c.configType == 1) {
        EXPECT_EQ(event.getElementId(), 12u);
        EXPECT_EQ(event.getParameterId(), 3);
    } else {
        EXPECT_EQ(event.getPresetPath(), "/home/u/live.joxp");
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, MidiPollMatch, ::testing::ValuesIn(messageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiPoll, TakesEveryWaitingMessageInPortOrderUpToTheLimitOfAPort)
{
    MappedEngine e(2);
    for (std::uint8_t v = 1; v <= 5; ++v)
        e.inputs->send(1, {0xB1, 7, v});
    e.inputs->send(0, {0xC1, 5});
    auto events = e.manager.pollEvents();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].getConfigType(), 2u) << "port 0 first";
    for (std::uint8_t v = 1; v <= 5; ++v)
        EXPECT_EQ(events[v].getValue(), v) << "in the order they came";
    EXPECT_TRUE(e.manager.pollEvents().empty());

    // A port that floods is read up to its limit per poll; the rest waits.
    const std::size_t flood = JOX::JOXMidiManager::maxMessagesPerPort + 10;
    for (std::size_t i = 0; i < flood; ++i)
        e.inputs->send(1, {0xB1, 7, static_cast<std::uint8_t>(i % 128)});
    EXPECT_EQ(e.manager.pollEvents().size(), JOX::JOXMidiManager::maxMessagesPerPort);
    EXPECT_EQ(e.manager.pollEvents().size(), 10u);
}

TEST(MidiPoll, LogsTheStampOfEveryMessageMatchedOrNot)
{
    LogCapture log;
    MappedEngine e(2);
    e.inputs->send(0, {0xB1, 7, 1}, 0.5);
    e.inputs->send(1, {0x90, 60, 100}, 1.25);
    e.manager.pollEvents();
    e.manager.pollEvents(); // nothing pending: nothing logged
    const auto lines = log.defaultLines();
    EXPECT_EQ(LogCapture::count(lines, 3, "stamp = "), 2u);
    EXPECT_EQ(LogCapture::count(lines, 3, "stamp = 1.25"), 1u);
}

TEST(MidiPoll, AnErrorEndsThePollWithTheEventsGatheredSoFar)
{
    LogCapture log;
    MappedEngine e(3);
    e.inputs->send(0, {0xB1, 7, 10});
    e.inputs->send(2, {0xB1, 7, 30});
    e.inputs->failNextRead(1, "port vanished");
    auto events = e.manager.pollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getValue(), 10);
    EXPECT_EQ(e.inputs->pending(2), 1u) << "ports after the failing one are not read";
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "MIDI Exception: port vanished"), 1u);
    events = e.manager.pollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getValue(), 30);
}

TEST(MidiPoll, ClosedPortsAreNotRead)
{
    MappedEngine e;
    e.manager.closePorts();
    e.inputs->send(0, {0xB1, 7, 10});
    EXPECT_TRUE(e.manager.pollEvents().empty());
    EXPECT_EQ(e.inputs->pending(0), 1u);
}

} // namespace

namespace {

// Code that embeds a default-made engine is fed through the override; the
// default engine keeps the data folder's mapping file.
TEST(MidiInputOverride, FeedsEnginesMadeAfterItUntilCleared)
{
    auto inputs = std::make_shared<JOX::MemoryMidiInputSystem>();
    inputs->addPort();
    JOX::JOXMidiManager::setInputOverride(inputs);
    JOX::JOXMidiManager engine;
    JOX::JOXMidiManager::setInputOverride(nullptr);
    EXPECT_EQ(engine.filePath(), vexo::test::dataFolder() + "config/joxsa_midi.config");
    engine.addParameterMapping(0, ControlChange, 7, 12, 3, 0, 0);
    ASSERT_TRUE(engine.init());
    EXPECT_EQ(inputs->openCount(), 1u);
    inputs->send(0, {0xB0, 7, 5});
    const auto events = engine.pollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getValue(), 5);
}

} // namespace
