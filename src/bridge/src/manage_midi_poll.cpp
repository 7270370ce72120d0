/*
 * Polls the MIDI engine on a timer and applies what arrived since the last tick, reduced to the
 * newest state. Within a batch, the last session event is loaded first and only the parameter
 * events after it count, with one value for each element and parameter. PluginManagerMidiTarget
 * sends the results on to the plugin manager and to a session callback.
 */
#include <bridge/manage_midi_poll.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <host/vst3_plugin_manager.h>
#include <midi/jox_midi_manager.h>
#include <timer/jox_timer.h>

#include <algorithm>
#include <vector>

namespace JOX {

// For P=10, session a, session b, P=20, P=30 the target gets session b and then P=30.
void applyNewestMidiEvents(const std::deque<JOXMidiEvent>& events, IMidiEventTarget& target)
{
    // Parameter events before the last session opened belong to the session
    // it replaces.
    auto after = events.begin();
    for (auto it = events.begin(); it != events.end(); ++it)
        if (it->getConfigType() == JOXMidiConfig::typeWorkspace)
            after = it;
    // The type is tested again because after still points at the first event when no session event
    // was found.
    if (after != events.end() && after->getConfigType() == JOXMidiConfig::typeWorkspace) {
        if (fileExists(after->getPresetPath()))
            target.loadSession(after->getPresetPath());
        else
            JOX_LOG(LogLevel::Error, "Can't load session from MIDI mapping - session file doesn't exist!");
        // Skipped for a missing file too, so the parameter events before it are dropped even when
        // nothing was loaded.
        ++after;
    }
    // Points into events, which stays unchanged during the call. A newer value takes the place of
    // the older one, so A=1, B=2, A=3 is sent as A=3, then B=2.
    std::vector<const JOXMidiEvent*> newest;
    for (auto it = after; it != events.end(); ++it) {
        if (it->getConfigType() != JOXMidiConfig::typeParameter)
            continue;
        const auto same = std::find_if(newest.begin(), newest.end(), [&](const JOXMidiEvent* seen) {
            return seen->getElementId() == it->getElementId() && seen->getParameterId() == it->getParameterId();
        });
        if (same == newest.end())
            newest.push_back(&*it);
        else
            *same = &*it;
    }
    for (const JOXMidiEvent* event : newest)
        target.setParameterFromMidi(event->getElementId(), event->getParameterId(), event->getValue());
}

PluginManagerMidiTarget::PluginManagerMidiTarget(VST3PluginManager& plugins,
                                                 std::function<void(const std::string&)> loadSession)
    : plugins_(plugins), loadSession_(std::move(loadSession))
{
}

void PluginManagerMidiTarget::setParameterFromMidi(std::uint32_t elementId, std::uint8_t parameterId,
                                                   std::uint8_t value)
{
    plugins_.setParameterFromMidi(elementId, parameterId, value);
}

void PluginManagerMidiTarget::loadSession(const std::string& path)
{
    if (loadSession_)
        loadSession_(path);
}

ManageMidiPoll::ManageMidiPoll(JOXMidiManager& engine, IMidiEventTarget& target) : engine_(engine), target_(target)
{
}

ManageMidiPoll::~ManageMidiPoll() { stop(); }

bool ManageMidiPoll::midiEnabled()
{
    return ConfigReader::getInstance()->getInt(ConfigKeys::CoreProtocolsMidi, false, ConfigSource::User) != 0;
}

void ManageMidiPoll::start()
{
    // A second start keeps the running timer and its rhythm.
    if (!timer_)
        timer_ = std::make_unique<JOXTimer>(this, intervalMs, false);
}

void ManageMidiPoll::stop()
{
    if (timer_) {
        timer_->stop();
        timer_.reset();
    }
}

void ManageMidiPoll::onTimer()
{
    // While inactive the timer goes on ticking, but the engine is not polled.
    if (active_)
        applyNewestMidiEvents(engine_.pollEvents(), target_);
}

} // namespace JOX
