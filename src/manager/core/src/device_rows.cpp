/*
 * Turns the connection entries into display rows and finds the warnings and the row to select
 * again. One pass over the entries sets each row's flags and gathers them into the result's two
 * flags, from which the warning text is later built. The texts for a single entry's connection and
 * status are worked out separately, by the same bootloader and version tests.
 */
#include <manager_core/device_rows.h>

#include <core/jox_config_manager.h>
#include <core/logger/log.h>

namespace JOX {

std::string DeviceRows::warningText() const
{
    std::string text;
    if (mismatch)
        text = "At least one unit has incompatible firmware version";
    if (bootloader) {
        if (mismatch)
            text += " / ";
        text += "At least one unit is in bootloader state";
    }
    return text;
}

DeviceRows buildDeviceRows(const ConnectionEntry* entries, std::size_t count, std::uint32_t selectedId,
                           std::set<std::uint32_t>& loggedMismatches)
{
    DeviceRows result;
    if (entries == nullptr)
        return result;
    result.rows.reserve(count);
    // 65530 stands for no chassis seen yet. Modules are recognised only by following their
    // chassis: after chassis 12, entries with parent 12 are modules until another chassis appears.
    std::uint32_t currentChassis = 65530;
    for (std::size_t i = 0; i < count; ++i) {
        const ConnectionEntry& entry = entries[i];
        DeviceListRow row;
        row.name = JOXConfigManager::getUnitName(entry.getVendorId(), entry.getHWType(), false, true);
        row.elementId = entry.getElementId();
        if (entry.getSWStatus() == 0) {
            row.inBootloader = true;
            result.bootloader = true;
        } else if (!JOXConfigManager::isUnitVersionValid(entry, true)) {
            row.versionMismatch = true;
            result.mismatch = true;
            // The caller's set outlives this call, so a unit already in it is not logged again.
            if (loggedMismatches.insert(row.elementId).second)
                JOX_LOG(LogLevel::Debug, "Version mismatch, element: " << row.elementId);
        }
        if (currentChassis != 65530 && entry.getParentId() == currentChassis) {
            row.isModule = true;
            row.slot = entry.getSlot();
        }
        // After the module test: a chassis is never a module of itself.
        if (entry.getNodeType() == 1) {
            row.isChassis = true;
            currentChassis = row.elementId;
        }
        // The first match wins; reselected stays negative when the selected unit is gone.
        if (row.elementId == selectedId && selectedId != 65530 && result.reselected < 0)
            result.reselected = static_cast<int>(result.rows.size());
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::string connectionText(std::uint8_t slot)
{
    // Slot 79 gives "Slot 79", while 80 falls through to "Unknown".
    if (slot <= 79)
        return "Slot " + std::to_string(slot);
    switch (slot) {
    case 252: return "Ethernet";
    case 253: return "VexoController";
    case 254: return "USB";
    case 255: return "N/A";
    default: return "Unknown";
    }
}

std::string deviceStatusText(const ConnectionEntry& entry, bool& alert)
{
    // Tested before the version, so a unit in its bootloader is never reported as out of date.
    if (entry.getSWStatus() == 0) {
        alert = true;
        return "UPGRADE ONGOING";
    }
    if (!JOXConfigManager::isUnitVersionValid(entry, true)) {
        alert = true;
        return "NOT UP TO DATE";
    }
    alert = false;
    return "UP TO DATE";
}

} // namespace JOX
