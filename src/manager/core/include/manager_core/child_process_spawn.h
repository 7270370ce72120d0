#pragma once
// Starting another program without waiting for it. A stop-gap of the shell
// until the operating-system library offers child processes; callers keep to
// this one function so that the switch is one include.

#include <string>
#include <sys/types.h>
#include <vector>

namespace JOX {

/// Starts `program` with `arguments` (an argument vector, never a shell) and
/// returns its process id, or -1 when it could not be started. The child is
/// reaped in the background when it ends; the caller never waits.
pid_t spawnDetached(const std::string& program, const std::vector<std::string>& arguments);

} // namespace JOX
