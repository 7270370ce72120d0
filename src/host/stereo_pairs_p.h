#pragma once
// What the manage window's device and link lists share about stereo pairs.

#include <cstdint>

namespace JOX::detail {

/// Whether two units of this hardware type may be linked as a stereo pair.
inline bool stereoLinkable(std::uint16_t hwType)
{
    return hwType == 3 || hwType == 14 || hwType == 15;
}

} // namespace JOX::detail
