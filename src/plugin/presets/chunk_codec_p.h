#pragma once
// Byte-level pieces of the state chunk shared by its reader and writer.

#include <plugin_presets/chunk_format.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace JOX::detail {

/// A damaged field inside a block body; its text is the reason logged.
class ChunkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where a reader takes its bytes from.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    /// All `count` bytes or false.
    virtual bool read(std::uint8_t* buffer, std::size_t count) = 0;
    /// Bytes left, when the transport knows.
    virtual std::optional<std::uint64_t> left() const = 0;
};

/// The expected words of the guarded header of block `id`.
std::array<std::uint32_t, ChunkFormat::BlockHeaderWords> blockHeaderWords(std::uint32_t id);
/// Whether nine words form a valid header (the id is word 5).
bool isValidBlockHeader(const std::array<std::uint32_t, ChunkFormat::BlockHeaderWords>& words);

inline std::uint32_t decodeU32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

inline double decodeF64(const std::uint8_t* bytes)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits = (bits << 8) | bytes[i];
    return std::bit_cast<double>(bits);
}

/// Appends the big-endian fields of a chunk to a byte vector.
class ChunkBuffer {
public:
    void reserve(std::size_t size) { bytes_.reserve(size); }
    void u32(std::uint32_t value)
    {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    void f64(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        std::uint8_t b[8];
        for (std::size_t i = 0; i < 8; ++i)
            b[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        bytes_.insert(bytes_.end(), b, b + 8);
    }
    /// Tag, length (text length + 1, or 0) and, for a non-empty text, the
    /// text and one zero byte. The text ends at its first zero byte.
    void tagged(const std::string& text, std::uint32_t tag);
    void blockHeader(std::uint32_t id);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

/// The stored length of a text: its length up to a zero byte + 1, or 0.
std::uint32_t taggedStringLength(const std::string& text);

} // namespace JOX::detail
