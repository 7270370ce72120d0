// MIDI over real RtMidi on this test process's own JACK server (dummy
// driver, started by tests/support/with_jack.sh): the engine opens the
// server's MIDI sources and matches what test senders play; the port
// listings name the server's ports. Test clients carry the process id.
#include <midi/jox_midi_helper.h>
#include <midi/jox_midi_manager.h>
#include <midi/rtmidi_input_system.h>

#include <core/logger/default_logger.h>
#include <core/logger/logger_factory_jox.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using JOX::JOXMidiEvent;
using JOX::JOXMidiManager;
using JOX::MidiApi;
using vexo::test::LogCapture;

constexpr std::uint8_t CC = JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t PC = JOXMidiManager::PROGRAM_CHANGE;

std::string withPid(const std::string& name)
{
    return name + "-" + std::to_string(::getpid());
}

// A MIDI source on the server: a virtual output port of a client of its own.
struct Sender {
    RtMidiOut out{RtMidi::UNIX_JACK, withPid("vexo-sender")};
    explicit Sender(const std::string& port) { out.openVirtualPort(port); }
    void play(std::vector<unsigned char> bytes) { out.sendMessage(&bytes); }
};

std::unique_ptr<JOXMidiManager> jackEngine()
{
    return std::make_unique<JOXMidiManager>(vexo::test::dataFolder() + "config/joxsa_midi.config",
                                            std::make_shared<JOX::RtMidiInputSystem>(MidiApi::Jack));
}

// A new JACK connection goes live with a later process cycle, and what a
// source plays before that is lost. Pings go out numbered, the next one only
// when the last stayed unseen for a while, until the receiver sees the latest
// one: the link is then live, and (one port keeps its order) no older ping is
// still on its way.
constexpr std::uint8_t pingStatus = 0xBF;

template <typename Receive>
bool linkUp(Sender& sender, std::uint8_t pingData, Receive receive)
{
    for (std::uint8_t seq = 0; seq < 100; ++seq) {
        sender.play({pingStatus, pingData, seq});
        const bool seen = vexo::test::waitUntil(
            [&] {
                for (int value = receive(pingData); value >= 0; value = receive(pingData))
                    if (value == seq)
                        return true;
                return false;
            },
            std::chrono::milliseconds(300));
        if (seen)
            return true;
    }
    return false;
}

// The value of the next ping the engine matched (its ping mapping is on
// element 999); -1 when a poll gave none. Other events go to `others`.
int enginePing(JOXMidiManager& engine, std::deque<JOXMidiEvent>& pending, std::vector<JOXMidiEvent>* others = nullptr)
{
    if (pending.empty())
        pending = engine.pollEvents();
    while (!pending.empty()) {
        const JOXMidiEvent event = pending.front();
        pending.pop_front();
        if (event.getElementId() == 999)
            return event.getValue();
        if (others != nullptr)
            others->push_back(event);
    }
    return -1;
}

// Plays `messages`, then pings until the engine has read everything before
// the ping; the events they gave. On a loaded machine a client that misses
// a process cycle loses that cycle's messages, so a round that gave nothing
// is played again (up to ten times).
std::vector<JOXMidiEvent> roundTrip(Sender& sender, const std::vector<std::vector<unsigned char>>& messages,
                                    JOXMidiManager& engine)
{
    std::vector<JOXMidiEvent> events;
    for (int round = 0; round < 10 && events.empty(); ++round) {
        for (const auto& message : messages)
            sender.play(message);
        std::deque<JOXMidiEvent> pending;
        EXPECT_TRUE(linkUp(sender, 127, [&](std::uint8_t) { return enginePing(engine, pending, &events); }));
        for (const JOXMidiEvent& event : pending)
            events.push_back(event);
    }
    return events;
}

void mapPing(JOXMidiManager& engine, std::uint8_t pingData)
{
    engine.addParameterMapping(15, CC, pingData, 999, pingData, 99, 0);
}

// The value of the next ping (of `pingData`) a witness received; -1 when
// none is pending. Other messages are counted in `others`.
int witnessPing(RtMidiIn& witness, std::uint8_t pingData, int& others)
{
    std::vector<unsigned char> message;
    for (witness.getMessage(&message); !message.empty(); witness.getMessage(&message)) {
        if (message.size() == 3 && message[0] == pingStatus) {
            if (message[1] == pingData)
                return message[2];
        } else {
            ++others;
        }
    }
    return -1;
}

