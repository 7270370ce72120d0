/*
 * Reduces the running program's path to a bare lower-case name and compares it with the two own
 * hosts; the log suffix is built from that result.
 */
#include <plugin_editor/own_host.h>

#include <os/module_path.h>

#include <algorithm>
#include <cctype>

namespace JOX {

std::string ownHostNameOf(const std::string& programPath)
{
    if (programPath.empty() || programPath.size() >= 260)
        return {};
    const auto slash = programPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    // The unsigned char parameter matters, since `std::tolower` is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "VexoHost.exe" arrives here as "vexohost.exe" and leaves as "vexohost".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name == "vexomanager" || name == "vexohost" ? name : std::string();
}

std::string ownHostName()
{
    return ownHostNameOf(vexo::os::programPath());
}

std::string appendOwnHostSuffix(const std::string& text)
{
    const std::string host = ownHostName();
    return host.empty() ? text : text + "_" + host;
}

} // namespace JOX
