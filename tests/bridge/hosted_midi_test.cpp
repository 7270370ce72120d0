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

namespace {

using namespace vexo::test::host;

class HostedMidi : public HostedUnits {};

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

    JOX::PluginManagerMidiTarget target(manager, {});
    JOX::ManageMidiPoll poll(engine, target);
    keys.play({0xB0, 7, 127});
    // Polled as the page's tick does, with the plug-ins' loop run between.
    EXPECT_TRUE(pumpUntil([&] {
        poll.onTimer();
        return unitValueOf(kLeft, kInputHpf) == 41;
    })) << "the top of 41 steps";
    EXPECT_NE(unitValueOf(kRight, kInputHpf), 41) << "the other unit took nothing";
}

} // namespace
