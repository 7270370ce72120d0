#pragma once
// How the values of a unit's extended configuration blocks read as text, for
// every window and report that shows them. Pure functions: any thread.

#include <cstdint>
#include <string>

namespace JOX {

/// The four bytes in decimal, in the order given, joined by ".".
std::string ipv4ToString(const std::uint8_t bytes[4]);

/// Whole hours, "h:", the remaining minutes, "m" ("2h:5m" for 125).
std::string minutesToHoursText(std::uint32_t minutes);

} // namespace JOX
