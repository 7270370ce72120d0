#pragma once

#include <string>

namespace JOX {

/// "vexomanager" or "vexohost" when the running program is one of the
/// system's own host programs, else empty. Any thread.
std::string ownHostName();
/// The host name rule for a program path: its base name (after the last
/// '/' or '\'), lower-cased, a trailing ".exe" dropped from a name longer
/// than 4 characters; the name when it is one of the own hosts, else empty.
/// A path of 260 characters or more gives empty.
std::string ownHostNameOf(const std::string& programPath);
/// `text` + "_" + the own host's name inside an own host, else `text`
/// (the plug-in's log name, so that hosted instances log apart).
std::string appendOwnHostSuffix(const std::string& text);

} // namespace JOX
