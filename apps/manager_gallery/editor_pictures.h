#pragma once

#include <string>

/// Writes the plug-in editors' pictures into `folder` (ending in '/').
void writeEditorPictures(const std::string& folder);

class AppView;

/// Gives an open vtCrestor editor a plausible setting of its controls,
/// bands and meters, with a unit paired or not.
void showCrestorPanel(AppView& view, bool paired);
/// The same for a vtMeldra editor: sixteen strips and the master section.
void showMeldraPanel(AppView& view, bool paired);
