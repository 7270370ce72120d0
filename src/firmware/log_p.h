#pragma once
// Log conventions of the firmware library.

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

namespace JOX::detail {

/// Intel HEX dumps and per-pass summaries: one level above TRACE, written
/// only when the configured level is 6 or more.
inline constexpr int LogLevelDump = 6;

} // namespace JOX::detail
