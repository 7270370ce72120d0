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

/// The big-endian fields of a chunk, written into a byte vector from a given
/// place on. The vector's bytes past that place are room to write over, not
/// content: a vector that held a chunk before takes the next one without
/// growing or clearing. Once it has held a chunk, writing one of the same
/// size allocates nothing.
class ChunkBuffer {
public:
    /// Writes into `storage` from `from` on (at most its size).
    explicit ChunkBuffer(std::vector<std::uint8_t>& storage, std::size_t from = 0)
        : storage_(&storage), from_(from)
    {
        refresh();
    }
    void clear() { size_ = 0; }
    /// Makes room for `total` bytes in all without filling it: the vector
    /// grows up to there at once when it runs out.
    void reserve(std::size_t total)
    {
        hint_ = total;
        if (storage_->capacity() < from_ + total) {
            storage_->reserve(from_ + total);
            refresh();
        }
    }
    /// `count` more bytes at the end, for the caller to fill.
    std::uint8_t* extend(std::size_t count)
    {
        if (room_ - size_ < count)
            grow(count);
        std::uint8_t* bytes = data_ + size_;
        size_ += count;
        return bytes;
    }
    /// Gives back the last `count` bytes (at most the size).
    void retract(std::size_t count) { size_ -= count; }
    std::size_t size() const { return size_; }
    /// The byte at `offset` of what was written, to fill in a field later.
    std::uint8_t* at(std::size_t offset) { return data_ + offset; }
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
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    /// Ends the vector where the chunk ends.
    void finish() { storage_->resize(from_ + size_); }

private:
    void grow(std::size_t count);
    void refresh()
    {
        data_ = storage_->data() + from_;
        room_ = storage_->size() - from_;
    }

    std::vector<std::uint8_t>* storage_;
    std::size_t from_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t room_ = 0;
    std::size_t size_ = 0;
    std::size_t hint_ = 0;
};

/// The stored length of a text: its length up to a zero byte + 1, or 0.
std::uint32_t taggedStringLength(const std::string& text);

} // namespace JOX::detail
