#pragma once

#include "flip/dfu_proxy_p.h"

#include <cstddef>
#include <cstdint>

namespace JOX {

class DFUBufferWriter;

/// Writes every data cell of a loaded image, sector by sector: runs of data
/// cells of at most 1024 that stay in one 64 KiB page of device addresses,
/// each as one program command (64-byte header block, the data aligned to 64,
/// a 16-byte suffix). Refers to the image (not owned) and fills its empty
/// cells in pages that hold data. Worker thread only.
class DFUProxyWriter : public DFUProxy {
public:
    /// Most data bytes in one sector.
    static constexpr std::uint32_t MaxSector = 1024;
    /// Bytes before the data (the header block) and after it (the suffix).
    static constexpr std::size_t HeaderBlock = 64;
    static constexpr std::size_t SuffixSize = 16;
    /// Room for the largest program command.
    static constexpr std::size_t CommandBuffer = 1168;

    explicit DFUProxyWriter(DFUBufferWriter& image);

    /// Writes the image into memory `memory`. Unless `skipBlankCheck`, the
    /// FLASH under the data must be blank first. Fails when the image holds
    /// no data or data outside its allowed region. The partial bar shows the
    /// percentage written.
    [[nodiscard]] bool write(DFUDevice* device, std::uint8_t memory, bool skipBlankCheck);

    /// Turns the empty cells of every page that holds data into 0xFF, so
    /// that whole pages are programmed.
    void initBuffer();

    /// One program command for [cursorStart, cursorEnd].
    [[nodiscard]] bool writeSector(DFUDevice* device);

    /// Bytes 0 to 5 of the program command: 01 00, first and last device
    /// address (low 16 bits, big-endian).
    static void writeHeader(std::uint8_t* buffer, std::uint32_t firstAddress, std::uint32_t lastAddress,
                            std::uint8_t memory);
    /// The 16-byte suffix at `position`.
    static void writeMsgEnd(std::uint8_t* buffer, std::size_t position);

private:
    /// Writes [dataFirst, dataLast] sector by sector; false (logged) when a
    /// page select or a sector failed.
    bool writeSectors(DFUDevice* device, std::uint32_t dataFirst, std::uint32_t dataLast);
    /// Writes the sector that starts at `cursor` in 64 KiB page `page`;
    /// the next cell with data after it. Throws when the write failed.
    std::uint64_t writeSectorAt(DFUDevice* device, std::uint64_t cursor, std::uint32_t dataLast, std::uint32_t page);
    static void reportProgress(std::uint64_t done, std::uint64_t total, std::uint64_t& lastPercent);

    DFUBufferWriter& image_;
};

} // namespace JOX
