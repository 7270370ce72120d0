/*
 * Splits an index into a chunk number, the key of a hash map, and an offset inside that chunk.
 * Only set creates chunks; get and erase take a missing one as erased already. Indexes at or
 * beyond the size read as 0xFF and are ignored on writing.
 */
#pragma once
// A large memory of erased (0xFF) bytes that only stores the chunks written,
// so that even a 128 MiB FLASH costs what its contents cost.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace JOX::sim::detail {

class SparseMemory {
public:
    explicit SparseMemory(std::uint32_t size) : size_(size) {}

    std::uint32_t size() const { return size_; }

    std::uint8_t get(std::uint32_t index) const
    {
        if (index >= size_)
            return 0xFF;
        const auto found = chunks_.find(index / ChunkSize);
        return found == chunks_.end() ? 0xFF : (*found->second)[index % ChunkSize];
    }

    void set(std::uint32_t index, std::uint8_t value)
    {
        if (index >= size_)
            return;
        // A new key yields a null pointer, hence the check below. Index 5000 falls in chunk 1 at
        // offset 904.
        auto& chunk = chunks_[index / ChunkSize];
        if (!chunk) {
            chunk = std::make_unique<Chunk>();
            chunk->fill(0xFF);
        }
        (*chunk)[index % ChunkSize] = value;
    }

    /// Erases [first, last].
    void erase(std::uint32_t first, std::uint32_t last)
    {
        // The 64-bit counter lets the loop end even when last is 0xFFFFFFFF.
        for (std::uint64_t i = first; i <= last && i < size_; ++i) {
            const auto found = chunks_.find(static_cast<std::uint32_t>(i / ChunkSize));
            if (found == chunks_.end()) {
                // Jumps to the chunk's last byte and lets ++i enter the next: from 5000 to 8191,
                // then 8192.
                i = (i / ChunkSize + 1) * ChunkSize - 1;
                continue;
            }
            (*found->second)[i % ChunkSize] = 0xFF;
        }
    }

private:
    static constexpr std::uint32_t ChunkSize = 4096;
    using Chunk = std::array<std::uint8_t, ChunkSize>;
    std::uint32_t size_;
    std::unordered_map<std::uint32_t, std::unique_ptr<Chunk>> chunks_;
};

} // namespace JOX::sim::detail
