/*
 * Picks a starting size in pixels from the admin level and screen height, and raises a requested
 * size to a minimum, width and height separately.
 */
#include <manager_core/frame_geometry.h>

#include <algorithm>

namespace JOX {

PixelSize initialFrameSize(int adminLevel, int screenHeight, const DipToPixels& dipToPixels)
{
    if (adminLevel == 1 || adminLevel == 2)
        return dipToPixels({1180, 1010});
    PixelSize size = dipToPixels({1130, 950});
    // Scaled like the size itself, so the comparison below stays in pixels.
    const int margin = dipToPixels({20, 20}).height;
    if (screenHeight <= size.height - margin)
        size.height = screenHeight - margin;
    return size;
}

PixelSize clampToMinimum(PixelSize requested, PixelSize minimum)
{
    return {std::max(requested.width, minimum.width), std::max(requested.height, minimum.height)};
}

} // namespace JOX
