#pragma once

#include <cstdint>
#include <vector>

namespace JOX {

/// Checked decoders of the payloads in <unit/inter_process_message_type.h>.
/// Each returns false, leaving its outputs untouched, when the payload does
/// not have the announced shape. Stateless; any thread.
class InterProcessPayload {
public:
    /// UDP_INFO_MSG: the list of discovered IDs; the length must be exactly
    /// 4 x count + 4.
    [[nodiscard]] static bool decodeUdpInfo(const char* payload, std::uint32_t length, std::vector<std::uint32_t>& ids);
    /// Status answer: at least 4 bytes; `set` is the first byte being non-zero.
    [[nodiscard]] static bool decodeStatus(const char* payload, std::uint32_t length, bool& set);
    /// Alarm: at least 8 bytes {key, state}.
    [[nodiscard]] static bool decodeAlarm(const char* payload, std::uint32_t length, std::uint32_t& key, std::uint32_t& state);
};

} // namespace JOX
