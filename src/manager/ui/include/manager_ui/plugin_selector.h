#pragma once
// The modal choice of the plug-in formats and products installed on the
// computer: it shows the installer's state and, confirmed, hands the choice
// to the installer, which moves the files. UI thread only.

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <string>

namespace JOX {

class JOXCustomCheckBox;
class JOXCustomMenuNavigationButton;

class JOXSAPluginSelector : public wxDialog {
public:
    /// `wizard`: a step of the installation ("NEXT", always enabled, no
    /// "QUIT"); otherwise the settings ("APPLY" once the choice differs
    /// from the installed state and names a format and a product).
    JOXSAPluginSelector(wxWindow* parent, bool wizard);

    JOXCustomCheckBox* productBox(std::uint16_t hwType) const;
    JOXCustomCheckBox* formatBox(const std::string& key) const;
    JOXCustomMenuNavigationButton* confirmButton() const { return confirmButton_; }
    JOXCustomMenuNavigationButton* quitButton() const { return quitButton_; }

private:
    wxWindow* makeHeader();
    wxWindow* makeFormatsCard();
    wxWindow* makeProductsCard();
    wxWindow* makeFooter();
    void loadState();
    void onSelectionChanged(wxCommandEvent& event);
    void onConfirm(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void finish();

    bool wizard_;
    JOXCustomMenuNavigationButton* confirmButton_ = nullptr;
    JOXCustomMenuNavigationButton* quitButton_ = nullptr;
    std::map<std::uint16_t, JOXCustomCheckBox*> productBoxes_;
    std::map<std::string, JOXCustomCheckBox*> formatBoxes_;
    std::map<std::uint16_t, bool> initialProducts_;
    std::map<std::string, bool> initialFormats_;
};

} // namespace JOX
