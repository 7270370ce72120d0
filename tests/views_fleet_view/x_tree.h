#pragma once
// What the end-to-end tests ask the X server beyond one window's state: the
// windows below a window, and a run of the screen's pixels. Xlib stays in the
// .cpp file: its macros clash with GoogleTest.

#include <cstdint>
#include <vector>

namespace vexo::test {

/// Every window below `window` (children, their children, ...), parents
/// before their children; empty when it does not exist.
std::vector<unsigned long> xDescendants(unsigned long window);

/// The screen's pixels along row `y` from `x` on, `width` of them, each as
/// 0xRRGGBB; empty when they cannot be read.
std::vector<std::uint32_t> xScreenRow(int x, int y, int width);

} // namespace vexo::test
