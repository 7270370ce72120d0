#pragma once

#include <cstdint>

namespace JOX::sim {

/// A scripted answer of a simulated unit to the read requests of the network
/// minor upgrade. It strikes the read requests whose chunk covers image byte
/// `byteIndex`, after letting `after` of them pass, `remaining` times.
struct MinorReadFault {
    enum class Kind {
        WrongByte, ///< the byte at `byteIndex` reads as `value`
        NotValid,  ///< the answer's valid flag is 0
        Short,     ///< the answer holds `value` bytes fewer than asked for (none at least)
        Long,      ///< the answer holds `value` bytes (0xA5) more than asked for
        NoBlock,   ///< the answer's count does not match its bytes
        NoReply,   ///< the request is not answered
    };

    Kind kind = Kind::WrongByte;
    std::uint32_t byteIndex = 0;
    std::uint8_t value = 0;
    std::uint32_t after = 0;
    /// Requests it still strikes; -1: every one.
    std::int32_t remaining = 1;
};

} // namespace JOX::sim
