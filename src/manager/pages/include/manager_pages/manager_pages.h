#pragma once
// VexoManager's own windows as its main registers them with the frame.

#include <manager_pages/vexo_helper.h>

#include <manager_ui/manager_windows.h>

#include <chrono>

namespace JOX {

/// What the registered windows take from the program; tests replace the
/// unit-side services and shorten the waits.
struct ManagerPagesOptions {
    /// The settings page's services (the port change on the units, the
    /// connection settings of the runtime).
    SettingsServices settings;
    /// The support command's logging change: the pause between writing the
    /// level and asking the supervisor to restart the service.
    std::chrono::milliseconds loggingRestartDelay{1000};
};

/// The device configuration page (with the unit editors), the settings page,
/// the firmware upgrade and software update dialogs and the support command.
ManagerWindows managerPages(ManagerPagesOptions options = {});

} // namespace JOX
