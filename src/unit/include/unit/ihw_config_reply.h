#pragma once

#include <cstdint>

namespace JOX {

/// One parameter of a hardware-configuration reply.
struct HWConfigParam {
    std::uint8_t id = 0;
    std::int16_t value = 0;
    /// 250 in every record built by this library.
    std::uint8_t channel = 250;
    /// 1 in the first array of a reply with 16-bit values, else 0.
    std::uint8_t wide = 0;
};

/// The hardware configuration of one channel of a unit, seen as two arrays
/// of the same parameters:
/// - 8-bit replies: the first array holds each value as an unsigned byte
///   (0..255), the second the same byte read as signed (-128..127);
/// - 16-bit replies: both hold the 16-bit value.
class IHWConfigReply {
public:
    virtual ~IHWConfigReply() = default;
    /// The first array (null when empty); `count` receives its length.
    virtual const HWConfigParam* getParams(std::uint8_t& count) const = 0;
    /// The second array (null when empty); `count` receives its length.
    virtual const HWConfigParam* getSignedParams(std::uint8_t& count) const = 0;
    /// 1 for 16-bit values, 0 for 8-bit values.
    virtual std::uint8_t isSigned() const = 0;
    /// The number of parameters; 0 for an empty reply.
    virtual std::uint8_t getCount() const = 0;
};

} // namespace JOX
