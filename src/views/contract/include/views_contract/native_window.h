#pragma once

namespace JOX {

/// The native window a library window lives in or is: opaque to the
/// programs; on X11 it carries the window id. Null means none.
using NativeWindow = void*;

} // namespace JOX
