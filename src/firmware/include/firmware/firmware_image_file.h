#pragma once
// A firmware file's text from an application image: the Intel HEX form the
// firmware files carry and the upgrade reads, written by this library's own
// record writer.

#include <cstdint>
#include <span>
#include <string>

namespace JOX {

/// The Intel HEX text of `bytes` loaded from the first address of the
/// application region of an `mcuType` unit's bootloader: data records of 16
/// bytes, an extended linear address record at every 64 KiB segment, the
/// end-of-file record, one line each. False (and `text` empty) for an MCU
/// type without a memory map, or when the image does not fit its region.
[[nodiscard]] bool formatFirmwareImage(int mcuType, std::span<const std::uint8_t> bytes, std::string& text);

} // namespace JOX
