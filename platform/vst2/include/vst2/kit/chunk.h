#pragma once
// The wrapper's state chunk: both halves' states one after the other, each
// size first. All sizes little-endian:
//   0   8  signed 64-bit size C of the component (processor) state
//   8   8  signed 64-bit size K of the controller state
//   16  C  component state
//   16+C K controller state

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vst2 {

/// Where the two states lie in a chunk.
struct ChunkLayout {
    std::span<const std::uint8_t> componentState;
    std::span<const std::uint8_t> controllerState;
};

/// The size of a chunk's header (the two sizes).
inline constexpr std::size_t kChunkHeaderSize = 16;

/// Splits a chunk: nothing when it is shorter than its header, a size is
/// negative, or the two states do not both fit in it. The spans point into
/// `chunk` (no copy).
[[nodiscard]] std::optional<ChunkLayout> parseChunk(std::span<const std::uint8_t> chunk);

/// Writes the chunk of two states to `out`, which has room for
/// kChunkHeaderSize plus both sizes.
void buildChunk(std::span<const std::uint8_t> componentState, std::span<const std::uint8_t> controllerState,
                std::uint8_t* out);

} // namespace vst2
