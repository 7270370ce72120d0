/*
 * Builds a firmware image of 0xFF bytes that starts with a readable text of mark, unit name and
 * version and carries the encoded version stamp at a fixed offset.
 */
#include <sim_bootloader/simulated_firmware.h>

#include <sim_bootloader/application_stamp.h>

#include <algorithm>

namespace JOX::sim {

std::vector<std::uint8_t> simulatedFirmwareImage(const std::string& unitName, const VersionInfo& version,
                                                 std::size_t size)
{
    // Even a size of 0 gives an image long enough to hold the stamp.
    std::vector<std::uint8_t> image(std::max<std::size_t>(size, ApplicationStamp::Offset + ApplicationStamp::Size),
                                    0xFF);
    // The text stops short of the stamp, whatever the unit's name.
    const std::string text = simulatedFirmwareMark + unitName + " " + version.toString();
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), ApplicationStamp::Offset), image.begin());
    const auto stamp = ApplicationStamp::encode(version);
    std::copy(stamp.begin(), stamp.end(), image.begin() + ApplicationStamp::Offset);
    return image;
}

} // namespace JOX::sim
