#pragma once
// The rows of the device list: one per connected unit, in the order the
// connection manager lists them, modules under their chassis, with the
// bootloader and firmware marks, and the warning the list gives about them.

#include <core/connection/connection_entry.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JOX {

/// One row of the device list.
struct DeviceListRow {
    std::string name;           ///< the unit's name in upper case
    std::uint32_t elementId = 0;
    bool inBootloader = false;  ///< the unit runs its bootloader
    bool versionMismatch = false; ///< its firmware does not fit this software
    bool isChassis = false;
    bool isModule = false;      ///< it sits in the chassis listed last above it
    int slot = 0;               ///< its slot in that chassis (modules only)

    bool operator==(const DeviceListRow&) const = default;
};

/// The rows of a unit list and what they call for.
struct DeviceRows {
    std::vector<DeviceListRow> rows;
    /// The row of the unit that was selected before; -1 when it is gone.
    int reselected = -1;
    bool mismatch = false;   ///< a unit has incompatible firmware
    bool bootloader = false; ///< a unit is in its bootloader

    /// The warning text of the list: "At least one unit has incompatible
    /// firmware version", "At least one unit is in bootloader state", both
    /// joined by " / ", or empty.
    std::string warningText() const;
};

/// Builds the rows of `count` entries. `selectedId` is the unit selected
/// before (65530: none). A unit whose firmware is found incompatible for
/// the first time during the list's life is logged at DEBUG ("Version
/// mismatch, element: " + id) and added to `loggedMismatches`. Keeps no
/// state; any thread.
DeviceRows buildDeviceRows(const ConnectionEntry* entries, std::size_t count, std::uint32_t selectedId,
                           std::set<std::uint32_t>& loggedMismatches);

/// The CONNECTION text of a unit's slot byte: "Slot N" (0 to 79),
/// "Unknown" (80 to 251), "Ethernet", "VexoController", "USB", "N/A".
std::string connectionText(std::uint8_t slot);

/// The device status of a unit: "UPGRADE ONGOING" (in its bootloader),
/// "NOT UP TO DATE" (firmware incompatible) or "UP TO DATE"; `alert` is set
/// for the first two.
std::string deviceStatusText(const ConnectionEntry& entry, bool& alert);

} // namespace JOX
