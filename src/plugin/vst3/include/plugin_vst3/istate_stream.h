#pragma once

#include <cstddef>
#include <cstdint>

namespace JOX::Vst {

/// The host's state stream as the preset bridge uses it; the format adapter
/// implements it over the host's stream. Implementations never throw.
class IStateStream {
public:
    virtual ~IStateStream() = default;
    /// Reads exactly `count` bytes; false when the stream refused or had
    /// fewer (the buffer is then undefined).
    [[nodiscard]] virtual bool read(std::uint8_t* buffer, std::size_t count) = 0;
    /// Writes all `count` bytes; false when the stream refused or took fewer.
    [[nodiscard]] virtual bool write(const std::uint8_t* buffer, std::size_t count) = 0;
};

} // namespace JOX::Vst
