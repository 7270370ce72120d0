#include <bridge/manage_midi_poll.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <host/vst3_plugin_manager.h>
#include <midi/jox_midi_manager.h>
#include <timer/jox_timer.h>

namespace JOX {

void applyFirstMidiEvent(const std::deque<JOXMidiEvent>& events, IMidiEventTarget& target)
{
    if (events.empty())
        return;
    const JOXMidiEvent& event = events.front();
    if (event.getConfigType() == JOXMidiConfig::typeWorkspace) {
        if (fileExists(event.getPresetPath()))
            target.loadSession(event.getPresetPath());
        else
            JOX_LOG(LogLevel::Error, "Can't load session from MIDI mapping - session file doesn't exist!");
    } else if (event.getConfigType() == JOXMidiConfig::typeParameter) {
        target.setParameterFromMidi(event.getElementId(), event.getParameterId(), event.getValue());
    }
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
    if (active_)
        applyFirstMidiEvent(engine_.pollEvents(), target_);
}

} // namespace JOX
