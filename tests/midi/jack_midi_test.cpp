// MIDI over real RtMidi on this test process's own JACK server (dummy
// driver, started by tests/support/with_jack.sh): the engine opens the
// server's MIDI sources and matches what test sources play; the port
// listings name the server's ports. Test clients carry the process id.
#include <midi/jox_midi_helper.h>
#include <midi/jox_midi_manager.h>
#include <midi/rtmidi_input_system.h>

#include <core/logger/default_logger.h>
#include <core/logger/logger_factory_jox.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_jack/jack_midi.h>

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
using vexo::test::JackMidiSource;
using vexo::test::LogCapture;
using vexo::test::withProcessId;

// Mappings take the channel and the message type apart, while played messages carry both in the
// status byte: 0xB0 is a control change on channel 0, 0xB1 the same on channel 1.
constexpr std::uint8_t CC = JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t PC = JOXMidiManager::PROGRAM_CHANGE;

// Client half of the port names that JACK lists as "client:port"; the listing tests build their
// expected names from it.
const std::string sourceClient = withProcessId("vexo-source");

// Returns an engine that is not started yet. Tests add mappings or write the config file first and
// call init() themselves.
std::unique_ptr<JOXMidiManager> jackEngine()
{
    return std::make_unique<JOXMidiManager>(vexo::test::dataFolder() + "config/joxsa_midi.config",
                                            std::make_shared<JOX::RtMidiInputSystem>(MidiApi::Jack));
}

// The value of the next ping (of `pingData`) a witness received; -1 when
// none is pending. Other messages are counted in `others`.
int witnessPing(RtMidiIn& witness, std::uint8_t pingData, int& others)
{
    // getMessage() does not block and leaves the vector empty once the queue is drained, which
    // ends the loop. A ping with another data byte is dropped without being counted, and a match
    // returns at once with later messages still queued.
    std::vector<unsigned char> message;
    for (witness.getMessage(&message); !message.empty(); witness.getMessage(&message)) {
        if (message.size() == 3 && message[0] == vexo::test::pingStatus) {
            if (message[1] == pingData)
                return message[2];
        } else {
            ++others;
        }
    }
    return -1;
}

// Matches on a part of the name, since the full name also holds the client. A miss records a
// non-fatal failure and returns 0, so the caller carries on with port 0.
unsigned portIndexOf(const std::string& namePart)
{
    RtMidiIn probe(RtMidi::UNIX_JACK, withProcessId("vexo-probe"));
    for (unsigned i = 0; i < probe.getPortCount(); ++i)
        if (probe.getPortName(i).find(namePart) != std::string::npos)
            return i;
    ADD_FAILURE() << "no port " << namePart;
    return 0;
}

TEST(JackMidiEngine, MatchesWhatASourcePlays)
{
    JackMidiSource keys(withProcessId("keys"));
    auto engine = jackEngine();
    // Channel 0, controller 7 leads to element 12, parameter 3. Playing B0 07 with value 99 must
    // therefore give one event of config type 1 with 12, 3 and 99.
    engine->addParameterMapping(0, CC, 7, 12, 3, 0, 0);
    // Uses number 4 as a program change, so that the same number sent as a control change can be
    // shown not to match.
    engine->addWorkspaceMapping(0, PC, 4, "/home/u/live.joxp", 0);
    vexo::test::mapEnginePing(*engine, 127);
    ASSERT_TRUE(engine->init());
    EXPECT_EQ(engine->openPortCount(), 1u);
    ASSERT_TRUE(vexo::test::linkEngine(keys, *engine));

    auto events = vexo::test::playThroughEngine(keys, {{0xB0, 7, 99}}, *engine);
    // A fatal check, because the lines below index into the vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getConfigType(), 1u);
    EXPECT_EQ(events[0].getElementId(), 12u);
    EXPECT_EQ(events[0].getParameterId(), 3);
    EXPECT_EQ(events[0].getValue(), 99);

    // A control change on the workspace key's numbers does not open it; the
    // program change that follows does.
    events = vexo::test::playThroughEngine(keys, {{0xB0, 4, 1}, {0xC0, 4}}, *engine);
    ASSERT_EQ(events.size(), 1u);
    // Config type 2 marks a workspace event, which carries the path instead of a parameter.
    EXPECT_EQ(events[0].getConfigType(), 2u);
    EXPECT_EQ(events[0].getPresetPath(), "/home/u/live.joxp");
}

