#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace JOX {

/// VexoControl's command-line tool: for each argument in order, its request
/// line on `out` ("STOP requested", ...; "Parameter unknown: " + argument
/// for anything else) and, for a known one, its command to the supervisor
/// (8 stop, 9 start, 10 restart, 11 terminate) on a connection of its own,
/// followed by a pause until `pause` after the send (`sleep` waits). An
/// unreachable supervisor gets nothing and costs no pause. Arguments are
/// matched exactly.
void runControlCommands(const std::vector<std::string>& arguments, std::ostream& out,
                        std::chrono::milliseconds pause = std::chrono::seconds(1),
                        const std::function<void(std::chrono::steady_clock::time_point)>& sleepUntil = {});

} // namespace JOX
