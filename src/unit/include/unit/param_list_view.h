#pragma once

#include <unit/param_list.h>
#include <unit/unit_frame_parser.h>

namespace JOX {

/// Read-only view of a parameter-list body {count, reserved, entries} as sent
/// by `HWConfig` (49 narrow, 60 wide) and `ParamChangeMsg` (narrow). Points
/// into the caller's bytes; never allocates.
class ParamListView {
public:
    /// Checks that `body` holds exactly 2 + count x (2 or 3) bytes.
    [[nodiscard]] static FrameStatus parse(std::span<const std::uint8_t> body, bool wide, ParamListView& view);

    std::uint8_t count() const { return count_; }
    std::uint8_t reserved() const { return reserved_; }
    bool isWide() const { return wide_; }

    /// Entry `index` (< count) of a narrow list.
    NarrowParam narrowAt(std::size_t index) const;
    /// Entry `index` (< count) of a wide list.
    WideParam wideAt(std::size_t index) const;

private:
    std::span<const std::uint8_t> entries_;
    std::uint8_t count_ = 0;
    std::uint8_t reserved_ = 0;
    bool wide_ = false;
};

} // namespace JOX
