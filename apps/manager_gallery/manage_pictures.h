#pragma once

#include <string>

/// Writes pictures of the device-management window at 1600 x 900 (no
/// device, a unit with its editor showing through the window, a detached
/// plug-in, a dark plug-in) and of a detached plug-in window's header strip
/// (over its editor; the dark look's alone), into `folder` (ending in '/'). Needs an
/// X screen that holds 1600 x 900; on a smaller one it says so and writes
/// none.
void writeManagePictures(const std::string& folder);
