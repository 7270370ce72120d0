/*
 * Converts received id/value records into two parallel parameter lists, one per getter. For
 * unsigned records the lists differ in how they read the value's low byte; for signed records both
 * hold the full value. The pointers handed out belong to the reply and die with it.
 */
#include <unit/hw_config_reply.h>

#include <limits>

namespace JOX {
namespace {
// The getters report the count in 8 bits, so records past the 255th are dropped.
constexpr std::size_t maxRecords = std::numeric_limits<std::uint8_t>::max();
}

HWConfigReply::HWConfigReply(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& records)
{
    const std::size_t count = std::min(records.size(), maxRecords);
    first_.reserve(count);
    second_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Only the low byte counts: 0x01F0 becomes 240 in the first list and -16 in the second.
        const auto byte = static_cast<std::uint8_t>(records[i].second & 0xFF);
        first_.push_back({records[i].first, static_cast<std::int16_t>(byte), 250, 0});
        second_.push_back({records[i].first, static_cast<std::int16_t>(static_cast<std::int8_t>(byte)), 250, 0});
    }
}

HWConfigReply::HWConfigReply(const std::vector<std::pair<std::uint8_t, std::int16_t>>& records) : signed_(1)
{
    const std::size_t count = std::min(records.size(), maxRecords);
    first_.reserve(count);
    second_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        first_.push_back({records[i].first, records[i].second, 250, 1});
        second_.push_back({records[i].first, records[i].second, 250, 0});
    }
}

const HWConfigParam* HWConfigReply::getParams(std::uint8_t& count) const
{
    count = static_cast<std::uint8_t>(first_.size());
    // An empty list gives a null pointer along with count 0.
    return first_.empty() ? nullptr : first_.data();
}

const HWConfigParam* HWConfigReply::getSignedParams(std::uint8_t& count) const
{
    count = static_cast<std::uint8_t>(second_.size());
    return second_.empty() ? nullptr : second_.data();
}

} // namespace JOX
