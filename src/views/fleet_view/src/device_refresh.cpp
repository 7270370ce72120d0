/*
 * Brings the manage window in line with the application in one pass. The device rows are read once
 * and serve both the list model and the details of the selected unit, so the two agree. Session
 * fields follow, then the detached state if a unit is selected, and the available units only while
 * their panel is open. The returned count adds up what the two list fills report.
 */
#include <views_fleet_view/device_refresh.h>
#include <views_fleet_view/list_models.h>

#include <algorithm>
#include <array>

namespace JOX::views {

namespace {

// The lettered flags get their meaning here: a is the plug-in, b paired, c stereo capable, d
// stereo linked.
void writeSelection(ManageApp& root, const SelectedDevice& selected)
{
    root.set_selected_device_name(selected.name);
    root.set_selected_device_status(selected.status);
    root.set_selected_flag_a(selected.hasPlugin);
    root.set_selected_name_underscored(selected.nameUnderscored);
    root.set_selected_flag_b(selected.paired);
    root.set_selected_flag_c(selected.stereoCapable);
    root.set_selected_flag_d(selected.stereoLinked);
}

void writeSession(ManageApp& root, IManageApp& app)
{
    root.set_session_name(app.getSessionName());
    root.set_session_modified(app.isSessionModified());
    root.set_session_mode_text(app.getModeName());
    root.set_mirror_available(app.isMirrorEnabled());
    root.set_auto_add_units(app.getAutoAdd());
    root.set_auto_connect(app.getAutoConnect());
    root.set_plugin_auto_show(app.getAutoShow());
}

} // namespace

// The bootloader state outranks the connection: unit 12 with both flags set reads "ID: 12 /
// BOOTLOADER".
std::string deviceStatusText(const DeviceEntry& entry)
{
    const char* state = entry.bootloader ? " / BOOTLOADER" : entry.connected ? " / CONNECTED" : " / DISCONNECTED";
    return "ID: " + std::to_string(entry.id) + state;
}

SelectedDevice selectedDeviceOf(const std::vector<DeviceEntry>& rows, int id, int channel)
{
    SelectedDevice selected;
    // With rows (5, 0) and (5, 1) and channel 1 wanted, the first is taken because no name is set
    // yet, then the second replaces it. With channel 0 wanted, the second is skipped.
    for (const DeviceEntry& row : rows) {
        // A later row of the id wins only when its channel matches, so the
        // chosen half of a dual-mono unit beats the first one.
        if (row.id != id || (row.channel != channel && !selected.name.empty()))
            continue;
        selected = {row.name.str(),   deviceStatusText(row), row.has_plugin,   row.name_underscored,
                    row.paired,       row.stereo_capable,    row.stereo_linked};
    }
    return selected;
}

bool darkPluginType(std::uint16_t hwType)
{
    static constexpr std::array<std::uint16_t, 6> dark{8, 11, 15, 17, 19, 20};
    return std::find(dark.begin(), dark.end(), hwType) != dark.end();
}

std::size_t refreshDeviceModel(ManageApp& root, IManageApp& app)
{
    const std::vector<DeviceEntry> rows = convertRows<DeviceEntry>(app.getDevices(), toDeviceEntry);
    const int selectedId = root.get_selected_device_id();
    const int selectedChannel = root.get_selected_channel();
    std::size_t written = syncRows(devicesOf(root), rows);
    writeSelection(root, selectedDeviceOf(rows, selectedId, selectedChannel));
    writeSession(root, app);
    // A negative id means no selection; cast to unsigned, -1 would ask about unit 4294967295.
    if (selectedId >= 0)
        root.set_device_detached(app.isDetached(static_cast<std::uint32_t>(selectedId)));
    if (root.get_show_available_devices())
        written += fillAvailableDevices(root, app);
    return written;
}

} // namespace JOX::views
