#pragma once
// Pointer input and pixels of a window on the test's X server, as the user
// and the screen would see them. Xlib stays in the .cpp: its macros clash
// with GoogleTest.

#include <cstdint>

namespace vexo::test {

class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    static constexpr unsigned Shift = 1; ///< ShiftMask
    /// A button event delivered to `window` at (x, y) in its pixels; button
    /// 4 and 5 are the wheel. `time` in ms (double-clicks are told by it).
    void press(unsigned long window, int x, int y, unsigned button, unsigned long time, unsigned state = 0);
    void release(unsigned long window, int x, int y, unsigned button, unsigned long time, unsigned state = 0);
    void motion(unsigned long window, int x, int y, unsigned state = 0);
    /// The first child of `parent` (an X11 window id); 0 when none.
    unsigned long firstChild(unsigned long parent);
    /// The window's pixel as 0xRRGGBB.
    std::uint32_t pixel(unsigned long window, int x, int y);

private:
    void* display_ = nullptr;
};

} // namespace vexo::test
