/*
 * Reads and writes the state chunk. parseChunk checks both sizes against the bytes at hand before
 * it makes any span, and buildChunk writes the same layout into memory the caller has sized.
 */
#include <vst2/kit/chunk.h>

#include <cstring>

namespace vst2 {

namespace {

std::int64_t readLittleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    // Starts at the highest byte, so the bytes 2C 01 and six zeros give 0x012C, which is 300.
    // Shifting makes the result independent of the machine's byte order and of alignment.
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

std::optional<ChunkLayout> parseChunk(std::span<const std::uint8_t> chunk)
{
    if (chunk.size() < kChunkHeaderSize)
        return std::nullopt;
    const std::int64_t componentSize = readLittleEndian64(chunk.data());
    const std::int64_t controllerSize = readLittleEndian64(chunk.data() + 8);
    // Cannot wrap, because the header size was checked above. A chunk of 26 bytes has room for 10:
    // sizes 6 and 4 pass, 6 and 5 fail since 5 > 10 - 6.
    const auto room = static_cast<std::uint64_t>(chunk.size() - kChunkHeaderSize);
    // Compared one by one so that no sum can overflow.
    if (componentSize < 0 || controllerSize < 0 || static_cast<std::uint64_t>(componentSize) > room ||
        static_cast<std::uint64_t>(controllerSize) > room - static_cast<std::uint64_t>(componentSize))
        return std::nullopt;
    const auto c = static_cast<std::size_t>(componentSize);
    const auto k = static_cast<std::size_t>(controllerSize);
    return ChunkLayout{chunk.subspan(kChunkHeaderSize, c), chunk.subspan(kChunkHeaderSize + c, k)};
}

void buildChunk(std::span<const std::uint8_t> componentState, std::span<const std::uint8_t> controllerState,
                std::uint8_t* out)
{
    writeLittleEndian64(componentState.size(), out);
    writeLittleEndian64(controllerState.size(), out + 8);
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!componentState.empty())
        std::memcpy(out + kChunkHeaderSize, componentState.data(), componentState.size());
    if (!controllerState.empty())
        std::memcpy(out + kChunkHeaderSize + componentState.size(), controllerState.data(), controllerState.size());
}

} // namespace vst2
