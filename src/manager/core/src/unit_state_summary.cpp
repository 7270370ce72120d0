/*
 * Condenses what the connection manager reports about its units, and the result of an update
 * check, into one AlertInfo, and builds the title text that names the connection type. The summary
 * stops at the first unit with a problem, so it carries at most one firmware message however many
 * units are affected.
 */
#include <manager_core/unit_state_summary.h>

#include <runtime/iconnection_manager.h>

#include <core/jox_config_manager.h>

namespace JOX {

std::string connectionTypeText(int type)
{
    switch (type) {
    case ConnectionType::None: return "none";
    case ConnectionType::Direct: return "direct";
    case ConnectionType::Service: return "service";
    default: return "";
    }
}

std::string connectionTitle(const std::string& baseTitle, bool adminFlag, int type)
{
    std::string suffix = " - Connection Type: ";
    // The search keeps the mark from being doubled when the base title already has it; "Main" with
    // type Direct gives "Main ADMIN MODE - Connection Type: direct".
    if (adminFlag && baseTitle.find(" ADMIN MODE") == std::string::npos)
        suffix = " ADMIN MODE" + suffix;
    return baseTitle + suffix + connectionTypeText(type);
}

AlertInfo unitStateSummary(IConnectionManager* manager, bool oneShotRun, bool updateCheckDone,
                           const std::string& newVersion)
{
    AlertInfo alert;
    if (oneShotRun)
        return alert;
    if (updateCheckDone && !newVersion.empty()) {
        alert.newVersionAlert = true;
        alert.newVersion = newVersion;
    }
    // A version alert set above survives a missing manager; only the unit checks are dropped.
    if (manager == nullptr)
        return alert;
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    manager->getConnectedUnits(units, 1, 255, 0xFFFF, count);
    for (std::uint16_t i = 0; i < count && units; ++i) {
        const ConnectionEntry& unit = units[i];
        if (unit.getSWStatus() == 0) {
            alert.firmwareAlert = true;
            alert.firmwareMessage = bootloaderMessage;
            break;
        }
        if (!JOXConfigManager::isUnitVersionValid(unit, true)) {
            alert.firmwareAlert = true;
            alert.firmwareMessage = incompatibleFirmwareMessage;
            break;
        }
    }
    return alert;
}

} // namespace JOX
