#pragma once
// One running instance of a program per data folder.

#include <os/file_lock.h>

#include <string>
#include <string_view>

namespace vexo::os {

/// Claims the single-instance lock `name` in `dataFolder`: an flock() on
/// "<dataFolder>/<name>.lock" (the folder is created when missing). Held:
/// this process is the only instance while it keeps the returned lock; Busy:
/// another instance runs; Failed: the name is not a plain name
/// ([A-Za-z0-9._-], not starting with '.') or the file cannot be locked.
/// The lock ends with the holding process, however it ends. Never blocks.
[[nodiscard]] FileLock claimSingleInstance(const std::string& dataFolder, std::string_view name);

} // namespace vexo::os