unsigned portIndexOf(const std::string& namePart)
{
    RtMidiIn probe(RtMidi::UNIX_JACK, withPid("vexo-probe"));
    for (unsigned i = 0; i < probe.getPortCount(); ++i)
        if (probe.getPortName(i).find(namePart) != std::string::npos)
            return i;
    ADD_FAILURE() << "no port " << namePart;
    return 0;
}

TEST(JackMidiEngine, MatchesWhatASenderPlays)
{
    Sender keys(withPid("keys"));
    auto engine = jackEngine();
    engine->addParameterMapping(0, CC, 7, 12, 3, 0, 0);
    engine->addWorkspaceMapping(0, PC, 4, "/home/u/live.joxp", 0);
    mapPing(*engine, 127);
    ASSERT_TRUE(engine->init());
    EXPECT_EQ(engine->openPortCount(), 1u);
    std::deque<JOXMidiEvent> pending;
    ASSERT_TRUE(linkUp(keys, 127, [&](std::uint8_t) { return enginePing(*engine, pending); }));

    auto events = roundTrip(keys, {{0xB0, 7, 99}}, *engine);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getConfigType(), 1u);
    EXPECT_EQ(events[0].getElementId(), 12u);
    EXPECT_EQ(events[0].getParameterId(), 3);
    EXPECT_EQ(events[0].getValue(), 99);

    // A control change on the workspace key's numbers does not open it; the
    // program change that follows does.
    events = roundTrip(keys, {{0xB0, 4, 1}, {0xC0, 4}}, *engine);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getConfigType(), 2u);
    EXPECT_EQ(events[0].getPresetPath(), "/home/u/live.joxp");
}

TEST(JackMidiEngine, TwoSourcesGiveTwoEventsInOnePoll)
{
    Sender first(withPid("first"));
    Sender second(withPid("second"));
    auto engine = jackEngine();
    engine->addParameterMapping(0, CC, 1, 12, 1, 0, 0);
    engine->addParameterMapping(1, CC, 1, 13, 1, 0, 0);
    mapPing(*engine, 127);
    ASSERT_TRUE(engine->init());
    ASSERT_EQ(engine->openPortCount(), 2u);

    // Witnesses listening to each source tell when a message has gone
    // through the server.
    RtMidiIn witnessA(RtMidi::UNIX_JACK, withPid("vexo-witness-a"));
    RtMidiIn witnessB(RtMidi::UNIX_JACK, withPid("vexo-witness-b"));
    witnessA.openPort(portIndexOf(withPid("first")));
    witnessB.openPort(portIndexOf(withPid("second")));
    int othersA = 0;
    int othersB = 0;
    ASSERT_TRUE(linkUp(first, 126, [&](std::uint8_t d) { return witnessPing(witnessA, d, othersA); }));
    ASSERT_TRUE(linkUp(second, 126, [&](std::uint8_t d) { return witnessPing(witnessB, d, othersB); }));
    // Linked last, the engine has read every earlier message of both ports.
    std::deque<JOXMidiEvent> pending;
    ASSERT_TRUE(linkUp(first, 127, [&](std::uint8_t) { return enginePing(*engine, pending); }));
    ASSERT_TRUE(linkUp(second, 127, [&](std::uint8_t) { return enginePing(*engine, pending); }));
    ASSERT_TRUE(pending.empty());

    // A client that misses a process cycle on a loaded machine loses that
    // cycle's messages: a round whose messages do not all arrive is played
    // again after the engine's ports are drained.
    std::deque<JOXMidiEvent> events;
    for (int round = 0; round < 10 && events.size() != 2; ++round) {
        if (round > 0) {
            ASSERT_TRUE(linkUp(first, 127, [&](std::uint8_t) { return enginePing(*engine, pending); }));
            ASSERT_TRUE(linkUp(second, 127, [&](std::uint8_t) { return enginePing(*engine, pending); }));
        }
        othersA = othersB = 0;
        first.play({0xB0, 1, 10});
        second.play({0xB1, 1, 20});
        if (!vexo::test::waitUntil(
                [&] {
                    witnessPing(witnessA, 0, othersA);
                    witnessPing(witnessB, 0, othersB);
                    return othersA == 1 && othersB == 1;
                },
                std::chrono::seconds(2)))
            continue;
        // A further message seen after them lies at least one process
        // cycle behind them, when the engine's clients have queued them too.
        first.play({0xB5, 1, 1});
        second.play({0xB5, 1, 1});
        if (!vexo::test::waitUntil(
                [&] {
                    witnessPing(witnessA, 0, othersA);
                    witnessPing(witnessB, 0, othersB);
                    return othersA == 2 && othersB == 2;
                },
                std::chrono::seconds(2)))
            continue;
        events = engine->pollEvents();
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getElementId() + events[1].getElementId(), 25u);
    EXPECT_NE(events[0].getElementId(), events[1].getElementId());
}

