#pragma once

#include <cstdint>

namespace JOX {

/// Reads a unit's stored values. Blocks the caller for at most the runtime's
/// reply time-out; any thread but the runtime's own.
class IUnitExecutor {
public:
    virtual ~IUnitExecutor() = default;

    /// Reads extended configuration block `index` (little-endian values) into
    /// `buffer`. True when the unit answered with at least `length` bytes;
    /// `length` bytes are copied. Also known as: the element's getConfigExt
    /// with `getValue` on its result.
    [[nodiscard]] virtual bool getConfigExt(std::uint8_t index, void* buffer, std::uint16_t length) = 0;
};

} // namespace JOX
