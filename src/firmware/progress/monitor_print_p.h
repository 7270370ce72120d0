#pragma once
// Texts of the upgrade runs that go to the published monitor's view only
// (its `print`), alone or together with a program log line at INFO.

#include <string>

namespace JOX::detail {

/// The monitor's `print`, when one is published.
void monitorPrint(const std::string& text);
/// The monitor's `print` and an INFO line.
void printAndLog(const std::string& text);

} // namespace JOX::detail
