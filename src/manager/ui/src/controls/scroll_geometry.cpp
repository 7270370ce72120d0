/*
 * Converts between scroll positions and track pixels in plain integer arithmetic, without any
 * stored state. The other functions expect a State from normalized, whose values are not negative.
 */
#include <manager_ui/controls/scroll_geometry.h>

#include <algorithm>
#include <cstdint>

namespace JOX::ScrollGeometry {

State normalized(int position, int thumbSize, int range)
{
    range = std::max(range, 0);
    thumbSize = std::max(thumbSize, 0);
    // Uses the range and thumb size clamped above, so their order matters; content that fits gives
    // position 0.
    position = std::max(std::min(position, std::max(range - thumbSize, 0)), 0);
    return {position, thumbSize, range};
}

bool canScroll(const State& s)
{
    return s.thumbSize > 0 && s.thumbSize < s.range;
}

int maxPosition(const State& s)
{
    return canScroll(s) ? s.range - s.thumbSize : 0;
}

int thumbLength(const State& s, int length, int minimumThumb)
{
    if (!canScroll(s) || length <= 0)
        return 0;
    // 64 bits keep the product from overflowing. A thumb size of 100 in a range of 1000 on 200
    // pixels gives 20, which a minimum of 24 raises to 24.
    std::int64_t len = static_cast<std::int64_t>(s.thumbSize) * length / s.range;
    len = std::max<std::int64_t>(len, minimumThumb);
    len = std::min<std::int64_t>(len, length);
    return static_cast<int>(len);
}

int thumbStart(const State& s, int length, int minimumThumb)
{
    const int free = length - thumbLength(s, length, minimumThumb);
    const int maxPos = maxPosition(s);
    if (free < 1 || maxPos < 1)
        return 0;
    return static_cast<int>(static_cast<std::int64_t>(s.position) * free / maxPos);
}

int positionForPixel(const State& s, int length, int minimumThumb, int pixel)
{
    const int free = length - thumbLength(s, length, minimumThumb);
    const int maxPos = maxPosition(s);
    if (free <= 0 || maxPos <= 0)
        return 0;
    pixel = std::max(std::min(pixel, free), 0);
    // Adding free / 2 rounds to the nearest position. With 176 free pixels and a maximum of 900,
    // pixel 88 gives 79288 / 176 = 450.
    return static_cast<int>((static_cast<std::int64_t>(maxPos) * pixel + free / 2) / free);
}

int clampRequest(const State& s, int position)
{
    return std::max(std::min(position, maxPosition(s)), 0);
}

} // namespace JOX::ScrollGeometry
