#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/file/upgrade_marker.h>

#include <os/child_process.h>

#include <cctype>
#include <fstream>
#include <string>

namespace JOX {

namespace {
// Longer texts are no process id of this system (pid_max is below 2^22).
constexpr std::size_t maxOwnerDigits = 10;
} // namespace

std::string upgradeMarkerPath()
{
    try {
        return PathManager::getInstance()->getPath(upgradeMarkerRelativePath);
    } catch (const std::exception&) {
        return {};
    }
}

bool writeUpgradeMarker(const std::string& path)
{
    return !path.empty() && writeFileAtomically(path, std::to_string(vexo::os::currentProcessId()));
}

std::optional<long> upgradeMarkerOwner(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Only the head is read: a marker is a few digits, whatever else lies there.
    std::string text(maxOwnerDigits + 2, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.empty() || text.size() > maxOwnerDigits)
        return 0L;
    long owner = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0L;
        owner = owner * 10 + (c - '0');
    }
    return owner <= 0x7FFFFFFFL ? owner : 0L;
}

bool upgradeMarkerHeld(const std::string& path)
{
    const std::optional<long> owner = upgradeMarkerOwner(path);
    if (!owner)
        return false;
    if (*owner == 0 || vexo::os::processRunning(static_cast<pid_t>(*owner)))
        return true;
    // The program that wrote it ended without removing it.
    (void)removeFile(path);
    return false;
}

bool upgradeMarkerHeldByAnotherProgram(const std::string& path)
{
    const std::optional<long> owner = upgradeMarkerOwner(path);
    return owner && *owner != 0 && *owner != vexo::os::currentProcessId() &&
           vexo::os::processRunning(static_cast<pid_t>(*owner));
}

} // namespace JOX
