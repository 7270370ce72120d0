#pragma once

#include <string>

/// Writes pictures of the manage window's bottom bar in both modes and of
/// each of its overlays open (available units, connect dialog, create page
/// in both looks and with a hint, link popup, save and close questions) at
/// 1200 x 800 into `folder` (ending in '/'). Needs an X screen that holds
/// 1200 x 800; on a smaller one it says so and writes none.
void writeManagePictures(const std::string& folder);