TEST(JackMidiEngine, TwoSourcesGiveTwoEventsInOnePoll)
{
    JackMidiSource first(withProcessId("first"));
    JackMidiSource second(withProcessId("second"));
    auto engine = jackEngine();
    // The same controller on two channels: the element id, 12 or 13, tells which source an event
    // came from.
    engine->addParameterMapping(0, CC, 1, 12, 1, 0, 0);
    engine->addParameterMapping(1, CC, 1, 13, 1, 0, 0);
    vexo::test::mapEnginePing(*engine, 127);
    ASSERT_TRUE(engine->init());
    ASSERT_EQ(engine->openPortCount(), 2u);

    // Witnesses listening to each source tell when a message has gone
    // through the server.
    RtMidiIn witnessA(RtMidi::UNIX_JACK, withProcessId("vexo-witness-a"));
    RtMidiIn witnessB(RtMidi::UNIX_JACK, withProcessId("vexo-witness-b"));
    witnessA.openPort(portIndexOf(withProcessId("first")));
    witnessB.openPort(portIndexOf(withProcessId("second")));
    int othersA = 0;
    int othersB = 0;
    // The witnesses link with ping number 126 and the engine uses 127. witnessPing() drops pings
    // of a foreign number, so linking the engine does not disturb the witness counts.
    ASSERT_TRUE(vexo::test::linkUp(first, 126, [&](std::uint8_t d) { return witnessPing(witnessA, d, othersA); }));
    ASSERT_TRUE(vexo::test::linkUp(second, 126, [&](std::uint8_t d) { return witnessPing(witnessB, d, othersB); }));

    // Linked (and drained) last, the engine has read every earlier message
    // of both ports. A round whose messages do not all arrive (a client
    // missed a process cycle) is played again.
    std::deque<JOXMidiEvent> events;
    // Ends as soon as one poll has delivered both events, and gives up after ten rounds.
    for (int round = 0; round < 10 && events.size() != 2; ++round) {
        ASSERT_TRUE(vexo::test::linkEngine(first, *engine));
        ASSERT_TRUE(vexo::test::linkEngine(second, *engine));
        // Reset after linking, so that messages counted before this round do not add to its
        // totals.
        othersA = othersB = 0;
        first.play({0xB0, 1, 10});
        second.play({0xB1, 1, 20});
        // Polls both witnesses until each has counted exactly `count` messages, or gives up after
        // two seconds. A count that overshoots can't come back, so the round is then repeated.
        const auto witnessesSaw = [&](int count) {
            return vexo::test::waitUntil(
                [&] {
                    // Called for its side effect: draining the queue adds the non-ping messages to
                    // the counter, and the returned value is not used.
                    witnessPing(witnessA, 0, othersA);
                    witnessPing(witnessB, 0, othersB);
                    return othersA == count && othersB == count;
                },
                std::chrono::seconds(2));
        };
        if (!witnessesSaw(1))
            continue;
        // A further message seen after them lies at least one process
        // cycle behind them, when the engine's clients have queued them too.
        first.play({0xB5, 1, 1});
        // Status 0xB5 is channel 5, which has no mapping, so these markers add no event to the two
        // expected ones.
        second.play({0xB5, 1, 1});
        // The count now covers the mapped message and the marker.
        if (!witnessesSaw(2))
            continue;
        // A single poll on purpose: both sources have to be served by the same call.
        events = engine->pollEvents();
    }
    ASSERT_EQ(events.size(), 2u);
    // The order of the two ports is not fixed, so the ids are checked as a pair: 12 + 13 = 25, and
    // they differ.
    EXPECT_EQ(events[0].getElementId() + events[1].getElementId(), 25u);
    EXPECT_NE(events[0].getElementId(), events[1].getElementId());
}

