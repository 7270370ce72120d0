#pragma once
// The manager shell's own settings: configuration keys whose built-in
// defaults belong to the shell rather than to the core key table.

#include <string>

namespace JOX::ManagerSettings {

/// Host (and optional ":port") of the update site; the page read is
/// "https://" + site + "/download/". Empty (the default): no update check.
inline constexpr const char* UpdateSite = "core/update-site";
/// The support FAQ address shown in the installation procedure.
inline constexpr const char* SupportFaqUrl = "core/support-faq-url";
/// The support contact shown in error messages.
inline constexpr const char* SupportContact = "core/support-contact";
/// The separate host program started by the manager command when the
/// manager runs in its own window; empty: VexoHost beside this program.
inline constexpr const char* HostProgram = "core/host-program";

/// The shell's built-in default of `key` ("" for keys it does not own).
std::string defaultValue(const std::string& key);

/// The user configuration's value of `key` (user file, then main file),
/// or the shell's default when both are empty. Any thread.
std::string value(const std::string& key);

/// The host program to start: the setting, else VexoHost in the folder of
/// the running program.
std::string hostProgramPath();

} // namespace JOX::ManagerSettings
