#pragma once

namespace JOX {

/// Closes every log file of the process: the default logger's and those of
/// the typed channels. From then on `isEnabled` answers false and lines are
/// dropped, also lines being written on other threads meanwhile (they are
/// written before their file closes or not at all). The next `open` of the
/// default logger (`LoggerJOX`) opens it and the closed channels again, each
/// with a new file. A plug-in library calls it when it is released, so that
/// no file stays open in the host. Any thread; swallows every failure.
void removeAllLogSinks() noexcept;

} // namespace JOX
