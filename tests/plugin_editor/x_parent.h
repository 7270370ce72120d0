#pragma once
// A host's parent window on the test's X server. Xlib stays in the .cpp:
// its macros clash with GoogleTest.

namespace vexo::test {

class XParent {
public:
    XParent();
    ~XParent();
    XParent(const XParent&) = delete;
    XParent& operator=(const XParent&) = delete;

    /// The X11 window id in a pointer, as hosts pass a parent.
    void* handle() const;
    /// Size of a window as the server knows it; false when it does not exist.
    bool geometry(unsigned long window, unsigned& width, unsigned& height);
    /// The children of the parent window.
    unsigned childCount();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace vexo::test
