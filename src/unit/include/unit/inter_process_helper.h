#pragma once

#include <cstdint>
#include <string>

/// Ports of the local service and its supervisor. Nothing is cached: every
/// call reads the configuration and the port file anew. Failures fall back to
/// the defaults and are logged; nothing is thrown. Any thread.
namespace JOX::InterProcessHelper {

inline constexpr std::uint32_t DefaultServicePort = 50166;
inline constexpr std::uint32_t DefaultSupervisorPort = 50167;

/// The supervisor's port file: the data folder + "queues/vexo_supervisor_file.dat".
std::string getSupervisorFilePath();

/// Reads the port from the first line of `path` (a decimal number, leading
/// blanks and a sign allowed, reading stops at the first non-digit). True
/// with `port` set when it holds a number from 1 to 65535.
[[nodiscard]] bool readPortFromFile(std::string path, int& port);

/// "network/service-port" (user file, then main file); below 1 or unreadable: 50166.
std::uint32_t getServicePort();

/// The service port + 1; 50167 when the service port is below 1 or unreadable.
std::uint32_t getConfiguredSupervisorPort();

/// The port file's port when it can be read, else the configured one.
std::uint32_t getSupervisorPort();

} // namespace JOX::InterProcessHelper
