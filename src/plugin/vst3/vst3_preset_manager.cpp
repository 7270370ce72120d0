/*
 * Connects preset loading and saving to a VST3 state stream. loadState and saveState put the
 * caller's stream in stream_, then run the inherited preset code; readBytes and writeBytes work on
 * that pointer, which is not owned.
 */
#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_vst3/istate_stream.h>

#include <core/logger/log_levels.h>
#include <core/logger/scope_logger.h>

namespace JOX {

bool VST3PresetManager::loadState(IParamContainer* container, Vst::IStateStream* stream)
{
    JOX_TRACE_SCOPE("VST3PresetManager::loadState", LogLevel::Debug);
    // No stream counts as nothing to load: the container and stream_ stay as they were.
    if (stream == nullptr)
        return true;
    stream_ = stream;
    return loadPreset(container);
}

bool VST3PresetManager::saveState(IParamContainer* container, Vst::IStateStream* stream)
{
    JOX_TRACE_SCOPE("VST3PresetManager::saveState", LogLevel::Debug);
    // Stored even when null, so that writeBytes refuses the save instead of writing to the stream
    // of an earlier call.
    stream_ = stream;
    return savePreset(container);
}

bool VST3PresetManager::readBytes(std::uint8_t* buffer, std::size_t count)
{
    if (stream_ == nullptr)
        return true;
    return stream_->read(buffer, count);
}

bool VST3PresetManager::writeBytes(const std::uint8_t* buffer, std::size_t count)
{
    // A save into no stream saved nothing: never report it as done.
    return stream_ != nullptr && stream_->write(buffer, count);
}

} // namespace JOX
