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

/// What the linker asks a product's linked-value calculator: the unit values
/// of every target of one linked change.
struct LinkedValuesRequest {
    /// The parameter's local number.
    std::uint8_t local = 0;
    /// `count` targets, the edited channel first: their current unit values
    /// in, the values to set out.
    LinkTarget* targets = nullptr;
    std::uint8_t count = 0;
    /// The unit value requested for the edited channel.
    std::uint16_t value = 0;
    /// The pair's link mode, the group's link kind, or for quads 1 toward the
    /// edited channel's pair partner and 2 toward the others.
    std::uint32_t mode = 0;
    /// The parameter's unit range.
    std::uint16_t remoteMin = 0;
    std::uint16_t remoteMax = 0;
    /// The targets are a group (rather than a pair or a quad).
    bool group = false;
};

} // namespace JOX
