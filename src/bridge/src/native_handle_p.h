#pragma once
// The panel's native window as the library windows take it: on X11 (the
// programs run GTK with GDK_BACKEND=x11) its window id.

#include <views_contract/native_window.h>

class wxWindow;

namespace JOX::bridge_native {

/// The X11 id of the panel's own GDK window as a handle; null until the
/// panel is realized. Asking for the id makes a child's window native.
NativeWindow panelHandle(const wxWindow* panel);

/// The panel's handle; a panel whose top-level window exists on the display
/// is realized first. GTK makes a child's native window only when it is
/// first shown, where the windows this bridge was made for have one from
/// the start: a page built hidden must still take its window before it is
/// shown, so that the values sent right after attaching reach it.
NativeWindow handleOnceTopLevelExists(wxWindow* panel);

/// Realizes the panel (and its parents) and returns its handle then.
NativeWindow realize(wxWindow* panel);

} // namespace JOX::bridge_native
