/*
 * Stores the active calibration id and the active service id, each as decimal text in a file of
 * its own. The readers return 0 for a missing file, unusable content or a reserved id, so 0 means
 * "none" to callers.
 */
#include <core/file/calibration_state_files.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>

#include <cctype>
#include <filesystem>
#include <optional>

namespace JOX {

namespace {

constexpr std::uint32_t noUnit = 65530;
// Being the largest 32-bit value, it also serves readNumberFile() as the upper limit.
constexpr std::uint32_t unassigned = 0xFFFFFFFF;

/// The first unsigned decimal number after optional white space; nothing on
/// a missing file, no digit, or a number beyond 32 bits.
std::optional<std::uint32_t> readNumberFile(const std::string& path)
{
    std::string content;
    if (!readFile(path, content))
        return std::nullopt;
    std::size_t at = 0;
    while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at])))
        ++at;
    if (at == content.size() || !std::isdigit(static_cast<unsigned char>(content[at])))
        return std::nullopt;
    // Checking after each digit keeps the 64-bit value from overflowing: 4294967295 passes and
    // 4294967296 is rejected. Reading stops at the first other character, so "42\n" gives 42.
    std::uint64_t value = 0;
    for (; at < content.size() && std::isdigit(static_cast<unsigned char>(content[at])); ++at) {
        value = value * 10 + static_cast<std::uint64_t>(content[at] - '0');
        if (value > unassigned)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::string getActiveCalibrationFilePath()
{
    return PathManager::getInstance()->getPath("calibration/active_calibration.dat");
}

std::string getActiveServiceIdFilePath()
{
    return PathManager::getInstance()->getPath("calibration/active_service_id.dat");
}

std::uint32_t readActiveCalibrationId()
{
    const auto id = readNumberFile(getActiveCalibrationFilePath());
    return !id || *id == 0 || *id == noUnit ? 0 : *id;
}

std::uint32_t readActiveServiceId()
{
    const auto id = readNumberFile(getActiveServiceIdFilePath());
    return !id || *id == unassigned ? 0 : *id;
}

bool writeIdToFile(const std::string& path, std::uint32_t id)
{
    if (id == 0 || id == noUnit)
        return false;
    try {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // A bare file name has no parent, and creating an empty path would fail.
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        return writeFileAtomically(path, std::to_string(id));
    } catch (...) {
        // Creating the folders may throw; callers just see false.
        return false;
    }
}

void removeIdFile(const std::string& path)
{
    std::error_code error;
    // A missing file is fine, and errors are not reported.
    if (!std::filesystem::exists(path, error) || error)
        return;
    std::filesystem::remove(path, error);
}

bool setActiveServiceId(std::uint32_t id)
{
    // Both values mean that no service is active, which is stored as the absence of the file.
    if (id == 0 || id == unassigned) {
        removeIdFile(getActiveServiceIdFilePath());
        return true;
    }
    return writeIdToFile(getActiveServiceIdFilePath(), id);
}

} // namespace JOX
