#pragma once
// The few native window calls of the manager programs, on X11 (the
// programs run GTK with GDK_BACKEND=x11).

#include <string>

class wxWindow;

namespace JOX::X11Windows {

/// The X11 id of a realized top-level window; 0 when it has none.
unsigned long x11Window(wxWindow* window);

/// Creates the window's native resources now (before it is first shown),
/// so that its X11 id exists; a child gets a native X11 window of its own.
/// False when it has none afterwards.
bool realize(wxWindow* window);

/// Sets the window's "_GTK_THEME_VARIANT" property (e.g. "dark", which
/// window managers use for the title bar). False when it has no X11 window.
bool setThemeVariant(wxWindow* window, const std::string& variant);

/// The "_GTK_THEME_VARIANT" property of an X11 window ("" when unset).
std::string themeVariant(unsigned long xid);

/// The first top-level X11 window whose "_NET_WM_NAME" (else WM_NAME)
/// starts with `prefix`, looking at the window manager's client list when
/// there is one, else at the root's children and their children; 0 when
/// none. UI thread.
unsigned long findTopLevelByTitlePrefix(const std::string& prefix);

/// The "_NET_WM_PID" of an X11 window; 0 when unset.
long windowProcessId(unsigned long xid);

/// Maps (restores) and raises the window and asks for the focus.
bool restoreAndRaise(unsigned long xid);

} // namespace JOX::X11Windows
