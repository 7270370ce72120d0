#pragma once

#include <string>

namespace JOX {

/// What start-up found, for the program to report.
struct CoreStartupInfo {
    std::string dataFolder;
    std::string mainConfigPath;
    std::string userConfigPath;
    std::string logFolder;
    std::string channelName;
    std::string versionText;
    std::string error; ///< non-empty when the data folder could not be prepared
};

/// Starts the core services as every program does at start-up: prepares the
/// data folder, loads and seeds the configuration, opens the default logger
/// with the program's channel name and reads the deployment description.
CoreStartupInfo startCoreServices(const std::string& channelName);

} // namespace JOX
