#pragma once

#include <string>

namespace JOX {

/// First start on a machine where no installer prepared the data folder.
///
/// Creates the tree (config, logs, deploy/config, hw, queues, presets, tmp)
/// and installs the shipped default "config/joxconfig.xml" when the file is
/// missing. Existing files are never touched. Safe to call at every start.
/// Returns false (with `error` set) when the folder cannot be prepared.
[[nodiscard]] bool prepareDataFolder(const std::string& base, std::string& error);

/// Whether files can be written in `folder`: creates, writes, flushes and
/// removes a small probe file. False, with `error` giving the system's reason,
/// on a read-only or full file system or without permission.
[[nodiscard]] bool probeWritableFolder(const std::string& folder, std::string& error);

/// The default main configuration file shipped with the software.
const std::string& defaultMainConfiguration();

} // namespace JOX
