/*
 * Compares an integer from the user-level configuration with 1, so 2 or 0 counts as off, and an
 * exception from the read ends as false, not at the caller.
 */
#include "link_settings_p.h"

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>

#include <exception>

namespace JOX::link {

bool memorySyncEnabled()
{
    try {
        return ConfigReader::getInstance()->getInt(ConfigKeys::CoreMemorySync, false, ConfigSource::User) == 1;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN Exception!");
    }
    return false;
}

} // namespace JOX::link
