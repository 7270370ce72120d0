#pragma once
// The window platform a product library starts once per process.

namespace JOX {

/// Starts the window platform for the product's editors. On Linux it needs
/// an X display, which a headless scanner or render process lacks: the
/// plug-in then still loads and processes, only its editor cannot open. The
/// outcome goes to the boot log.
void startWindowPlatform();

} // namespace JOX
