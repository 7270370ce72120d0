#pragma once

#include <cstdint>

namespace vexo::test {

/// A TCP port on 127.0.0.1 that was free a moment ago, and the port after it
/// too (a service's supervisor listens there), picked at random below the
/// ports the kernel gives connecting sockets where it can. Tests never use
/// the fixed default ports.
std::uint16_t freeTcpPort();

} // namespace vexo::test
