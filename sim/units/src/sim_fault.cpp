/*
 * Converts fault kinds to and from the words that scenario texts use for them, matching the
 * spelling exactly and answering an unknown word with no value so the caller can report it.
 */
#include <sim_units/sim_fault.h>

namespace JOX::sim {

std::optional<SimFault::Kind> SimFault::kindFromText(const std::string& text)
{
    if (text == "no-reply")
        return Kind::NoReply;
    if (text == "late-reply")
        return Kind::LateReply;
    if (text == "refuse")
        return Kind::Refuse;
    if (text == "disconnect")
        return Kind::Disconnect;
    if (text == "stuck-in-bootloader")
        return Kind::StuckInBootloader;
    if (text == "notify")
        return Kind::Notify;
    return std::nullopt;
}

const char* SimFault::kindText(Kind kind)
{
    switch (kind) {
    case Kind::NoReply: return "no-reply";
    case Kind::LateReply: return "late-reply";
    case Kind::Refuse: return "refuse";
    case Kind::Disconnect: return "disconnect";
    case Kind::StuckInBootloader: return "stuck-in-bootloader";
    case Kind::Notify: return "notify";
    }
    // Reached only by a value outside the enumeration, as from a cast.
    return "?";
}

} // namespace JOX::sim
