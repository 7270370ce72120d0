/*
 * Formats raw configuration values as readable text.
 */
#include <unit/config_ext_texts.h>

namespace JOX {

std::string ipv4ToString(const std::uint8_t bytes[4])
{
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

std::string minutesToHoursText(std::uint32_t minutes)
{
    // Minutes are not zero-padded and hours do not roll into days: 1505 gives "25h:5m".
    return std::to_string(minutes / 60) + "h:" + std::to_string(minutes % 60) + "m";
}

} // namespace JOX
