#pragma once
// The plug-in state chunk inside an AAX plug-in chunk's data area, bounded
// by the bytes the host's chunk really holds, and the re-sync of host and
// controller after a restore.

#include <plugin_presets/default_preset_manager.h>

#include <aax/types.h>

#include <cstdint>

class AAX_CEffectParameters;

namespace JOX {

class IAAXControllerDelegate;
class IParamContainer;

class AAXPresetManager : public DefaultPresetManager {
public:
    // The core's forms stay callable (outside a chunk call they read and
    // write nothing).
    using DefaultPresetManager::loadPreset;
    using DefaultPresetManager::savePreset;

    /// Restores `container` from the chunk's data area of `fSize` bytes.
    /// AAX_ERROR_MALFORMED_CHUNK for a chunk declaring no bytes (its real
    /// length is unknown) and for any chunk the reader refuses.
    AAX::Result loadPreset(const AAX_SPlugInChunk* chunk, IParamContainer* container);
    /// Writes the state of `container` into the data area, at most
    /// `capacity` bytes (what the host allocated). AAX_ERROR_MALFORMED_CHUNK
    /// when a write did not fit: a state cut short is never a success.
    AAX::Result savePreset(AAX_SPlugInChunk* chunk, IParamContainer* container, std::uint32_t capacity);

    /// After a load: every loaded value to the host (host parameters) or to
    /// the controller's chunk path (the others), with 116 raised around it
    /// and 115, 114 first. Always 1.
    static std::int32_t applyLoadedState(AAX_CEffectParameters* parameters, IParamContainer* container,
                                         IAAXControllerDelegate* delegate);

protected:
    bool readBytes(std::uint8_t* buffer, std::size_t count) override;
    bool writeBytes(const std::uint8_t* buffer, std::size_t count) override;
    std::optional<std::uint64_t> bytesLeft() const override;

private:
    void refuse() const;

    std::uint32_t position_ = 0;
    std::uint32_t maxSize_ = 0;
    const std::uint8_t* readCursor_ = nullptr;
    std::uint8_t* writeCursor_ = nullptr;
};

} // namespace JOX
