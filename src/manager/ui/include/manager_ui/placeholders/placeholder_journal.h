#pragma once
// Stand-ins for windows and services that later parts of the system build:
// each records what the shell asked of it here, so that the shell's tests
// and the gallery can see the calls, and shows a short text in its window.

#include <string>
#include <vector>

namespace JOX::Placeholders {

/// Records one call ("Class::operation args"). Any thread.
void record(const std::string& call);
/// Every call recorded so far, oldest first. Any thread.
std::vector<std::string> calls();
/// True when a recorded call starts with `prefix`.
bool called(const std::string& prefix);
/// Forgets the recorded calls.
void clear();

} // namespace JOX::Placeholders
