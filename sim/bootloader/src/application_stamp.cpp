/*
 * Packs a firmware version into a tagged ten-byte record and reads it back, treating bytes without
 * the tag as no version.
 */
#include <sim_bootloader/application_stamp.h>

#include <algorithm>

namespace JOX::sim {

std::array<std::uint8_t, ApplicationStamp::Size> ApplicationStamp::encode(const VersionInfo& version)
{
    std::array<std::uint8_t, Size> bytes{};
    std::copy(Tag.begin(), Tag.end(), bytes.begin());
    const std::uint16_t fields[] = {version.major, version.minor, version.build};
    for (std::size_t i = 0; i < 3; ++i) {
        bytes[Tag.size() + 2 * i] = static_cast<std::uint8_t>(fields[i]);
        bytes[Tag.size() + 2 * i + 1] = static_cast<std::uint8_t>(fields[i] >> 8);
    }
    return bytes;
}

std::optional<VersionInfo> ApplicationStamp::decode(std::span<const std::uint8_t> bytes)
{
    // The length test comes first, so a short span is never read past its end.
    if (bytes.size() < Size || !std::equal(Tag.begin(), Tag.end(), bytes.begin()))
        return std::nullopt;
    // Low byte first: 2C 01 gives 0x012C, which is 300.
    auto field = [&](std::size_t i) {
        return static_cast<std::uint16_t>(bytes[Tag.size() + 2 * i] | (bytes[Tag.size() + 2 * i + 1] << 8));
    };
    return VersionInfo{field(0), field(1), field(2)};
}

} // namespace JOX::sim
