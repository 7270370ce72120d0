#pragma once
// Hardware-configuration writes whose answers are awaited: the unit answers
// each numbered write with whether it took it, so that an editor can tell
// the user of a write the unit refused instead of losing it.
//
// Threads: the caller's (it blocks up to the wait); the answers arrive on the
// runtime's thread and are handed over under each handler's mutex.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

class HWConfig;
class IUnitProxy;

/// What became of one write.
struct WriteOutcome {
    enum class Kind {
        Taken,       ///< the unit took it (or the proxy cannot wait for an answer)
        Refused,     ///< the unit answered that it did not take it
        Unconfirmed, ///< no answer in time
        Unreachable, ///< it could not be sent
    };
    Kind kind = Kind::Taken;
    std::uint16_t cause = 0; ///< the unit's reason of a refusal
};

/// Why `what` (a field's text, a setting, a frame) did not reach the unit:
/// "the unit refused 300 (cause 1)", "the unit did not confirm 300", "300 was
/// not sent: the unit cannot be reached"; empty for a write it took.
std::string notTakenReason(const WriteOutcome& outcome, const std::string& what);

/// Numbers every message and sends them all to the unit through `proxy`
/// before any answer is awaited (a unit that answers none costs one wait, not
/// one per message), then waits up to `wait` for the answers. One outcome per
/// message, in order. A proxy that takes no listener for a numbered answer
/// (a test double) has its sent messages counted as taken.
std::vector<WriteOutcome> sendAwaited(IUnitProxy& proxy, const std::vector<HWConfig*>& messages,
                                      std::chrono::milliseconds wait);

} // namespace JOX
