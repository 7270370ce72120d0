#pragma once

#include "flip/dfu_proxy_p.h"

#include <cstdint>

namespace JOX {

class DFUBufferReader;

/// Reads a range of FLASH or EEPROM into a read-back image, in blocks of at
/// most 1024 bytes that never cross a 64 KiB page of device addresses.
/// Refers to the image (not owned) for its lifetime. Worker thread only.
class DFUProxyReader : public DFUProxy {
public:
    /// Most bytes in one read block.
    static constexpr std::uint32_t MaxBlock = 1024;

    explicit DFUProxyReader(DFUBufferReader& image);

    /// Fills the image's [dataFirst, dataLast] from memory `memory`; the
    /// progress monitor's partial bar moves over 33 steps. False on any
    /// failed command or short answer.
    [[nodiscard]] bool read(DFUDevice* device, std::uint8_t memory);

    /// One read block command for [cursorStart, cursorEnd] (buffer indices;
    /// device addresses add addressOffset) in the selected page.
    [[nodiscard]] bool readBlock(DFUDevice* device);

private:
    DFUBufferReader& image_;
    std::uint64_t progress_ = 0;
};

} // namespace JOX
