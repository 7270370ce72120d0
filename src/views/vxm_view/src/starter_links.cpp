/*
 * Supplies the six getting-started links by laying the user's configured values over a built-in
 * table of keys and fallback addresses.
 */
#include <views_vxm_view/starter_links.h>

#include <core/file/config_reader.h>

namespace JOX::views {

const std::array<LinkSetting, 6>& gettingStartedLinkSettings()
{
    static const std::array<LinkSetting, 6> settings{{
        {"core/support-faq-url", "https://lorvenix.example/support/faq"},
        {"core/video-integrate-url", "https://lorvenix.example/videos/how-to-integrate"},
        {"core/video-firmware-upgrade-url", "https://lorvenix.example/videos/firmware-upgrade"},
        {"core/video-randel-mixing-url", "https://lorvenix.example/videos/advanced-mixing-vtrandel"},
        {"core/video-vt52-vocals-url", "https://lorvenix.example/videos/vocal-production-vt52"},
        {"core/video-luvern-voltrine-url", "https://lorvenix.example/videos/voltrine-vtluvern"},
    }};
    return settings;
}

std::array<std::string, 6> gettingStartedLinks()
{
    std::array<std::string, 6> links;
    const auto& settings = gettingStartedLinkSettings();
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // An empty value counts as not configured, so the fallback from the same row is used. Both
        // branches write index i, so the result keeps the table's order and an entry is never left
        // blank.
        std::string value = ConfigReader::getInstance()->getValue(settings[i].key, true, ConfigSource::User);
        links[i] = value.empty() ? settings[i].fallback : std::move(value);
    }
    return links;
}

} // namespace JOX::views
