#pragma once
// The chunk of the VST2 face of a plug-in and how restoring one reaches the
// two halves of the instance. The chunk, little-endian:
//   0   8  signed 64-bit size C of the processor state
//   8   8  signed 64-bit size K of the controller state
//   16  C  processor state (empty for these plug-ins)
//   16+C K controller state (the plug-in state chunk)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace JOX::Vst {

/// Where the two states lie in a chunk.
struct Vst2ChunkLayout {
    std::span<const std::uint8_t> componentState;
    std::span<const std::uint8_t> controllerState;
};

/// The header size of a chunk.
inline constexpr std::size_t Vst2ChunkHeaderSize = 16;

/// Splits a chunk; nothing when it is shorter than its header, a size is
/// negative, or the two states do not fit in it. The spans point into
/// `chunk` (no copy).
std::optional<Vst2ChunkLayout> parseVst2Chunk(std::span<const std::uint8_t> chunk);

/// Builds the chunk of two states (the save side and the tests).
void buildVst2Chunk(std::span<const std::uint8_t> componentState, std::span<const std::uint8_t> controllerState,
                    std::uint8_t* out);

/// The wrapper's side of a restore: its processor and controller, and its
/// queue of parameter changes that the VST2 host made and the controller has
/// not had yet. Implemented by the VST2 wrapper (and by tests).
class IVst2RestoreTarget {
public:
    virtual ~IVst2RestoreTarget() = default;
    virtual bool hasComponent() const = 0;
    virtual bool hasController() const = 0;
    /// Takes the oldest pending change for the controller; false when none.
    virtual bool takePendingControllerChange(std::uint32_t& id, double& normalized) = 0;
    virtual void setControllerParamNormalized(std::uint32_t id, double normalized) = 0;
    /// The processor's `setState` over a read-only stream of `state`.
    virtual void setComponentState(std::span<const std::uint8_t> state) = 0;
    /// The controller's `setComponentState` over a read-only stream of `state`
    /// (positioned at its start).
    virtual void setControllerComponentState(std::span<const std::uint8_t> state) = 0;
    /// The controller's `setState` over a read-only stream of `state`.
    virtual void setControllerState(std::span<const std::uint8_t> state) = 0;
};

/// Restores a chunk the VST2 host hands over: without a processor nothing
/// happens; a chunk that `parseVst2Chunk` refuses is logged and changes
/// nothing; otherwise the pending host changes reach the controller first
/// (oldest first), then the processor gets its state, then the controller its
/// component state and its own state. The answer is always 0, as the VST2
/// host expects; the preset flag is not used. Host's UI thread.
std::int32_t restoreVst2Chunk(IVst2RestoreTarget& target, const void* data, std::int64_t size, bool isPreset);

} // namespace JOX::Vst
