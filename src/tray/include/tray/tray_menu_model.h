#pragma once
// What the tray shows, without a toolkit: the menu table of each state, the
// command ids of the popup menu, the icon of each state and the balloons.

#include <optional>
#include <string>
#include <vector>

namespace JOX {

class ITrayManagerDelegate;

/// The tray's states, evaluated at every tick of the tray timer.
namespace TrayState {
inline constexpr int Normal = 0;
inline constexpr int SupervisorLost = 1;
inline constexpr int ServiceLost = 2;
inline constexpr int SoftwareMismatch = 3;
inline constexpr int IdMismatch = 4;
inline constexpr int NotEvaluated = 6;
} // namespace TrayState

/// The operations the menu hands to the tray manager.
namespace TrayOperation {
inline constexpr int None = -1;
inline constexpr int OpenManager = 0;
inline constexpr int Restart = 1;
inline constexpr int Stop = 2;
inline constexpr int Start = 3;
inline constexpr int NewSoftware = 4;
inline constexpr int Quit = 5;
inline constexpr int FirmwareUpgrade = 6;
} // namespace TrayOperation

/// One entry of the tray menu; the text "-" makes a separator.
struct TrayMenuItem {
    std::string text;
    bool disabled = false;
    bool checked = false;
    /// What a click hands to the delegate; None: nothing.
    int operation = -1;
    /// The INFO line logged before the operation (empty: none).
    std::string logLine;
    std::vector<TrayMenuItem> submenu;

    bool isSeparator() const { return text == "-"; }
};

/// The popup menu of `state`, and the "New software version available!"
/// entry when a newer version is known.
std::vector<TrayMenuItem> buildTrayMenuTable(int state, bool newVersion);

/// One entry with its command id, flattened in the order ids are given: from
/// `firstId` up, one per entry, separators included, each submenu's entries
/// before their parent entry.
struct TrayMenuCommand {
    int id = 0;
    /// Index path into the table: {i} or {i, j} for submenu entry j of i.
    std::vector<std::size_t> path;
    const TrayMenuItem* item = nullptr;
};
std::vector<TrayMenuCommand> assignTrayMenuIds(const std::vector<TrayMenuItem>& table, int firstId = 1000);

/// Logs the entry's line and hands its operation to `delegate` (nothing for
/// separators and entries without operation).
void runTrayMenuItem(const TrayMenuItem& item, ITrayManagerDelegate* delegate);

/// Name of the state's icon (without extension): "icon_green_white" (0),
/// "icon_black_white" (1), "icon_red_white" (2), "icon_green_red" (others).
std::string trayIconName(int state);

/// The tooltip of the tray icon.
inline constexpr const char* TrayTooltip = "Lorvenix - VexoControl";

struct TrayBalloon {
    std::string title;
    std::string text;
};
/// The balloon of `kind` 1 to 4 (kind 2 names `supportContact`); nullopt for
/// any other kind. Titles are cut to 63 characters and texts to 255.
std::optional<TrayBalloon> trayBalloon(int kind, const std::string& supportContact);
/// How long a balloon asks to stay on screen.
inline constexpr int TrayBalloonTimeoutMs = 10000;

} // namespace JOX
