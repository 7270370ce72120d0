#pragma once
// Byte-level pieces of the state chunk shared by its reader and writer.

#include <plugin_presets/chunk_format.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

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
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap32(value);
    return value;
}

inline double decodeF64(const std::uint8_t* bytes)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    if constexpr (std::endian::native == std::endian::little)
        bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
}

inline void encodeU32(std::uint8_t* bytes, std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap32(value);
    std::memcpy(bytes, &value, sizeof value);
}

inline void encodeF64(std::uint8_t* bytes, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    if constexpr (std::endian::native == std::endian::little)
        bits = __builtin_bswap64(bits);
    std::memcpy(bytes, &bits, sizeof bits);
}

/// The big-endian fields of a chunk, appended to a byte buffer that keeps its
/// capacity across `clear`: once it has held a chunk, writing one of the
/// same size allocates nothing.
class ChunkBuffer {
public:
    void clear() { size_ = 0; }
    /// Makes room for `total` bytes in all.
    void reserve(std::size_t total)
    {
        if (total > capacity_)
            reallocate(total);
    }
    /// `count` more bytes at the end, for the caller to fill.
    std::uint8_t* extend(std::size_t count)
    {
        if (capacity_ - size_ < count)
            reallocate(size_ + count > 2 * capacity_ ? size_ + count : 2 * capacity_);
        std::uint8_t* bytes = data_.get() + size_;
        size_ += count;
        return bytes;
    }
    void u32(std::uint32_t value) { encodeU32(extend(4), value); }
    void f64(double value) { encodeF64(extend(8), value); }
    /// Bytes already in chunk form.
    void append(const std::uint8_t* bytes, std::size_t count)
    {
        if (count != 0)
            std::memcpy(extend(count), bytes, count);
    }
    /// A (u32 id, f64 value) pair, as the value tables hold them.
    void entry(std::uint32_t id, double value)
    {
        std::uint8_t* bytes = extend(12);
        encodeU32(bytes, id);
        encodeF64(bytes + 4, value);
    }
    /// Tag, length (text length + 1, or 0) and, for a non-empty text, the
    /// text and one zero byte. The text ends at its first zero byte.
    void tagged(const std::string& text, std::uint32_t tag);
    void blockHeader(std::uint32_t id);
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }

private:
    void reallocate(std::size_t capacity);

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

/// The stored length of a text: its length up to a zero byte + 1, or 0.
std::uint32_t taggedStringLength(const std::string& text);

} // namespace JOX::detail
