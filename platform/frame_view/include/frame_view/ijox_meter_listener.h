#pragma once

#include <cstdint>

namespace JOX {

/// The window's meters: one value (0..1) of entry `index` of meter `meterId`.
/// UI thread.
class IJOXMeterListener {
public:
    virtual ~IJOXMeterListener() = default;
    virtual void setMeterValue(std::uint32_t index, std::uint32_t meterId, float value) = 0;
    /// Lights (or clears) clip indicator `index` of meter `meterId`. Windows
    /// without clip indicators ignore it.
    virtual void setClipState(std::uint32_t index, std::uint32_t meterId, bool clipping)
    {
        (void)index, (void)meterId, (void)clipping;
    }
};

} // namespace JOX
