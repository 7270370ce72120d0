#pragma once

#include <cstdint>
#include <vector>

namespace JOX {

/// A unit's answer to a tunnelled IN request: one part of the data.
struct DFUTunnelReply {
    /// 1 when the unit carried the request out.
    std::uint8_t status = 0;
    std::vector<std::uint8_t> data;
    /// Index of this part, from 0, and the number of parts of the answer.
    std::uint8_t partIndex = 0;
    std::uint8_t partCount = 0;
};

} // namespace JOX
