#pragma once

#include <cstdint>

namespace vexo::bench {

/// A TCP port on 127.0.0.1 that was free a moment ago (for a service a
/// benchmark starts); 0 when none could be had.
std::uint16_t freeTcpPort();

} // namespace vexo::bench
