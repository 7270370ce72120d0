#pragma once

#include <unit/default_message.h>
#include <unit/message_type.h>

#include <cstdint>

namespace JOX {

/// Tells a unit that the pairing of a virtual channel ends: the object's type
/// is 44, but its 14-byte frame starts with the bytes 2 and 8 in place of
/// version and type, then length 1, address A (the unit), address B 0xFFFC,
/// sequence 0 and the vid.
class PairEndNotifMsg : public DefaultMessage {
public:
    PairEndNotifMsg(std::uint32_t unitId, std::uint8_t vid);
    FramePtr serialize(std::uint32_t& size) override;
    std::uint8_t getVirtualId() const { return vid_; }

private:
    std::uint8_t vid_;
};

} // namespace JOX
