#pragma once
// The freedesktop trash.

#include <string>

namespace vexo::os {

/// Moves a file or folder to the user's trash (the freedesktop trash of its
/// file system, through GLib). False, with the reason in `error` when given,
/// when it cannot be moved there (missing file, no trash available); the
/// file is then left where it was. Blocks for the move. Any thread.
[[nodiscard]] bool moveToTrash(const std::string& path, std::string* error = nullptr);

} // namespace vexo::os
