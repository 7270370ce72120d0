#pragma once
// Texts for the user: the published monitor's log writes them to the
// program log itself; without a monitor they go to the program log at INFO.

#include <string>

namespace JOX::detail {

void monitorLog(const std::string& text);

} // namespace JOX::detail
