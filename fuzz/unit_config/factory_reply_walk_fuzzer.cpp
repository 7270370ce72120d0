// A unit's hardware-configuration reply of arbitrary content spread over the
// fields of an editor: entries in any order, parameters at or above P, a pair
// whose partner is missing or comes first. Every value shown must belong to a
// field of the editor, and a pair's low half must hold a value that its two
// bytes can carry.
#include <unit_config/factory_fields.h>

#include <unit/hw_config_reply.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: P and width; byte 1: the pair's low parameter; then entries.
    const bool wide = (data[0] & 0x80) != 0;
    const auto params = static_cast<std::uint8_t>(2 + data[0] % 127);
    JOX::FactoryShape shape = JOX::FactoryShape::make(1, params, wide, false);
    const std::uint8_t low = data[1] % params;
    if (low + 1 < params) {
        shape.pairGroups[low] = shape.pairGroups[low + 1] = 7;
        shape.unsignedParams[low] = shape.unsignedParams[low + 1] = true;
    }
    std::vector<std::pair<std::uint8_t, std::int16_t>> wideEntries;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> narrowEntries;
    for (std::size_t i = 2; i + 2 < size; i += 3) {
        const auto value = static_cast<std::uint16_t>(data[i + 1] | (data[i + 2] << 8));
        wideEntries.emplace_back(data[i], static_cast<std::int16_t>(value));
        narrowEntries.emplace_back(data[i], value);
    }
    const JOX::HWConfigReply reply = wide ? JOX::HWConfigReply(wideEntries) : JOX::HWConfigReply(narrowEntries);
    const auto shown = JOX::walkReply(reply, shape, [](std::uint8_t p) { return p % 5 != 4; });
    for (const JOX::FieldValue& v : shown) {
        if (v.param >= params || v.param % 5 == 4)
            std::abort();
        if (!wide && shape.startsPair(v.param) && !shape.valueRange(v.param).contains(v.value))
            std::abort();
    }
    return 0;
}
