/*
 * Starts the core services in a fixed order and returns what it learned about folders, version and
 * configuration files. The folders are prepared and probed first, then the log is opened, and the
 * deployment configuration is loaded last. Problems met before the log is open go to stderr or
 * into the returned info. None of them ends the start here, so the caller has to look at `error`
 * and `logError`.
 */
#include <core/core_startup.h>

#include <core/data_folder.h>
#include <core/file/config_reader.h>
#include <core/file/deployment_config.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/version_keeper.h>

#include <cstdio>

namespace JOX {

CoreStartupInfo startCoreServices(const std::string& channelName)
{
    CoreStartupInfo info;
    PathManager* paths = PathManager::getInstance();
    info.dataFolder = paths->getBasePath();
    info.channelName = channelName;
    info.versionText = VersionKeeper::getVersionText();
    info.logFolder = paths->getPath("logs/");
    // A folder that cannot be prepared is reported by the caller with the
    // error (left in `info.error`). Whether it was prepared or not, a logs
    // folder that takes no files leaves the log silent: said here, once.
    if (!prepareDataFolder(info.dataFolder, info.error) && info.error.empty())
        info.error = "cannot prepare " + info.dataFolder;
    if (!probeWritableFolder(info.logFolder, info.logError))
        std::fprintf(stderr, "warning: cannot write in %s (%s): nothing will be logged\n", info.logFolder.c_str(),
                     info.logError.c_str());

    // Comes after prepareDataFolder(), which writes the main configuration when it is missing.
    ConfigReader* config = ConfigReader::getInstance();
    info.mainConfigPath = config->getSourcePath(ConfigSource::Main);
    info.userConfigPath = config->getSourcePath(ConfigSource::User);

    if (paths->isPrivateTemporary())
        std::fprintf(stderr,
                     "warning: no home folder was found: this run keeps its settings and logs in %s, a folder "
                     "of its own that later runs do not use\n",
                     info.dataFolder.c_str());

    // Must follow the folder preparation, as the logs folder may not exist before it.
    LoggerJOX::getInstance()->open(channelName);
    JOX_LOG(LogLevel::Info, "Vexo " << info.versionText << " started, data folder " << info.dataFolder);
    if (paths->isPrivateTemporary())
        JOX_LOG(LogLevel::Warning, "No home folder was found: the data folder is a private temporary folder of "
                                   "this run");
    if (!info.error.empty())
        JOX_LOG(LogLevel::Error, "Data folder could not be prepared: " << info.error);
    // Waits until the log is open, so that the reports can be recorded.
    config->reportFileProblems();

    DeploymentConfig::getInstance()->loadIfNeeded();
    return info;
}

} // namespace JOX
