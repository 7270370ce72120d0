#pragma once
// How the manager programs start: the start mode, the admin level, the title
// and the workspace to open, chosen from the command-line switches.

#include <string>
#include <vector>

namespace JOX {

/// Start modes of the main frame.
namespace StartMode {
inline constexpr int Normal = 0;          ///< the start page
inline constexpr int FirmwareUpgrade = 1; ///< firmware upgrade tool (-u)
inline constexpr int OpenWorkspace = 2;   ///< the given workspace in the manager page
inline constexpr int Mirror = 3;          ///< mirror session (-r)
inline constexpr int Install = 4;         ///< installation procedure (-i)
inline constexpr int SoftwareUpgrade = 5; ///< software upgrade tool (-s)
} // namespace StartMode

/// Admin levels of the main frame.
namespace AdminLevel {
inline constexpr int None = 0;
inline constexpr int Admin = 1;  ///< -a
inline constexpr int Hidden = 2; ///< -h
} // namespace AdminLevel

/// The switches found on the command line.
struct StartSwitches {
    bool upgrade = false;
    bool swupgrade = false;
    bool install = false;
    bool admin = false;
    bool hiddenAdmin = false;
    bool mirror = false;
    bool silent = false;
    std::string projectPath;
};

/// Which deferred tool run follows the start.
enum class ToolRun { None, FirmwareUpgrade, SoftwareUpgrade };

/// What the application creates its frame with.
struct StartChoice {
    std::string title;
    int startMode = StartMode::Normal;
    int adminLevel = AdminLevel::None;
    std::string projectPath;
    ToolRun toolRun = ToolRun::None;
};

/// The program's base title: "Lorvenix Vexo System v" (VexoHost: "Lorvenix
/// VexoHost v") followed by `versionText`.
std::string baseTitle(bool hostFlavour, const std::string& versionText);

/// The first switch in the order -u, -i, -s, -r, -a, -h decides (VexoHost
/// knows only -r). The project path goes on except with -u, -i and -s.
StartChoice chooseStart(const StartSwitches& switches, bool hostFlavour, const std::string& versionText);

/// The workspace to open: the value of the manage option when given, else
/// the first positional parameter when it ends in ".joxp" (any case), else "".
std::string chooseProjectPath(bool manageGiven, const std::string& manageValue,
                              const std::vector<std::string>& positionals);

} // namespace JOX
