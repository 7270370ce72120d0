/*
 * Packs a component state and a controller state into one VST2 chunk and takes them apart again.
 * The chunk begins with two little-endian 64-bit sizes, component first, and the two states follow
 * in that order. restoreVst2Chunk parses the whole layout before it changes the target, so a
 * refused chunk leaves the target as it was.
 */
#include <plugin_vst3/vst2_chunk.h>

#include <core/logger/log.h>

#include <cstring>

namespace JOX::Vst {

namespace {

std::int64_t readLittleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    // From the highest byte down: hex bytes 10 01 followed by six zeros give 0x0110, or 272,
    // whatever the processor's own byte order.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

void writeLittleEndian64(std::uint64_t value, std::uint8_t* out)
{
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

std::optional<Vst2ChunkLayout> parseVst2Chunk(std::span<const std::uint8_t> chunk)
{
    if (chunk.size() < Vst2ChunkHeaderSize)
        return std::nullopt;
    const std::int64_t componentSize = readLittleEndian64(chunk.data());
    const std::int64_t controllerSize = readLittleEndian64(chunk.data() + 8);
    // With 10 bytes of room, sizes 6 and 3 are accepted and the last byte is ignored; sizes 6 and
    // 5 are refused, because 5 exceeds the 4 bytes left.
    const auto room = static_cast<std::uint64_t>(chunk.size() - Vst2ChunkHeaderSize);
    // Compared one by one so that no sum can overflow.
    if (componentSize < 0 || controllerSize < 0 || static_cast<std::uint64_t>(componentSize) > room ||
        static_cast<std::uint64_t>(controllerSize) > room - static_cast<std::uint64_t>(componentSize))
        return std::nullopt;
    const auto c = static_cast<std::size_t>(componentSize);
    const auto k = static_cast<std::size_t>(controllerSize);
    return Vst2ChunkLayout{chunk.subspan(Vst2ChunkHeaderSize, c), chunk.subspan(Vst2ChunkHeaderSize + c, k)};
}

// The caller provides room at `out` for the header and both states.
void buildVst2Chunk(std::span<const std::uint8_t> componentState, std::span<const std::uint8_t> controllerState,
                    std::uint8_t* out)
{
    writeLittleEndian64(componentState.size(), out);
    writeLittleEndian64(controllerState.size(), out + 8);
    // An empty span may carry a null pointer, which memcpy must not get even for zero bytes.
    if (!componentState.empty())
        std::memcpy(out + Vst2ChunkHeaderSize, componentState.data(), componentState.size());
    if (!controllerState.empty())
        std::memcpy(out + Vst2ChunkHeaderSize + componentState.size(), controllerState.data(), controllerState.size());
}

// Returns 0 on each path, so a caller learns of a refusal from the log alone.
std::int32_t restoreVst2Chunk(IVst2RestoreTarget& target, const void* data, std::int64_t size, bool isPreset)
{
    (void)isPreset;
    if (!target.hasComponent())
        return 0;
    if (data == nullptr || size < 0) {
        JOX_LOG(LogLevel::Error, "VST2 chunk refused: no data, size " << size);
        return 0;
    }
    const std::span<const std::uint8_t> chunk(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
    const auto layout = parseVst2Chunk(chunk);
    if (!layout) {
        JOX_LOG(LogLevel::Error, "VST2 chunk refused: its state sizes do not fit its " << size << " bytes");
        return 0;
    }
    const bool controller = target.hasController();
    if (controller) {
        JOX_LOG(LogLevel::Info, "Before we will set states, we need to transfer all GUI changes!");
        // Pending changes are drained before the states are set; applied later, they would
        // overwrite restored values.
        std::uint32_t id = 0;
        double value = 0.0;
        while (target.takePendingControllerChange(id, value))
            target.setControllerParamNormalized(id, value);
        JOX_LOG(LogLevel::Info, "GUI changes transfered!");
    }
    target.setComponentState(layout->componentState);
    if (controller) {
        target.setControllerComponentState(layout->componentState);
        target.setControllerState(layout->controllerState);
    }
    return 0;
}

} // namespace JOX::Vst
