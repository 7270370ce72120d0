// Starts the core services exactly as the manager program does at start-up
// (configuration seeded, default logger opened as "jox_sa", deployment
// description read) and reports where the data folder, configuration and log
// files are, and the version.
#include <core/core_startup.h>
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: %s\nStarts the core services and reports the data folder, the configuration\n"
                        "and log files and the version. VEXO_DATA_DIR selects another data folder.\n",
                        argv[0]);
            return 0;
        }
    }

    const JOX::CoreStartupInfo info = JOX::startCoreServices("jox_sa");
    std::printf("Vexo %s\n", info.versionText.c_str());
    std::printf("Data folder:        %s\n", info.dataFolder.c_str());
    std::printf("Main configuration: %s\n", info.mainConfigPath.c_str());
    std::printf("User configuration: %s\n", info.userConfigPath.c_str());
    std::printf("Log files:          %s%s_<N>.log\n", info.logFolder.c_str(), info.channelName.c_str());
    const int level = JOX::ConfigReader::getInstance()->getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User);
    std::printf("Log level:          %d\n", level);
    if (!info.error.empty()) {
        std::fprintf(stderr, "error: %s\n", info.error.c_str());
        return 1;
    }
    return 0;
}
