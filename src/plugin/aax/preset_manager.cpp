/*
 * Runs the core's preset reader and writer over the data area of a host chunk, and passes loaded
 * values on to host and controller. loadPreset and savePreset set the shared position, the byte
 * limit and one of the two cursors, then call the core, which moves its bytes through readBytes,
 * writeBytes and bytesLeft. The cursor is cleared once the core returns, so both directions refuse
 * outside such a call. applyLoadedState is static, uses none of that state and expects a container
 * that already holds the restored values.
 */
#include <plugin_aax/preset_manager.h>

#include <plugin_aax/contracts.h>

#include <aax/effect_parameters.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_ids.h>

#include <cstring>
#include <vector>

namespace JOX {

AAX::Result AAXPresetManager::loadPreset(const AAX_SPlugInChunk* chunk, IParamContainer* container)
{
    JOX_TRACE_SCOPE("JOX::AAXPresetManager::loadPreset", LogLevel::Trace);
    if (chunk == nullptr || container == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // A chunk that declares no bytes says nothing of how long the host's
    // buffer is: reading the configuration's size from it could run past it.
    if (chunk->fSize <= 0) {
        JOX_LOG(LogLevel::Error, "Error, trying read CHUNK which size is 0!");
        return AAX_ERROR_MALFORMED_CHUNK;
    }
    // Position and limit start afresh on each call, so one manager can serve many chunks. Only the
    // read cursor is set: a write during a load is refused and cannot alter the host's chunk.
    position_ = 0;
    maxSize_ = static_cast<std::uint32_t>(chunk->fSize);
    readCursor_ = chunk->fData;
    writeCursor_ = nullptr;
    const bool loaded = DefaultPresetManager::loadPreset(container);
    readCursor_ = nullptr;
    return loaded ? AAX_SUCCESS : AAX_ERROR_MALFORMED_CHUNK;
}

AAX::Result AAXPresetManager::savePreset(AAX_SPlugInChunk* chunk, IParamContainer* container,
                                         std::uint32_t capacity)
{
    JOX_TRACE_SCOPE("AAXPresetManager::savePreset", LogLevel::Info);
    if (chunk == nullptr || container == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    position_ = 0;
    maxSize_ = capacity;
    writeCursor_ = chunk->fData;
    readCursor_ = nullptr;
    const bool saved = DefaultPresetManager::savePreset(container);
    writeCursor_ = nullptr;
    if (!saved)
        return AAX_ERROR_MALFORMED_CHUNK;
    // The chunk's size is the count of bytes written, not the capacity. After a failed save fSize
    // keeps its old value, although fData may already hold part of the state.
    chunk->fSize = static_cast<std::int32_t>(position_);
    return AAX_SUCCESS;
}

void AAXPresetManager::refuse() const
{
    JOX_LOG(LogLevel::Error, "Preset max size reached at: " << position_ << ", maxSize: " << maxSize_);
}

bool AAXPresetManager::readBytes(std::uint8_t* buffer, std::size_t count)
{
    // position_ never passes maxSize_, so the subtraction cannot wrap, and a huge count cannot
    // overflow as it could in a sum. With a limit of 100 and position 96, a count of 4 is copied
    // and ends at 100; a count of 5 is refused and moves nothing.
    if (readCursor_ == nullptr || count > maxSize_ - position_) {
        refuse();
        return false;
    }
    std::memcpy(buffer, readCursor_ + position_, count);
    position_ += static_cast<std::uint32_t>(count);
    return true;
}

bool AAXPresetManager::writeBytes(const std::uint8_t* buffer, std::size_t count)
{
    if (writeCursor_ == nullptr || count > maxSize_ - position_) {
        refuse();
        return false;
    }
    std::memcpy(writeCursor_ + position_, buffer, count);
    position_ += static_cast<std::uint32_t>(count);
    return true;
}

std::optional<std::uint64_t> AAXPresetManager::bytesLeft() const
{
    return static_cast<std::uint64_t>(maxSize_ - position_);
}

std::int32_t AAXPresetManager::applyLoadedState(AAX_CEffectParameters* parameters, IParamContainer* container,
                                                IAAXControllerDelegate* delegate)
{
    if (parameters == nullptr || container == nullptr)
        return 1;
    DefaultParameterConfig startUp;
    const bool hasStartUp = container->getParameterConfig(ParamIds::StartUpOngoing, startUp);
    // The flag is raised in the container as well as on the host, because the loop below reads its
    // values from the container: if the full list holds this parameter too, it is sent as 1.0
    // again and not lowered midway.
    if (hasStartUp) {
        container->setParameterValue(ParamIds::StartUpOngoing, 1.0);
        (void)parameters->SetParameterNormalizedValue(startUp.getShortName().c_str(), 1.0);
    }
    std::vector<DefaultParameterConfig> order;
    for (const std::uint32_t id : {ParamIds::ConnectionOnStartUpStereo, ParamIds::ConnectionOnStartUp}) {
        DefaultParameterConfig description;
        if (container->getParameterConfig(id, description))
            order.push_back(std::move(description));
    }
    // The full list is appended without taking out the two ids pushed first, so one found in both
    // places is applied twice. Their early turn is what counts.
    for (auto& description : container->getParameterConfigs())
        order.push_back(std::move(description));
    for (const auto& description : order) {
        const auto id = static_cast<std::uint32_t>(description.getId());
        // Each value is read when its turn comes, so a change an earlier step made in the
        // container is the one passed on.
        const double value = container->getParameterValue(id);
        const std::string identifier = description.getShortName();
        JOX_LOG(LogLevel::Info, "Preset load - Setting param: " << identifier << ", value: " << value);
        if (container->isHostParameter(id))
            (void)parameters->SetParameterNormalizedValue(identifier.c_str(), value);
        else if (delegate != nullptr)
            delegate->setChunkParamNormalized(identifier.c_str(), value);
    }
    if (hasStartUp) {
        container->setParameterValue(ParamIds::StartUpOngoing, 0.0);
        if (delegate != nullptr)
            delegate->setChunkParamNormalized(startUp.getShortName().c_str(), 0.0);
        (void)parameters->SetParameterNormalizedValue(startUp.getShortName().c_str(), 0.0);
    }
    return 1;
}

} // namespace JOX
