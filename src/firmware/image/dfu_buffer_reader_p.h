#pragma once

#include "image/dfu_buffer_p.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace JOX {

class DFUBufferWriter;
class DFUValidationHistory;

/// An image read back from a device: one byte per index, every byte 0xFF
/// until filled. Built with the full size of the memory; dataFirst and
/// dataLast name the range that is read and written out. Pages that are
/// never filled cost no memory. Used by one thread at a time.
class DFUBufferReader : public DFUBuffer {
public:
    /// `compare` result when the reader is smaller than the written image's
    /// validation region.
    static constexpr int CompareSizeMismatch = INT_MIN;

    /// `size` bytes of 0xFF; dataFirst 0, dataLast and allowedLast size − 1,
    /// addressOffset 0. Check `isValid` for large sizes.
    DFUBufferReader(std::uint64_t size, std::uint64_t pageSize);
    ~DFUBufferReader() override;

    /// False when the bytes could not be allocated (or size is 0).
    bool isValid() const;

    /// The byte at `index` (0xFF outside the image).
    std::uint8_t byte(std::uint64_t index) const;
    /// Sets the byte at `index`; ignored outside the image.
    void setByte(std::uint64_t index, std::uint8_t value);
    /// Copies `count` bytes to the image from `index` on; false when they do
    /// not fit (nothing copied).
    [[nodiscard]] bool store(std::uint64_t index, const std::uint8_t* bytes, std::size_t count);

    /// Writes the bytes of [dataFirst, dataLast] as Intel HEX records of up
    /// to 16 bytes into the process-wide `BufferHolder`, with an extended
    /// linear address record at every 64 KiB segment change, and logs each
    /// line at level 6 followed by ":00000001FF". Unless `keepBlankPages`,
    /// pages that hold only 0xFF are left out. The held records cover the
    /// whole range and load back into the same bytes. False when a record
    /// cannot be formatted (or the page size is 0 or 65536 and more); records
    /// already held stay.
    [[nodiscard]] bool writeHexRecords(bool keepBlankPages) const;

    /// One validation pass: compares these read-back bytes with the cells of
    /// `written` over its allowed region and records the wrong bytes in
    /// `history`, whose pass counter grows by one. Results:
    ///  0          every loaded byte is right and every empty cell reads 0xFF;
    /// −1          later pass, wrong loaded bytes, none repeating a wrong value
    ///             of an earlier pass: conditionally accepted;
    /// −2          a wrong byte repeated the wrong value of an earlier pass;
    /// −(n + b + 2) n wrong loaded bytes and b non-0xFF bytes in empty cells
    ///             (first pass, or any pass with b > 0);
    /// `CompareSizeMismatch` when this reader is too small.
    [[nodiscard]] int compare(const DFUBufferWriter& written, DFUValidationHistory& history) const;

private:
    /// Logs a byte read wrong, with a dump of its page for the first five.
    void logWrongByte(std::uint64_t index, std::uint16_t cell, std::uint64_t rangeSize, std::uint64_t pageSize,
                      int& pageDumps) const;
    struct Bytes;
    std::unique_ptr<Bytes> bytes_;
};

} // namespace JOX