TEST(JackMidiEngine, NoSourceWarnsAnswersFalseAndStillLoadsTheTable)
{
    LogCapture log;
    vexo::test::writeDataFile("config/joxsa_midi.config",
                              "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=7|,|CONFIG_TYPE=1|,|ELEMENT_ID=12|,|GUI_INDEX=0|,|"
                              "PARAMETER_ID=3|,|WORKSPACE_PATH=\n");
    auto engine = jackEngine();
    EXPECT_FALSE(engine->init());
    EXPECT_EQ(engine->getElementMappings(12).size(), 1u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 2, "No ports available!"), 1u);
}

TEST(JackMidiEngine, ClosingThePortsDisconnectsFromTheServer)
{
    Sender keys(withPid("keys"));
    auto engine = jackEngine();
    ASSERT_TRUE(engine->init());
    RtMidiOut listing(RtMidi::UNIX_JACK, withPid("vexo-listing"));
    const unsigned withEngine = listing.getPortCount(); // the engine's inputs are destinations
    EXPECT_GE(withEngine, 1u);
    engine->closePorts();
    EXPECT_TRUE(vexo::test::waitUntil([&] { return listing.getPortCount() == withEngine - 1; }));
}

// ---- port listings ---------------------------------------------------------

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(JackMidiPorts, ListInputsAndOutputsWithAndWithoutTheirNumbers)
{
    LogCapture log;
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Midi)->setLevel(5);
    Sender keys("Keys 25 1");
    RtMidiIn synth(RtMidi::UNIX_JACK, withPid("vexo-synth"));
    synth.openVirtualPort("Synth 2");
    const std::string keysName = withPid("vexo-sender") + ":Keys 25 1";
    const std::string synthName = withPid("vexo-synth") + ":Synth 2";

    const auto inputs = JOX::JOXMidiHelper::listInputPorts(MidiApi::Jack, false, true);
    EXPECT_TRUE(contains(inputs, keysName));
    EXPECT_FALSE(contains(inputs, synthName));
    EXPECT_TRUE(contains(JOX::JOXMidiHelper::listInputPorts(MidiApi::Jack, true, false),
                         withPid("vexo-sender") + ":Keys 25"));
    const auto outputs = JOX::JOXMidiHelper::listOutputPorts(MidiApi::Jack, true, true);
    EXPECT_TRUE(contains(outputs, withPid("vexo-synth") + ":Synth"));
    EXPECT_FALSE(contains(outputs, withPid("vexo-sender") + ":Keys 25"));

    const auto lines = log.lines();
    EXPECT_EQ(LogCapture::count(lines, 4, "MIDI port IN: " + keysName), 1u) << "logged once, the listing with log";
    EXPECT_EQ(LogCapture::count(lines, 4, "MIDI port OUT: " + synthName), 1u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), "MIDI port"), 0u) << "port lines go to jox_midi";
}

TEST(JackMidiPorts, NoPortsGiveAnEmptyListAndOneWarningOnItsLogger)
{
    LogCapture log;
    EXPECT_TRUE(JOX::JOXMidiHelper::listInputPorts(MidiApi::Jack, true, true).empty());
    EXPECT_TRUE(JOX::JOXMidiHelper::listOutputPorts(MidiApi::Jack, true, true).empty());
    const auto all = log.lines();
    const auto defaults = log.defaultLines();
    EXPECT_EQ(LogCapture::count(defaults, 2, "No MIDI ports IN available."), 1u);
    EXPECT_EQ(LogCapture::count(all, 2, "No MIDI ports IN available."), 1u);
    EXPECT_EQ(LogCapture::count(defaults, 2, "No MIDI ports OUT available."), 0u);
    EXPECT_EQ(LogCapture::count(all, 2, "No MIDI ports OUT available."), 1u);
}

TEST(JackMidiPorts, AutomaticFallsBackToJackWithoutASequencer)
{
    if (::access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer: no fallback to test";
    Sender keys(withPid("auto"));
    const auto inputs = JOX::JOXMidiHelper::listInputPorts(MidiApi::Automatic, false, false);
    EXPECT_TRUE(contains(inputs, withPid("vexo-sender") + ":" + withPid("auto")));
}

} // namespace
