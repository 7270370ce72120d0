#pragma once

#include <cstdint>

namespace JOX {

class IParamContainer;

/// What the host-format adapters hold to save and restore the state of a
/// plug-in instance (its parameter container) as a state chunk.
class IPresetManager {
public:
    virtual ~IPresetManager() = default;

    /// Restores `container` from the chunk of the transport. False for a null
    /// container or a damaged chunk (values applied before the damage stay
    /// applied).
    [[nodiscard]] virtual bool loadPreset(IParamContainer* container) = 0;
    /// Writes the whole chunk of `container` to the transport. False for a
    /// null container or when the transport did not take every byte.
    [[nodiscard]] virtual bool savePreset(IParamContainer* container) = 0;
    /// The number of bytes `savePreset` would write for the container as it is
    /// now (never fewer); 0 for a null container.
    virtual std::uint32_t chunkSize(IParamContainer* container) = 0;
};

} // namespace JOX
