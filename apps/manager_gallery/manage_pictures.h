#pragma once

#include <string>

/// Writes pictures of the device-management window into `folder` (ending in
/// '/'): at 1600 x 900 with no device, a unit with its editor showing
/// through the window, a detached plug-in and a dark plug-in; a detached
/// plug-in window's header strip (over its editor; the dark look's alone);
/// and at 1200 x 800 the bottom bar in both modes and each overlay open
/// (available units, connect dialog, create page in both looks and with a
/// hint, link popup, save and close questions). Needs an X screen that holds
/// 1600 x 900; on a smaller one it says so and writes none.
void writeManagePictures(const std::string& folder);
