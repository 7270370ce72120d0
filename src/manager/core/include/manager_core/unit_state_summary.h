#pragma once
// What the start page shows about the connection and the units: the
// connection-type texts of the title and the alert record of every tick.

#include <string>

namespace JOX {

class IConnectionManager;

/// The start window's alert record.
struct AlertInfo {
    bool firmwareAlert = false;
    bool newVersionAlert = false;
    std::string newVersion;
    std::string firmwareMessage;
    bool operator==(const AlertInfo&) const = default;
};

/// "none", "direct", "service"; "" for any other type.
std::string connectionTypeText(int type);

/// baseTitle + (" ADMIN MODE" when `adminFlag` and the base lacks it) +
/// " - Connection Type: " + the type's text.
std::string connectionTitle(const std::string& baseTitle, bool adminFlag, int type);

inline constexpr const char* incompatibleFirmwareMessage = "At least one unit has incompatible firmware version";
inline constexpr const char* bootloaderMessage = "At least one unit is in bootloader state";

/// The alert record: empty for a one-shot tool run; else the new version
/// (when the check is done and found one) and, from the connected units in
/// the order returned, the first unit in its bootloader or running firmware
/// that does not fit this software. `manager` may be null. Queries the units
/// once; UI thread.
AlertInfo unitStateSummary(IConnectionManager* manager, bool oneShotRun, bool updateCheckDone,
                           const std::string& newVersion);

} // namespace JOX
