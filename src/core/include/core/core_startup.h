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
    /// Non-empty when no log file can be written in `logFolder` (read-only or
    /// full file system); already said on standard error.
    std::string logError;
};

/// Starts the core services as every program does at start-up: prepares the
/// data folder, loads and seeds the configuration, opens the default logger
/// with the program's channel name, logs what is wrong with the configuration
/// files and reads the deployment description. When the log folder cannot be
/// written (also when the data folder cannot be prepared), says so once on
/// standard error: the log stays silent, and nothing is logged elsewhere.
CoreStartupInfo startCoreServices(const std::string& channelName);

} // namespace JOX
