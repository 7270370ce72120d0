#pragma once

namespace JOX::LogLevel {
// A smaller number is more severe.
inline constexpr int Error = 1;
inline constexpr int Warning = 2;
inline constexpr int Info = 3; ///< the default configured level
inline constexpr int Debug = 4;
inline constexpr int Trace = 5;
} // namespace JOX::LogLevel
