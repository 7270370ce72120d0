#pragma once

#include <cstdint>

namespace JOX {

/// One channel of a linked change as the linker and the product's
/// linked-value calculator exchange it. `value` is a unit value.
struct LinkTarget {
    std::uint8_t channel = 0;
    std::uint16_t value = 0;
    std::uint8_t applied = 0; ///< set by the calculator; carried, never read
};

} // namespace JOX
