#pragma once

#include <string>

/// Writes the plug-in editors' pictures into `folder` (ending in '/').
void writeEditorPictures(const std::string& folder);
