#pragma once

#include <cstdint>
#include <vector>

namespace JOX::sim {

/// How the bootloader model answers one DFU request.
struct BootloaderReply {
    enum class Outcome {
        Ack,      ///< carried out; IN requests return `data`
        Stall,    ///< refused
        NoAnswer, ///< never answered (the host times out)
    };
    Outcome outcome = Outcome::Ack;
    std::vector<std::uint8_t> data;
};

} // namespace JOX::sim
