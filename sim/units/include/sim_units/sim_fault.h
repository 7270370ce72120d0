#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace JOX::sim {

/// A fault a simulated unit plays when it receives a request.
struct SimFault {
    enum class Kind {
        NoReply,           ///< the request is taken but never answered
        LateReply,         ///< answered after `delayMs`
        Refuse,            ///< answered with a refusal (generic reply, value 0)
        Disconnect,        ///< the unit goes away (back after `delayMs` when > 0)
        StuckInBootloader, ///< stays in its bootloader when asked to leave it
    };

    Kind kind = Kind::NoReply;
    /// Request type (inner type of a wrapped frame) it applies to; 0: any.
    std::uint8_t messageType = 0;
    std::uint32_t delayMs = 0;
    /// Requests it still affects; -1: every one.
    std::int32_t remaining = -1;
    /// Requests of its type it lets pass before it plays, so that a fault
    /// can strike in the middle of a long exchange.
    std::uint32_t after = 0;
    /// Refuse: the reason the refusal carries (10: the unit's software does
    /// not support the request); 0 gives the plain refusal (reason 1).
    std::uint16_t cause = 0;

    /// "no-reply", "late-reply", "refuse", "disconnect", "stuck-in-bootloader".
    static std::optional<Kind> kindFromText(const std::string& text);
    static const char* kindText(Kind kind);
};

} // namespace JOX::sim
