#pragma once

namespace JOX {

/// Makes SIGTERM and SIGINT act as the close box of the top window (the
/// close can be vetoed like the user's). Blocks both signals in the calling
/// thread and every thread started after it, and takes them on a thread of
/// its own: call it first thing in main. Idempotent.
void closeOnTerminationSignals();

} // namespace JOX
