/*
 * Turns start switches into a title, start mode, admin level and tool run, and separately picks a
 * project path from the command line values. The switches are tested in a fixed order, so the
 * first match decides and later ones have no effect.
 */
#include <manager_core/start_choice.h>

#include <algorithm>
#include <cctype>

namespace JOX {

std::string baseTitle(bool hostFlavour, const std::string& versionText)
{
    return std::string(hostFlavour ? "Lorvenix VexoHost v" : "Lorvenix Vexo System v") + versionText;
}

StartChoice chooseStart(const StartSwitches& s, bool hostFlavour, const std::string& versionText)
{
    StartChoice c;
    c.title = baseTitle(hostFlavour, versionText);
    c.projectPath = s.projectPath;
    // The host flavour looks at the mirror switch alone and keeps the project path.
    if (hostFlavour) {
        c.startMode = s.mirror ? StartMode::Mirror : StartMode::Normal;
        return c;
    }
    // With both upgrade and mirror set, upgrade wins. The upgrade and install branches drop the
    // project path; mirror and admin keep it.
    if (s.upgrade) {
        c.startMode = StartMode::FirmwareUpgrade;
        c.projectPath.clear();
        c.toolRun = ToolRun::FirmwareUpgrade;
    } else if (s.install) {
        c.startMode = StartMode::Install;
        c.projectPath.clear();
    } else if (s.swupgrade) {
        c.startMode = StartMode::SoftwareUpgrade;
        c.projectPath.clear();
        c.toolRun = ToolRun::SoftwareUpgrade;
    } else if (s.mirror) {
        c.startMode = StartMode::Mirror;
    } else if (s.admin || s.hiddenAdmin) {
        c.title += " ADMIN MODE";
        // Admin outranks hiddenAdmin when both are set; the title is the same for either.
        c.adminLevel = s.admin ? AdminLevel::Admin : AdminLevel::Hidden;
    }
    return c;
}

std::string chooseProjectPath(bool manageGiven, const std::string& manageValue,
                              const std::vector<std::string>& positionals)
{
    // A given value wins even when empty, and its extension is not checked.
    if (manageGiven)
        return manageValue;
    if (positionals.empty())
        return "";
    // The lower-case copy serves the suffix test only: "Show.JOXP" matches and is returned as
    // typed. Later positionals are not looked at.
    std::string lower = positionals.front();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string suffix = ".joxp";
    // The size test comes first because the unsigned subtraction would wrap for names shorter than
    // the suffix.
    if (lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
        return positionals.front();
    return "";
}

} // namespace JOX
