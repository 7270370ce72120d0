#pragma once
// The iteration count of a repeated firmware upgrade, as the user typed it.

#include <cstdint>
#include <string>

namespace JOX {

struct IterationCount {
    std::uint32_t count = 1;
    /// Empty when the text gave a usable count; else the reason it did not
    /// ("invalid stoi argument", "stoi argument out of range" or
    /// "iteration count below 1"), and `count` is 1.
    std::string error;
};

/// Reads the text as std::stoi does (leading blanks and a sign allowed, the
/// rest after the digits ignored). A count below 1 is refused like a text
/// that is no number: a repeated run needs at least one iteration.
IterationCount parseIterationCount(const std::string& text);

} // namespace JOX
