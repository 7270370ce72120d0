#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace JOX {

class IParamContainer;

/// The copy/paste clipboard of one plug-in instance's settings. UI thread.
class IPresetHolder {
public:
    virtual ~IPresetHolder() = default;
    virtual bool hasPreset() const = 0;
    /// Replaces the held copy with a complete copy of `container`; returns it
    /// (owned by the holder, valid until the next store). Null when the
    /// container could not be copied.
    virtual IParamContainer* storePreset(const IParamContainer& container) = 0;
    /// Makes the held copy's current configuration the container's current
    /// one; the ids that changed (empty with nothing held).
    virtual std::vector<std::uint32_t> applyPreset(IParamContainer& container) = 0;
    virtual std::vector<std::uint32_t> getPresetIds() const = 0;
};

} // namespace JOX
