#pragma once
// What the test's X server knows of a window. Xlib stays in the .cpp: its
// macros clash with GoogleTest.

namespace vexo::test {

/// How many child windows the X11 window has; -1 when it does not exist.
int xChildCount(unsigned long window);

} // namespace vexo::test
