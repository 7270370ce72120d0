#pragma once

#include <unit/default_message.h>

#include <cstdint>

namespace JOX {

/// Tells a unit that it and another unit form (or no longer form) the two
/// halves of a stereo plug-in: type 81, address A the first element id,
/// address B 0xFFFC, a fresh sequence number, then {first id u32, second id
/// u32, linked u8}, 22 bytes in all, little-endian.
class StereoLinkNotifMsg : public DefaultMessage {
public:
    StereoLinkNotifMsg(std::uint32_t firstElementId, std::uint32_t secondElementId, bool linked);
    FramePtr serialize(std::uint32_t& size) override;

    std::uint32_t getFirstElementId() const { return first_; }
    std::uint32_t getSecondElementId() const { return second_; }
    bool isLinked() const { return linked_; }

    static constexpr std::uint32_t PayloadLength = 9;

private:
    std::uint32_t first_;
    std::uint32_t second_;
    bool linked_;
};

} // namespace JOX
