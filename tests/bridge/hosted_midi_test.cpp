// MIDI control end to end: a source on this process's JACK server plays a
// control change, the manage page's poll reads it through RtMidi and the
// engine, and the hosted vtCrestor plug-in sends the new value to its
// simulated unit.
#include "../host/hosted_units.h"

#include <bridge/manage_midi_poll.h>

#include <midi/jox_midi_manager.h>
#include <midi/rtmidi_input_system.h>
#include <test_support/temp_data_folder.h>
#include <test_support_jack/jack_midi.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using namespace vexo::test::host;

class HostedMidi : public HostedUnits {};

/// Passes events on to the page's target and keeps what it was given.
class RecordingTarget : public JOX::IMidiEventTarget {
public:
    explicit RecordingTarget(JOX::IMidiEventTarget& next) : next_(next) {}
    void setParameterFromMidi(std::uint32_t elementId, std::uint8_t parameterId, std::uint8_t value) override
    {
        given_.push_back({elementId, parameterId, value});
        next_.setParameterFromMidi(elementId, parameterId, value);
    }
    void loadSession(const std::string& path) override { next_.loadSession(path); }
    bool took(std::uint32_t elementId, std::uint8_t parameterId, std::uint8_t value) const
    {
        return std::find(given_.begin(), given_.end(), Given{elementId, parameterId, value}) != given_.end();
    }

private:
    using Given = std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>;
    JOX::IMidiEventTarget& next_;
    std::vector<Given> given_;
};

TEST_F(HostedMidi, AControlChangeFromAMidiPortReachesTheHostedPluginAndItsUnit)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return unitPaired(kLeft); }));

    vexo::test::JackMidiSource keys(vexo::test::withProcessId("keys"));
    JOX::JOXMidiManager engine(vexo::test::dataFolder() + "config/joxsa_midi.config",
                               std::make_shared<JOX::RtMidiInputSystem>(JOX::MidiApi::Jack));
    engine.addParameterMapping(0, JOX::JOXMidiManager::CONTROL_CHANGE, 7, kLeft, kInputHpf, 0, 0);
    vexo::test::mapEnginePing(engine, 127);
    ASSERT_TRUE(engine.init());
    ASSERT_TRUE(vexo::test::linkEngine(keys, engine));

    // The page's target, and what reached it: a client that misses a JACK
    // cycle on a loaded machine loses that cycle's messages, so each round
    // plays the control change with a numbered ping behind it and plays again
    // only when the ping came back or nothing did (not a timing check).
    JOX::PluginManagerMidiTarget pages(manager, {});
    RecordingTarget target(pages);
    JOX::ManageMidiPoll poll(engine, target);
    bool reached = false;
    for (std::uint8_t round = 0; round < 10 && !reached; ++round) {
        keys.play({0xB0, 7, 127});
        keys.play({vexo::test::pingStatus, 127, round});
        // Polled as the page's tick does, with the plug-ins' loop run between.
        pumpUntil(
            [&] {
                poll.onTimer();
                reached = target.took(kLeft, kInputHpf, 127);
                return reached || target.took(vexo::test::pingElement, 127, round);
            },
            std::chrono::seconds(2));
    }
    ASSERT_TRUE(reached) << "the control change never reached the page's target";
    EXPECT_TRUE(pumpUntil([&] {
        poll.onTimer();
        return unitValueOf(kLeft, kInputHpf) == 41;
    })) << "the top of 41 steps";
    EXPECT_NE(unitValueOf(kRight, kInputHpf), 41) << "the other unit took nothing";
}

} // namespace
