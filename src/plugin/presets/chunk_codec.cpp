#include "chunk_codec_p.h"

#include <algorithm>
#include <cstring>

namespace JOX::detail {

std::array<std::uint32_t, ChunkFormat::BlockHeaderWords> blockHeaderWords(std::uint32_t id)
{
    // Unsigned arithmetic wraps modulo 2^32, as the format defines the guards.
    std::array<std::uint32_t, ChunkFormat::BlockHeaderWords> words{};
    for (std::uint32_t k = 0; k < 4; ++k) {
        words[k] = k * id - 1u;
        words[5 + k] = k * id + 1u;
    }
    words[4] = id;
    return words;
}

bool isValidBlockHeader(const std::array<std::uint32_t, ChunkFormat::BlockHeaderWords>& words)
{
    return words == blockHeaderWords(words[4]);
}

std::uint32_t taggedStringLength(const std::string& text)
{
    // Longer texts are cut so that every chunk written can be read back.
    const std::size_t length = std::min<std::size_t>(std::strlen(text.c_str()), ChunkFormat::MaxTextLength - 1);
    return length == 0 ? 0u : static_cast<std::uint32_t>(length + 1);
}

void ChunkBuffer::tagged(const std::string& text, std::uint32_t tag)
{
    const std::uint32_t length = taggedStringLength(text);
    std::uint8_t* bytes = extend(8 + std::size_t{length});
    encodeU32(bytes, tag);
    encodeU32(bytes + 4, length);
    if (length != 0) {
        std::memcpy(bytes + 8, text.data(), length - 1);
        bytes[8 + length - 1] = 0;
    }
}

void ChunkBuffer::blockHeader(std::uint32_t id)
{
    std::uint8_t* bytes = extend(ChunkFormat::BlockHeaderSize);
    for (const std::uint32_t word : blockHeaderWords(id)) {
        encodeU32(bytes, word);
        bytes += 4;
    }
}

void ChunkBuffer::grow(std::size_t count)
{
    // Up to the reserved size at once (filled once, then written over), so
    // that a vector without room is not resized field by field.
    const std::size_t needed = from_ + size_ + count;
    const std::size_t hinted = std::min(storage_->capacity(), from_ + hint_);
    storage_->resize(std::max(needed, hinted));
    refresh();
}

} // namespace JOX::detail
