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
    u32(tag);
    u32(length);
    if (length != 0) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        bytes_.insert(bytes_.end(), data, data + (length - 1));
        bytes_.push_back(0);
    }
}

void ChunkBuffer::blockHeader(std::uint32_t id)
{
    for (const std::uint32_t word : blockHeaderWords(id))
        u32(word);
}

} // namespace JOX::detail
