#pragma once
// Stand-ins of the tools the frame's commands open: the plug-in selector
// and the plug-in installer. Each records its calls; the dialogs are real
// modal dialogs that say what they stand for.

#include <string>

#include <wx/dialog.h>

namespace JOX {

/// A modal dialog that names the tool it stands for, with one OK button.
class PlaceholderDialog : public wxDialog {
public:
    PlaceholderDialog(wxWindow* parent, const std::string& name);
};

} // namespace JOX
