#pragma once
// Helpers for tests of windows shown through the markup interpreter, on the
// test program's own Xvfb: the screen's pixels, the windows a process made,
// held clicks with xdotool, pumping the UI loop, and the layer's log lines.

#include <slint/platform.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

/// One connection to the test's X server. Xlib stays in the .cpp file.
class SlintScreen {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    SlintScreen();
    ~SlintScreen();
    SlintScreen(const SlintScreen&) = delete;
    SlintScreen& operator=(const SlintScreen&) = delete;

    /// The screen's pixel at (x, y) as 0xRRGGBB.
    std::uint32_t pixel(int x, int y);
    /// Viewable windows whose _NET_WM_PID is `pid`, wherever they are: on
    /// the root, in a window manager's frame, or in a program's panel.
    std::vector<unsigned long> windowsOf(int pid);
    /// The windows of `pid` that are top-level windows of their own: those a
    /// window manager manages (its _NET_CLIENT_LIST), else the root's
    /// viewable children.
    std::vector<unsigned long> topLevelsOf(int pid);
    /// The window's rectangle on the screen.
    Rect geometry(unsigned long window);
    /// The X connection (a Display*), for tests that make windows of their own.
    void* display() const { return display_; }

private:
    void* display_ = nullptr;
};

/// A click as a user makes it: xdotool moves there, presses, holds 90 ms and
/// releases (an instant click hides faults of rows rebuilt under the
/// pointer). Button 4 and 5 are the wheel.
void heldClick(int x, int y, unsigned button = 1);

/// Runs the built-in UI loop until `condition` holds; false when the
/// generous deadline passed first.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

/// Installs a platform that watches descriptors with the built-in loop,
/// gives no window adapters and records the log lines; uninstalls it again.
class RecordingPlatform {
public:
    RecordingPlatform();
    ~RecordingPlatform();
    /// Every log line so far.
    std::vector<std::string> lines() const;
    /// How many lines contain `text`.
    int count(const std::string& text) const;

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

} // namespace vexo::test
