#pragma once

namespace JOX {

/// The start-up step that initialises the UI toolkit's platform for the
/// whole process, bracketed by the boot-log lines "[BOOT]
/// AppView::initializeSlint..." and "... OK". Throws (and leaves the OK
/// line out) when the graphics environment cannot be used. UI thread.
class SlintContext {
public:
    static void initializeSlintUI();
};

} // namespace JOX
