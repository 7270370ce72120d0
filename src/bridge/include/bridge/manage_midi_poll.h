#pragma once
// The manage page's MIDI control: a 30 ms tick polls the MIDI engine, which
// hands over every message waiting, and applies the newest of each poll: the
// last workspace event opens its session (when the file exists), and each
// parameter moved since then takes its newest value, so a fader moved fast
// ends where the fader ended.

#include <midi/jox_midi_config.h>
#include <timer/ijox_timer_callback.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace JOX {

class JOXMidiManager;
class JOXTimer;
class VST3PluginManager;

/// Where the events go (the manage page). UI thread.
class IMidiEventTarget {
public:
    virtual ~IMidiEventTarget() = default;
    /// `value` 0..127 to parameter `parameterId` of the unit's plug-in.
    virtual void setParameterFromMidi(std::uint32_t elementId, std::uint8_t parameterId, std::uint8_t value) = 0;
    /// Opens the session file `path`, which exists.
    virtual void loadSession(const std::string& path) = 0;
};

/// Applies `events` (oldest first) to `target`: the last workspace event,
/// then the newest value of each parameter that moved after it, in the order
/// the parameters first moved. A workspace event whose file is missing is
/// logged and dropped.
void applyNewestMidiEvents(const std::deque<JOXMidiEvent>& events, IMidiEventTarget& target);

/// A target over the plug-in manager, with the page's own session opening.
class PluginManagerMidiTarget : public IMidiEventTarget {
public:
    PluginManagerMidiTarget(VST3PluginManager& plugins, std::function<void(const std::string&)> loadSession);
    void setParameterFromMidi(std::uint32_t elementId, std::uint8_t parameterId, std::uint8_t value) override;
    void loadSession(const std::string& path) override;

private:
    VST3PluginManager& plugins_;
    std::function<void(const std::string&)> loadSession_;
};

/// The 30 ms poll of the manage page. Polls only while started and active
/// (the page is shown). Neither argument is owned; both must outlive it.
/// UI thread (the tick runs on the message-loop path).
class ManageMidiPoll : public IJOXTimerCallback {
public:
    static constexpr std::uint32_t intervalMs = 30;

    ManageMidiPoll(JOXMidiManager& engine, IMidiEventTarget& target);
    ~ManageMidiPoll() override;
    ManageMidiPoll(const ManageMidiPoll&) = delete;
    ManageMidiPoll& operator=(const ManageMidiPoll&) = delete;

    /// The user setting "core/protocols/midi" (default 1): MIDI control on
    /// unless it is 0.
    static bool midiEnabled();

    void start();
    void stop();
    bool running() const { return timer_ != nullptr; }
    void setActive(bool active) { active_ = active; }
    /// One poll (what each tick does while active).
    void onTimer() override;

private:
    JOXMidiManager& engine_;
    IMidiEventTarget& target_;
    std::unique_ptr<JOXTimer> timer_;
    bool active_ = true;
};

} // namespace JOX
