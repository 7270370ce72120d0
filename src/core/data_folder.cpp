#include <core/data_folder.h>

#include <core/file/file_helpers.h>

#include <filesystem>

namespace JOX {

// Generated at build time from assets/config/joxconfig.xml.
extern const char* const shippedMainConfiguration;

const std::string& defaultMainConfiguration()
{
    static const std::string text = shippedMainConfiguration;
    return text;
}

bool prepareDataFolder(const std::string& base, std::string& error)
{
    namespace fs = std::filesystem;
    static const char* const folders[] = {"config", "logs", "deploy/config", "hw", "queues", "presets", "tmp"};
    std::error_code ec;
    for (const char* folder : folders) {
        fs::create_directories(fs::path(base) / folder, ec);
        if (ec) {
            error = "cannot create " + (fs::path(base) / folder).string() + ": " + ec.message();
            return false;
        }
    }
    const fs::path mainConfig = fs::path(base) / "config" / "joxconfig.xml";
    if (!fs::exists(mainConfig, ec) && !writeFileAtomically(mainConfig.string(), defaultMainConfiguration())) {
        error = "cannot write " + mainConfig.string();
        return false;
    }
    return true;
}

} // namespace JOX
