/*
 * Turns the application's device row into the records of the window's three lists, narrowing ids
 * to the markup's int and deriving the display text and the underscore flag.
 */
#include <views_fleet_view/list_models.h>

#include <string>

namespace JOX::views {

DeviceEntry toDeviceEntry(const ManageDeviceRow& row)
{
    DeviceEntry entry;
    entry.id = static_cast<int>(row.elementId);
    // The whole unit is 255 on the application's side; read as a signed
    // byte it is the window's -1.
    entry.channel = static_cast<std::int8_t>(row.channel);
    entry.name = row.name;
    entry.hw_type = row.hwType;
    entry.slot = row.slot;
    entry.connected = row.connected;
    entry.bootloader = row.bootloader;
    entry.firmware_mismatch = row.firmwareMismatch;
    entry.offline = row.offline;
    entry.chassis = row.isChassis;
    entry.module = row.inChassis;
    entry.has_plugin = row.hasPlugin;
    // The empty test must come first, since front() on an empty string is undefined. A name such
    // as "_Amp" sets the flag.
    entry.name_underscored = !row.name.empty() && row.name.front() == '_';
    entry.paired = row.paired;
    entry.stereo_capable = row.stereoLinkable;
    entry.stereo_linked = row.linked;
    entry.partner_id = static_cast<int>(row.partnerId);
    return entry;
}

AvailableDevice toAvailableDevice(const ManageDeviceRow& row)
{
    // The values go in by position, so they must follow the struct's field order; swapping the two
    // neighbouring bools would still compile.
    return {static_cast<int>(row.elementId), row.name, "ID: " + std::to_string(row.elementId), row.isChassis,
            row.inChassis, row.slot};
}

LinkCandidate toLinkCandidate(const ManageDeviceRow& row)
{
    return {static_cast<int>(row.elementId), row.name};
}

} // namespace JOX::views
