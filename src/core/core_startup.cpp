#include <core/core_startup.h>

#include <core/data_folder.h>
#include <core/file/config_reader.h>
#include <core/file/deployment_config.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/version_keeper.h>

namespace JOX {

CoreStartupInfo startCoreServices(const std::string& channelName)
{
    CoreStartupInfo info;
    PathManager* paths = PathManager::getInstance();
    info.dataFolder = paths->getBasePath();
    info.channelName = channelName;
    info.versionText = VersionKeeper::getVersionText();
    prepareDataFolder(info.dataFolder, info.error);

    ConfigReader* config = ConfigReader::getInstance();
    info.mainConfigPath = config->getSourcePath(ConfigSource::Main);
    info.userConfigPath = config->getSourcePath(ConfigSource::User);
    info.logFolder = paths->getPath("logs/");

    LoggerJOX::getInstance()->open(channelName);
    JOX_LOG(LogLevel::Info, "Vexo " << info.versionText << " started, data folder " << info.dataFolder);
    if (!info.error.empty())
        JOX_LOG(LogLevel::Error, "Data folder could not be prepared: " << info.error);

    DeploymentConfig::getInstance()->loadIfNeeded();
    return info;
}

} // namespace JOX
