#pragma once

#include <string>

namespace JOX {

/// First start on a machine where no installer prepared the data folder.
///
/// Creates the tree (config, logs, deploy/config, hw, queues, presets, tmp)
/// and installs the shipped default "config/joxconfig.xml" when the file is
/// missing. Existing files are never touched. Safe to call at every start.
/// Returns false (with `error` set) when the folder cannot be prepared.
bool prepareDataFolder(const std::string& base, std::string& error);

/// The default main configuration file shipped with the software.
const std::string& defaultMainConfiguration();

} // namespace JOX
