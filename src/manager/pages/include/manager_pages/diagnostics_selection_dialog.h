#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <vector>

namespace JOX {

class JOXCardPanel;
class JOXCustomMenuNavigationButton;

/// The modal choice of a diagnostics method, the first step of the support
/// command: the card "SEND DATA" (selection 0) or "REPRODUCE && SEND"
/// (selection 1) ends it with wxID_OK as soon as the mouse button goes down
/// on the card or its icon, title, description or link; BACK or the close
/// box end it with wxID_CANCEL. UI thread only.
class DiagnosticsSelectionDialog : public wxDialog {
public:
    explicit DiagnosticsSelectionDialog(wxWindow* parent);

    /// 0 "SEND DATA", 1 "REPRODUCE && SEND".
    std::uint8_t getSelection() const { return selection_; }

    /// The card of method `index` (0 or 1).
    JOXCardPanel* card(int index) const { return cards_.at(static_cast<std::size_t>(index)); }
    /// The windows of a card that take a press: the card, its icon, title,
    /// description and link.
    const std::vector<wxWindow*>& pressTargets(int index) const
    {
        return pressTargets_.at(static_cast<std::size_t>(index));
    }
    /// The card's accent bar, which takes no press.
    wxWindow* accentBar(int index) const { return accentBars_.at(static_cast<std::size_t>(index)); }
    JOXCustomMenuNavigationButton* backButton() const { return backButton_; }

private:
    void onChoice(wxCommandEvent& event);
    void onBack(wxCommandEvent& event);
    void endWith(int result);
    JOXCardPanel* makeCard(int index);

    std::uint8_t selection_ = 0;
    JOXCustomMenuNavigationButton* backButton_ = nullptr;
    std::array<JOXCardPanel*, 2> cards_{};
    std::array<std::vector<wxWindow*>, 2> pressTargets_;
    std::array<wxWindow*, 2> accentBars_{};

    wxDECLARE_EVENT_TABLE();
};

} // namespace JOX
