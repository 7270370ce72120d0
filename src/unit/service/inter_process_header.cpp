/*
 * Converts the message header and a few payloads between raw bytes and numbers. Fields are written
 * and read one by one at set offsets, so struct padding does not matter, and the payload decoders
 * touch their outputs only after the length test has passed.
 */
#include <unit/inter_process_header.h>
#include <unit/inter_process_payload.h>

#include "../message/le_bytes_p.h"

namespace JOX {

namespace {
const std::uint8_t* bytesOf(const char* p)
{
    return reinterpret_cast<const std::uint8_t*>(p);
}
} // namespace

// Writes five 4-byte fields, so out must have room for 20 bytes; decode mirrors these offsets.
void InterProcessHeader::encode(char* out) const
{
    auto* p = reinterpret_cast<std::uint8_t*>(out);
    detail::writeU32(p, lead);
    detail::writeU32(p + 4, length);
    detail::writeU32(p + 8, type);
    detail::writeU32(p + 12, tailA);
    detail::writeU32(p + 16, tailB);
}

InterProcessHeader InterProcessHeader::decode(const char* bytes)
{
    const std::uint8_t* p = bytesOf(bytes);
    InterProcessHeader header;
    header.lead = detail::readU32(p);
    header.length = detail::readU32(p + 4);
    header.type = detail::readU32(p + 8);
    header.tailA = detail::readU32(p + 12);
    header.tailB = detail::readU32(p + 16);
    return header;
}

// Expects a count followed by exactly that many 4-byte ids: 2 ids need 12 bytes.
bool InterProcessPayload::decodeUdpInfo(const char* payload, std::uint32_t length, std::vector<std::uint32_t>& ids)
{
    if (payload == nullptr || length < 4)
        return false;
    // In 32 bits a count of 0x40000001 would come out as 4 + 4 = 8 and match a length of 8.
    const std::uint32_t count = detail::readU32(bytesOf(payload));
    // 64-bit so that a huge count cannot wrap around to a matching length.
    if (4ull * count + 4ull != length)
        return false;
    std::vector<std::uint32_t> decoded;
    decoded.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        decoded.push_back(detail::readU32(bytesOf(payload) + 4 + 4 * i));
    ids = std::move(decoded);
    return true;
}

bool InterProcessPayload::decodeStatus(const char* payload, std::uint32_t length, bool& set)
{
    if (payload == nullptr || length < 4)
        return false;
    // Only the first byte decides; the other three must be present but are not looked at.
    set = payload[0] != 0;
    return true;
}

bool InterProcessPayload::decodeAlarm(const char* payload, std::uint32_t length, std::uint32_t& key,
                                      std::uint32_t& state)
{
    if (payload == nullptr || length < 8)
        return false;
    key = detail::readU32(bytesOf(payload));
    state = detail::readU32(bytesOf(payload) + 4);
    return true;
}

} // namespace JOX
