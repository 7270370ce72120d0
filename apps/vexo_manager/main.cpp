// Starts the core services exactly as the manager program does at start-up
// (configuration seeded, default logger opened as "jox_sa", deployment
// description read), reports where the data folder, configuration and log
// files are, and the version, then connects to the units through the runtime
// (client "sa") and lists the units it finds.
#include <core/core_startup.h>
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>

#include <cstdio>
#include <cstring>

namespace {

const char* connectionTypeName(int type)
{
    switch (type) {
    case JOX::ConnectionType::Direct: return "direct";
    case JOX::ConnectionType::Service: return "service";
    default: return "none";
    }
}

// Lists the connected units, each chassis followed by its modules.
void listUnits()
{
    JOX::IConnectionManager* manager = JOX::VexoContext::getConnectionManager();
    if (manager == nullptr)
        return;
    if (!manager->setup(0, 0, "sa", 0)) {
        std::fprintf(stderr, "error: the unit runtime refused the set-up\n");
        return;
    }
    if (!manager->start())
        std::fprintf(stderr, "warning: no units are reachable; the log file says why\n");
    std::shared_ptr<JOX::ConnectionEntry[]> units;
    std::uint16_t count = 0;
    manager->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    std::printf("Connection:         %s\n", connectionTypeName(manager->getConnectionType()));
    std::printf("Units:              %u\n", static_cast<unsigned>(count));
    for (std::uint16_t i = 0; i < count; ++i) {
        const JOX::ConnectionEntry& unit = units[i];
        const bool module = !unit.isTopLevel();
        std::printf("  %s%-16s %s\n", module ? "  " : "",
                    JOX::JOXConfigManager::getUnitName(unit.getVendorId(), unit.getHWType(), false, true).c_str(),
                    unit.toString().c_str());
    }
    manager->release();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: %s\nStarts the core services and reports the data folder, the configuration\n"
                        "and log files and the version, then lists the units found through the runtime\n"
                        "(the local service when it runs, else units simulated in this process).\n"
                        "VEXO_DATA_DIR selects another data folder.\n",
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
    listUnits();
    return 0;
}
