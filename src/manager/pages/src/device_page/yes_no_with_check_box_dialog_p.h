#pragma once
// A modal question with a check box: CANCEL (wxID_CANCEL) or START (wxID_OK).

#include <wx/dialog.h>

namespace JOX {

class JOXCustomCheckBox;
class JOXCustomMenuNavigationButton;

/// Built like any dialog, then `createContent`, then shown modally; the
/// creator reads `checkBox` afterwards. UI thread only.
class YesNoWithCheckBoxDialog : public wxDialog {
public:
    using wxDialog::wxDialog;

    /// Fills the dialog: the wrapped message, the check box, the shaded
    /// strip and the button bar; sizes it to `baseSize` (DIP).
    void createContent(const wxString& message, const wxString& checkBoxLabel, bool checked);

    wxSize baseSize{360, 230};
    JOXCustomCheckBox* checkBox = nullptr;
    JOXCustomMenuNavigationButton* cancelButton = nullptr;
    JOXCustomMenuNavigationButton* startButton = nullptr;
};

} // namespace JOX
