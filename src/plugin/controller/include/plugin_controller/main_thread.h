#pragma once

#include <thread>

namespace JOX {

/// The configured main thread of the plug-ins: the id of the first thread
/// that asks, captured once for the whole process (the controller's
/// initialisation asks first). Any thread.
std::thread::id getMainThreadId();

/// Whether the calling thread is the configured main thread.
bool isMainThread();

} // namespace JOX
