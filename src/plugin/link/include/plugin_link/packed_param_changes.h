#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace JOX {

class ParamChangeBean;

/// Parameter changes packed for the unit's list writes, split by width and
/// kept in list order:
/// - `bytes`: 2-byte entries {address u8, value u8 (low byte)};
/// - `words`: 4-byte entries {address u8, reserved 0, value u16 little-endian}.
/// The counts travel as one byte each, so a group holds at most 255 entries.
/// Reuse one object across calls: packing keeps the buffers' capacity and
/// allocates only when a longer list than before arrives.
struct PackedParamChanges {
    static constexpr std::size_t MaxEntries = 255;

    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> words;

    std::uint8_t byteCount() const { return static_cast<std::uint8_t>(bytes.size() / 2); }
    std::uint8_t wordCount() const { return static_cast<std::uint8_t>(words.size() / 4); }
};

/// Packs `changes` into `out` (cleared first). Fails, leaving `out` empty,
/// when either width holds more than 255 records: the caller splits such
/// lists. Allocation-free once `out` has grown to the list's size.
[[nodiscard]] bool packParamChanges(const std::vector<ParamChangeBean>& changes, PackedParamChanges& out);

} // namespace JOX
