// Writes the firmware files of the simulated units into a folder (the data
// folder's hw/): for every hardware type the upgrade of all units covers,
// the file the firmware lookup finds there, "<stem><major>-<minor>-<build>.hex",
// holding the simulator's marked image of that version in the Intel HEX form
// of the firmware library's writer. With them the firmware upgrade runs end
// to end against the simulated units, which report the file's version after
// it. Never for a real unit: the image is no firmware.
//
//   vexo_sim_firmware FOLDER [MAJOR.MINOR.BUILD]
//
// The version defaults to this build's software version. Exit code 0 when
// every file was written, 1 when one could not be, 2 for bad arguments.
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/version_keeper.h>
#include <firmware/firmware_image_file.h>
#include <sim_bootloader/simulated_firmware.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool parseVersion(const std::string& text, JOX::VersionInfo& version)
{
    unsigned major = 0, minor = 0, build = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &build, &end) != 3 || major > 0xFFFD ||
        minor > 0xFFFD || build > 0xFFFD)
        return false;
    version = {static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor), static_cast<std::uint16_t>(build)};
    return true;
}

/// One type's file; false (with a line on stderr) when it could not be written.
bool writeFile(const std::string& folder, std::uint16_t hwType, const JOX::VersionInfo& version)
{
    using JOX::JOXConfigManager;
    const std::string name = JOXConfigManager::getUnitName(JOXConfigManager::ownVendorId, hwType, false, false);
    const auto image = JOX::sim::simulatedFirmwareImage(name, version);
    std::string text;
    if (!JOX::formatFirmwareImage(JOXConfigManager::getMCUType(JOXConfigManager::ownVendorId, hwType), image, text)) {
        std::fprintf(stderr, "no firmware image for %s (hardware type %u)\n", name.c_str(), unsigned{hwType});
        return false;
    }
    const std::string path = folder + "/" + JOXConfigManager::getFirmwareFileStem(hwType) +
                             std::to_string(version.major) + "-" + std::to_string(version.minor) + "-" +
                             std::to_string(version.build) + ".hex";
    if (!JOX::writeFileAtomically(path, text)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    JOX::VersionInfo version = JOX::VersionKeeper::getSoftwareVersion();
    if (argc < 2 || argc > 3 || (argc == 3 && !parseVersion(argv[2], version))) {
        std::fprintf(stderr, "usage: vexo_sim_firmware FOLDER [MAJOR.MINOR.BUILD]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool written = true;
    for (const auto& [vendor, types] : JOX::JOXConfigManager::getSupportedHWTypes())
        for (const std::uint16_t hwType : types)
            written = writeFile(folder, hwType, version) && written;
    return written ? 0 : 1;
}
