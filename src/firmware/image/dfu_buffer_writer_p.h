#pragma once

#include "image/dfu_buffer_p.h"
#include "image/dfu_hex_record_p.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace JOX {

/// The firmware image to program, loaded from Intel HEX.
///
/// Each cell is 16 bits wide so that a cell the file never supplied (0xFFFF)
/// is told apart from every byte value (0x00 to 0xFF), a loaded 0xFF
/// included. The image is one allocation; pages of it that are never touched
/// cost no memory, so the large maps of some units stay cheap.
///
/// Used by one thread at a time; nothing is thrown to the caller.
class DFUBufferWriter : public DFUBuffer {
public:
    /// Marks a cell that holds no data.
    static constexpr std::uint16_t EmptyCell = 0xFFFF;
    /// Largest file `loadHexFile` accepts.
    static constexpr std::uint64_t MaxFileSize = std::uint64_t{1} << 30;

    DFUBufferWriter();
    ~DFUBufferWriter() override;

    /// Allocates `count` empty cells: dataFirst all ones, dataLast 0, allowed
    /// region [0, count − 1], addressOffset 0. False (and no image) when count
    /// is 0 or the memory cannot be had.
    [[nodiscard]] bool init(std::uint32_t count, std::uint64_t pageSize);

    /// Loads an Intel HEX file into the image. Record addresses (with the
    /// extended address records) less `baseAddress` are the cell indices; the
    /// image's own addressOffset is set by the caller. Every line must be a
    /// well-formed record ending in a line feed (CR LF accepted), with a
    /// correct checksum, and the file must end with an end-of-file record.
    /// A data byte outside [baseAddress, baseAddress + size − 1] fails the
    /// load once every refused byte of its record is logged ("Address
    /// ERROR!" and the address message for each). The file is read as it is on disk while loading: a file that is
    /// cut meanwhile fails ("Error reading line " + n), one that still reads
    /// but changed size or modification time fails with "FILE CHANGED WHILE
    /// READING: " + path. Failures are logged ("Exception: " + reason at ERROR) and, with
    /// `reportProgress`, printed on the published progress monitor, which
    /// also gets up to 10 progress dots. Bytes stored before a failure stay:
    /// callers discard a writer whose load failed.
    [[nodiscard]] bool loadHexFile(const std::string& path, std::uint32_t baseAddress, bool reportProgress);

    /// The same as `loadHexFile` for Intel HEX text held in memory.
    [[nodiscard]] bool loadHexText(std::string_view text, std::uint32_t baseAddress, bool reportProgress);

    /// Why the last load failed (the text logged after "Exception: "); empty
    /// after a load that succeeded.
    const std::string& loadFailure() const { return loadFailure_; }

    /// Stores one byte at a device address (bit 31 of both arguments is
    /// ignored) and widens [dataFirst, dataLast]. False with ERROR
    /// "Address ERROR!" when the address lies outside the image.
    [[nodiscard]] bool putByte(std::uint8_t value, std::uint32_t baseAddress, std::uint32_t address);

    /// Stores `count` bytes at consecutive device addresses from `address`
    /// (bit 31 of both addresses ignored), as `putByte` would one by one,
    /// when all of them lie inside the image; else stores nothing and logs
    /// nothing, and answers false.
    [[nodiscard]] bool putBytes(const std::uint8_t* bytes, std::size_t count, std::uint32_t baseAddress,
                                std::uint32_t address);

    /// Reads the record that starts at `position` of `text` and moves
    /// `position` past its line end. False on any syntax error (logging only
    /// a missing line end: "FILE isn't correctly ended.").
    [[nodiscard]] static bool readRecord(std::string_view text, std::size_t& position, DFUHexRecord& record);

    /// Checks a record's checksum and the form of its type; false with an
    /// ERROR text (a type above 5 is logged at level 6 only).
    [[nodiscard]] static bool checkRecord(const DFUHexRecord& record);

    /// The cell at `index`: a byte, or `EmptyCell` (also outside the image).
    std::uint16_t cell(std::uint64_t index) const;
    /// Sets the cell at `index`; ignored outside the image.
    void setCell(std::uint64_t index, std::uint16_t value);
    bool hasData(std::uint64_t index) const { return cell(index) <= 0xFF; }
    /// The cells from `first` on as bytes, one per byte of `out`: a cell
    /// without data (also outside the image) gives `fill`. Made for writing
    /// an image out in large pieces.
    void copyBytes(std::uint64_t first, std::span<std::uint8_t> out, std::uint8_t fill) const;

    /// The first and last cell holding data, searched afresh (among the
    /// cells ever written since `init`); false when there is none.
    [[nodiscard]] bool findDataRange(std::uint32_t& first, std::uint32_t& last) const;

private:
    struct Cells;
    std::unique_ptr<Cells> cells_;
    std::string loadFailure_;
};

} // namespace JOX
