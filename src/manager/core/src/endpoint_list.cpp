/*
 * Removes an address from the comma-separated endpoint list and saves the shortened list in the
 * user configuration. The list is edited as text first, and the configuration is written only when
 * that edit really removed something.
 */
#include <manager_core/endpoint_list.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/log.h>

#include <exception>

namespace JOX::JOXHelper {

bool removeFromEndpointList(std::string& list, const std::string& address)
{
    JOX_LOG(LogLevel::Trace, "removing " << address << ", from list: " << list);
    if (address.empty()) {
        JOX_LOG(LogLevel::Error, "ipToRem is empty, and can't be set...");
        return false;
    }
    try {
        bool removed = false;
        // The survivors are rebuilt into a separate text, so the caller's list stays as it was on
        // every false return. Every equal element goes: removing "a" from "a,b,a" leaves "b".
        std::string kept;
        for (const std::string& element : splitString(list, ',')) {
            if (element == address) {
                removed = true;
                continue;
            }
            if (!kept.empty())
                kept += ",";
            kept += element;
        }
        // A whole element must match: an address that is only the start of a
        // longer one ("10.0.0.1" in "10.0.0.12") is not on the list.
        if (!removed) {
            JOX_LOG(LogLevel::Info, "No such String on list...");
            return false;
        }
        JOX_LOG(LogLevel::Info, "Str found on list.");
        list = kept;
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        return false;
    }
}

bool updateNetworkEndpointConfig(const std::string& address)
{
    ConfigReader* config = ConfigReader::getInstance();
    std::string list = config->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User);
    // An address that is not listed also ends here with false, before anything is written.
    if (!removeFromEndpointList(list, address))
        return false;
    JOX_LOG(LogLevel::Info, "Updating NETWORK_ENDPOINT config: " << list);
    // Removing the only address stores an empty list.
    if (!config->setValue(ConfigKeys::NetworkEndpoint, list, ConfigSource::User)) {
        JOX_LOG(LogLevel::Error, "Can't store NETWORK_ENDPOINT config: " << list);
        return false;
    }
    return true;
}

} // namespace JOX::JOXHelper
