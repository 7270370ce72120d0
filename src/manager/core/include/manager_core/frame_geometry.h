#pragma once
// The main frame's size rule, apart from the window toolkit: sizes in
// device-independent pixels (DIP) and a conversion to pixels.

#include <functional>

namespace JOX {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

/// Converts DIP to pixels for the frame's display (a whole size at once).
using DipToPixels = std::function<PixelSize(PixelSize)>;

/// The frame's size at construction, which is also its minimum: 1130 x 950
/// DIP, 20 DIP less than the screen height when the screen is not higher
/// than that; with an admin level 1180 x 1010 DIP, never clamped.
PixelSize initialFrameSize(int adminLevel, int screenHeight, const DipToPixels& dipToPixels);

/// The minimum rule of every resize: each part at least the minimum,
/// compared as signed numbers, so that "unchanged" (-1) becomes the minimum.
PixelSize clampToMinimum(PixelSize requested, PixelSize minimum);

} // namespace JOX
