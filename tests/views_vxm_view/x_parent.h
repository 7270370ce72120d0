#pragma once
// A program's panel on the test's X server: a mapped top-level window that
// a view lays its toolkit window over. Xlib stays in the .cpp file.

namespace vexo::test {

class XParent {
public:
    XParent(int x, int y, int width, int height);
    ~XParent();
    XParent(const XParent&) = delete;
    XParent& operator=(const XParent&) = delete;
    /// The window id in a pointer, as the programs pass parents.
    void* handle() const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace vexo::test
