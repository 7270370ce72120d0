#pragma once
// The thin scroll bar's arithmetic, apart from the window: lengths in
// pixels along the bar, products in 64 bits, divisions truncating.

namespace JOX::ScrollGeometry {

struct State {
    int position = 0;
    int thumbSize = 0;
    int range = 0;
    bool operator==(const State&) const = default;
};

/// Clamps as SetScrollbar does: range and thumb size at least 0, the
/// position within [0, range - thumb size].
State normalized(int position, int thumbSize, int range);
bool canScroll(const State& s);
int maxPosition(const State& s);
/// 0 when it cannot scroll; else thumb * length / range, at least
/// `minimumThumb`, at most `length`.
int thumbLength(const State& s, int length, int minimumThumb);
int thumbStart(const State& s, int length, int minimumThumb);
/// The position for a pixel along the bar, rounded to nearest.
int positionForPixel(const State& s, int length, int minimumThumb, int pixel);
/// A requested position clamped to [0, maxPosition].
int clampRequest(const State& s, int position);

} // namespace JOX::ScrollGeometry
