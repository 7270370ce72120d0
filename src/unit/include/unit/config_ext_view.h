#pragma once

#include <unit/unit_frame_parser.h>

namespace JOX {

/// One block of an extended configuration payload; `data` points into the
/// received bytes.
struct ConfigExtEntry {
    std::uint8_t id = 0;
    std::span<const std::uint8_t> data;
};

/// Read-only view of an extended configuration payload (type 23) as
/// `ConfigExtSetRequest` writes it: {count, count x (id, length u16, data),
/// 3 x count trailing bytes}. Never allocates.
class ConfigExtView {
public:
    /// Walks every entry once, checking each length against the bytes left,
    /// and requires exactly 3 x count bytes after the last entry.
    [[nodiscard]] static FrameStatus parse(std::span<const std::uint8_t> body, ConfigExtView& view);

    std::uint8_t count() const { return count_; }

    /// The entries in order: returns false after the last one.
    [[nodiscard]] bool next(ConfigExtEntry& entry);

private:
    std::span<const std::uint8_t> entries_;
    std::size_t position_ = 0;
    std::uint8_t count_ = 0;
    std::uint8_t read_ = 0;
};

} // namespace JOX
