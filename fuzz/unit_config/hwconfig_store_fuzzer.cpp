// A stored config/hwconfig.xml of arbitrary content: reading the stored unit
// configurations back must never crash, and every record read must compare
// equal to itself (the comparison a check makes against a unit's answer).
#include <fuzz_support/fuzz_file.h>

#include <unit_config/hw_config_writer.h>

#include <core/file/path_manager.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// config/hwconfig.xml below this process's scratch data folder.
const std::string& storePath()
{
    static const std::string path = [] {
        ::setenv("VEXO_DATA_DIR", vexo::fuzz::scratchFolder().c_str(), 1);
        const std::string file = JOX::PathManager::getInstance()->getPath("config/hwconfig.xml");
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(storePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // No connection manager: only the stored side is read.
    JOX::HWConfigWriter writer(nullptr, [](const std::string&) {}, 1);
    const auto stored = writer.loadStoredConfigs();
    for (const auto& [key, record] : stored) {
        if (!record || !JOX::HWConfigWriter::sameConfig(*record, *record))
            std::abort();
        for (const auto& replies : {record->low, record->high})
            for (const auto& reply : replies) {
                std::uint8_t count = 0;
                const JOX::HWConfigParam* params = reply->getParams(count);
                if (count != reply->getCount() || (count > 0 && params == nullptr))
                    std::abort();
            }
    }
    return 0;
}
