#pragma once
// The static endpoint list of the configuration ("network/endpoint"): unit
// addresses separated by "," without blanks, which the runtime tries besides
// its automatic discovery. A unit switched to DHCP leaves it.

#include <string>

namespace JOX::JOXHelper {

/// Removes every element of the comma-separated `list` that equals
/// `address`, keeping the others in order (an empty element at the very
/// start leaves no trace). True only when an element was removed; an
/// address found only inside a longer element ("10.0.0.1" in "10.0.0.12")
/// removes nothing and answers false. An empty address is an error (false).
/// Logs as it goes; never throws. Any thread.
[[nodiscard]] bool removeFromEndpointList(std::string& list, const std::string& address);

/// Removes `address` from "network/endpoint" of the user configuration
/// (read with the main file and the default under it) and stores the new
/// list there. True only when an element was removed and the list stored.
/// Any thread (the configuration reader serialises its files).
[[nodiscard]] bool updateNetworkEndpointConfig(const std::string& address);

} // namespace JOX::JOXHelper
