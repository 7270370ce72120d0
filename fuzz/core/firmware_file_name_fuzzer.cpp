// Names of firmware files in hw/, from anywhere: the name parser, and the
// search for a unit's newest file with such a name in the folder. A found
// file must exist in hw/; nothing may crash.
#include <fuzz_support/fuzz_file.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// The data folder of this process: a scratch folder with an hw/ folder.
const std::string& firmwareFolder()
{
    static const std::string folder = [] {
        ::setenv("VEXO_DATA_DIR", vexo::fuzz::scratchFolder().c_str(), 1);
        const std::string hw = JOX::PathManager::getInstance()->getPath("hw/");
        std::filesystem::create_directories(hw);
        return hw;
    }();
    return folder;
}

/// The input as the name of a file that can exist in one folder.
std::string asFileName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name.size() > 200)
        name.resize(200);
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name.assign(1, '_');
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = firmwareFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    JOX::VersionInfo version;
    (void)JOX::JOXConfigManager::parseFirmwareFileName(text, version);

    // As a file next to the unit's own stem, so the search reads its version.
    const std::string stem = JOX::JOXConfigManager::getFirmwareFileStem(3);
    std::string withStem = stem;
    withStem.append(text);
    const std::string names[] = {asFileName(withStem), asFileName(text)};
    for (const std::string& name : names)
        std::ofstream(folder + name) << "x";
    for (const char* extension : {"hex", "mcs"}) {
        std::string path;
        if (JOX::JOXConfigManager::findLatestFirmwareFile(stem, extension, path) &&
            (path.compare(0, folder.size(), folder) != 0 || path.find('/', folder.size()) != std::string::npos ||
             !JOX::fileExists(path)))
            std::abort();
    }
    std::string path;
    if (JOX::JOXConfigManager::getLatestFirmwarePath(1, 3, path) && !JOX::fileExists(path))
        std::abort();
    for (const std::string& name : names)
        std::filesystem::remove(folder + name);
    return 0;
}
