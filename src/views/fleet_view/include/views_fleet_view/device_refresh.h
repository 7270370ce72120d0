#pragma once
// The device-list refresh of the manage window: the application's rows
// into the root's device model, the selected device's name, status and
// flags derived from the same rows, and the session and option state.

#include <views_contract/imanage_app.h>
#include <views_fleet_view/export.h>
#include <views_fleet_view/manage_app.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace JOX::views {

/// What the window shows of the selected device; empty and false when no
/// row matches the selection.
struct SelectedDevice {
    std::string name;
    std::string status;
    bool hasPlugin = false;
    bool nameUnderscored = false;
    bool paired = false;
    bool stereoCapable = false;
    bool stereoLinked = false;
    bool operator==(const SelectedDevice&) const = default;
};

/// "ID: 12 / CONNECTED", "... / BOOTLOADER" (before connected) or "... / DISCONNECTED".
FLEET_VIEW_EXPORT std::string deviceStatusText(const DeviceEntry& entry);
/// The row that describes the selection: the row of the selected id whose
/// channel matches, else the first row of that id (the first half of a
/// dual-mono unit).
FLEET_VIEW_EXPORT SelectedDevice selectedDeviceOf(const std::vector<DeviceEntry>& rows, int id, int channel);
/// Whether the plug-in of a unit of this hardware type uses the dark look.
FLEET_VIEW_EXPORT bool darkPluginType(std::uint16_t hwType);
/// One refresh; returns the rows written into the root's models.
FLEET_VIEW_EXPORT std::size_t refreshDeviceModel(ManageApp& root, IManageApp& app);

} // namespace JOX::views
