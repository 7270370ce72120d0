/*
 * Works out the port numbers of the service and the supervisor. The service port comes from the
 * configuration or a default; the supervisor port comes from a file if that holds a usable number,
 * and otherwise from the configuration. A failure to read the setting or the file's content leads
 * to the next fallback instead of an exception.
 */
#include <unit/inter_process_helper.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <fstream>

namespace JOX::InterProcessHelper {

namespace {
constexpr const char* portFileName = "vexo_supervisor_file.dat";
constexpr int highestPort = 65535;

// The configured service port, or 0 when it is below 1 or cannot be read.
int configuredServicePort()
{
    try {
        const int port = ConfigReader::getInstance()->getInt(ConfigKeys::NetworkServicePort, true, ConfigSource::User);
        // 0 serves as the mark for "not configured", so callers need only one test to choose their
        // default.
        return port < 1 ? 0 : port;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception caught during service port generation: " << e.what());
        return 0;
    }
}
} // namespace

std::string getSupervisorFilePath()
{
    return PathManager::getInstance()->getPath("queues/") + portFileName;
}

// Returns false and leaves port untouched when the file gives no usable number.
bool readPortFromFile(std::string path, int& port)
{
    try {
        if (!fileExists(path)) {
            JOX_LOG(LogLevel::Warning, "File with port doesn't exist...");
            return false;
        }
        std::ifstream in(path);
        if (!in.is_open()) {
            JOX_LOG(LogLevel::Warning, "Can't open file: " << path);
            return false;
        }
        std::string line;
        if (!std::getline(in, line))
            return false;
        // std::stoi skips leading blanks and stops at the first non-digit, so "4711 x" gives 4711;
        // text without a number throws and ends in the catch below.
        const int value = std::stoi(line);
        if (value == 0) {
            JOX_LOG(LogLevel::Warning, "Port from file received is 0!");
            return false;
        }
        // A number no TCP port can have would only make every connect fail.
        if (value < 0 || value > highestPort) {
            JOX_LOG(LogLevel::Warning, "Port from file is out of range: " << value);
            return false;
        }
        port = value;
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return false;
    }
}

std::uint32_t getServicePort()
{
    const int port = configuredServicePort();
    return port == 0 ? DefaultServicePort : static_cast<std::uint32_t>(port);
}

// The supervisor sits one above a configured service port, so 5000 gives 5001. Without a
// configured port it has a default constant of its own.
std::uint32_t getConfiguredSupervisorPort()
{
    const int port = configuredServicePort();
    return port == 0 ? DefaultSupervisorPort : static_cast<std::uint32_t>(port) + 1;
}

std::uint32_t getSupervisorPort()
{
    const std::uint32_t configured = getConfiguredSupervisorPort();
    int port = 0;
    if (!readPortFromFile(getSupervisorFilePath(), port))
        return configured;
    // The file wins over the configuration; a difference is logged but does not change the result.
    if (static_cast<std::uint32_t>(port) != configured)
        JOX_LOG(LogLevel::Debug, "For some reason, SUPERVISOR is using different port than configured, used: "
                                     << port << ", configured: " << configured);
    return static_cast<std::uint32_t>(port);
}

} // namespace JOX::InterProcessHelper