TEST(JackMidiEngine, NoSourceWarnsAnswersFalseAndStillLoadsTheTable)
{
    LogCapture log;
    // Written before the engine is created, so the table is in place whenever the engine reads it.
    // The line describes a parameter mapping for element 12.
    vexo::test::writeDataFile("config/joxsa_midi.config",
                              "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=7|,|CONFIG_TYPE=1|,|ELEMENT_ID=12|,|GUI_INDEX=0|,|"
                              "PARAMETER_ID=3|,|WORKSPACE_PATH=\n");
    auto engine = jackEngine();
    // A false result means that no port was opened, not that the mappings are lost; the next check
    // finds the one from the file.
    EXPECT_FALSE(engine->init());
    EXPECT_EQ(engine->getElementMappings(12).size(), 1u);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 2, "No ports available!"), 1u);
}

TEST(JackMidiEngine, ClosingThePortsDisconnectsFromTheServer)
{
    JackMidiSource keys(withProcessId("keys"));
    auto engine = jackEngine();
    ASSERT_TRUE(engine->init());
    RtMidiOut listing(RtMidi::UNIX_JACK, withProcessId("vexo-listing"));
    // Other destinations on the server may be counted too, so the test relies on the difference
    // and not on the total.
    const unsigned withEngine = listing.getPortCount(); // the engine's inputs are destinations
    EXPECT_GE(withEngine, 1u);
    engine->closePorts();
    // The server may take a moment to drop the port, hence the wait for a count that is lower by
    // one.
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
    // The port lines are expected at level 4, so the level is raised to let them through.
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Midi)->setLevel(5);
    // Ends in two numbers: the short form cuts just the last, "Keys 25 1" to "Keys 25".
    JackMidiSource keys("Keys 25 1");
    RtMidiIn synth(RtMidi::UNIX_JACK, withProcessId("vexo-synth"));
    // A virtual input of this client is a destination for others, so it has to appear among the
    // outputs and not among the inputs.
    synth.openVirtualPort("Synth 2");
    const std::string keysName = sourceClient + ":Keys 25 1";
    const std::string synthName = withProcessId("vexo-synth") + ":Synth 2";

    // The first flag asks for names without their trailing number, the second for logging. This
    // call gives full, logged names; the next input listing gives short ones and logs nothing.
    const auto inputs = JOX::JOXMidiHelper::listInputPorts(MidiApi::Jack, false, true);
    EXPECT_TRUE(contains(inputs, keysName));
    EXPECT_FALSE(contains(inputs, synthName));
    EXPECT_TRUE(contains(JOX::JOXMidiHelper::listInputPorts(MidiApi::Jack, true, false), sourceClient + ":Keys 25"));
    const auto outputs = JOX::JOXMidiHelper::listOutputPorts(MidiApi::Jack, true, true);
    EXPECT_TRUE(contains(outputs, withProcessId("vexo-synth") + ":Synth"));
    EXPECT_FALSE(contains(outputs, sourceClient + ":Keys 25"));

    const auto lines = log.lines();
    EXPECT_EQ(LogCapture::count(lines, 4, "MIDI port IN: " + keysName), 1u) << "logged once, the listing with log";
    // The log keeps the full name "Synth 2" although the returned list holds the short "Synth".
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
    // The two warnings go to different loggers: the one for inputs is among the default lines, the
    // one for outputs is not. Counting over both sets also shows that neither is written twice.
    EXPECT_EQ(LogCapture::count(defaults, 2, "No MIDI ports IN available."), 1u);
    EXPECT_EQ(LogCapture::count(all, 2, "No MIDI ports IN available."), 1u);
    EXPECT_EQ(LogCapture::count(defaults, 2, "No MIDI ports OUT available."), 0u);
    EXPECT_EQ(LogCapture::count(all, 2, "No MIDI ports OUT available."), 1u);
}

TEST(JackMidiPorts, AutomaticFallsBackToJackWithoutASequencer)
{
    // With a sequencer device present, the automatic choice need not end at JACK, so the test
    // would prove nothing about the fallback.
    if (::access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer: no fallback to test";
    JackMidiSource keys(withProcessId("auto"));
    // Names are asked for uncut, because the port name contains the process id and must match in
    // full.
    const auto inputs = JOX::JOXMidiHelper::listInputPorts(MidiApi::Automatic, false, false);
    EXPECT_TRUE(contains(inputs, sourceClient + ":" + withProcessId("auto")));
}

} // namespace
