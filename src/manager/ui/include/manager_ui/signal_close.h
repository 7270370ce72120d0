#pragma once

namespace JOX {

/// Makes SIGTERM and SIGINT act as the close box of the top window (the
/// close can be vetoed like the user's) while the window loop runs; before
/// it runs (start-up: reading files, building windows) and after it ended,
/// they end the program at once with 128 + the signal's number, as their
/// default action would. Blocks both signals in the calling thread and every
/// thread started after it, and takes them on a thread of its own: call it
/// first thing in main. Idempotent.
void closeOnTerminationSignals();

/// Tells the signals' thread whether the window loop runs (the application
/// says so around its loop). Any thread.
void setWindowLoopRunning(bool running);

} // namespace JOX
