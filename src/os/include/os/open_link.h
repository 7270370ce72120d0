#pragma once
// Opening a link or a folder with the desktop's handler (xdg-open).

#include <string>

namespace vexo::os {

enum class OpenResult {
    Started, ///< the handler was started; it reports nothing back
    Refused, ///< not a link or path that may be opened: nothing was started
    Failed,  ///< the handler could not be started (e.g. xdg-open missing)
};

/// Opens an http, https or mailto link with `xdg-open` (found on PATH and
/// given the link as its one argument; never a shell). Anything else is
/// refused: other schemes (file:, javascript:, ...), text with whitespace or
/// control characters, an http(s) link without a host. Does not wait for the
/// handler; it is reaped in the background. Any thread.
[[nodiscard]] OpenResult openLink(const std::string& link);

/// Shows an existing folder (or opens an existing file) with `xdg-open`, the
/// same way. Refused unless `path` is absolute, names an existing folder or
/// file, and has no control characters.
[[nodiscard]] OpenResult openFolder(const std::string& path);

} // namespace vexo::os
