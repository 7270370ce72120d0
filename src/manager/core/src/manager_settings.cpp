/*
 * Reads settings from the user configuration with built-in defaults behind them, and derives the
 * path of the host program from the same lookup.
 */
#include <manager_core/manager_settings.h>

#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>

#include <filesystem>

namespace JOX::ManagerSettings {

std::string defaultValue(const std::string& key)
{
    if (key == SupportFaqUrl)
        return "https://lorvenix.example/support/faq";
    if (key == SupportContact)
        return "support@lorvenix.example";
    return "";
}

std::string value(const std::string& key)
{
    // An empty configured text counts as not set and gives way to the default.
    const std::string configured = ConfigReader::getInstance()->getValue(key, true, ConfigSource::User);
    return configured.empty() ? defaultValue(key) : configured;
}

std::string hostProgramPath()
{
    const std::string configured = value(HostProgram);
    if (!configured.empty())
        return configured;
    const std::string self = getModuleFilePath();
    if (self.empty())
        return "VexoHost";
    // With "/opt/a/manager" as own path this gives "/opt/a/VexoHost", whatever the current
    // directory is.
    return (std::filesystem::path(self).parent_path() / "VexoHost").string();
}

} // namespace JOX::ManagerSettings
