#pragma once

#include <cstdint>

namespace vexo::test {

/// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0 and
/// released). Tests never use the fixed default ports.
std::uint16_t freeTcpPort();

} // namespace vexo::test
