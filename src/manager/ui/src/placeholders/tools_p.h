#pragma once
// Stand-ins of the tools the frame's commands open: the plug-in selector,
// the plug-in installer and the UI toolkit's platform layer. Each records
// its calls; the dialogs are real modal dialogs that say what they stand for.

#include <string>

#include <wx/dialog.h>

namespace JOX {

/// A modal dialog that names the tool it stands for, with one OK button.
class PlaceholderDialog : public wxDialog {
public:
    PlaceholderDialog(wxWindow* parent, const std::string& name);
};

/// The UI toolkit's platform layer of the outside window library
/// (stand-in). `initializeSlint` fails, as the real layer does, when the
/// rendering back end named in SLINT_BACKEND is not one it has.
class AppView {
public:
    static void initializeSlint();
    static void unregisterSlintPlatform();
};

} // namespace JOX
