#pragma once
// The modal step-by-step dialog (wizard) of the manager: one page at a time
// above a bar with QUIT on the left and NEXT on the right.

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class wxBoxSizer;

namespace JOX {

class JOXCustomMenuNavigationButton;

/// The work a page runs when the user presses NEXT on it, before the next
/// page shows. The dialog never owns or deletes an executor (hence no
/// deletion through this interface); the caller keeps it alive until the
/// dialog is gone.
class ISequenceDialogExecutor {
public:
    /// Runs on the UI thread; may show its own modal windows. Whatever it
    /// does, the dialog moves on afterwards.
    virtual void execute() = 0;

protected:
    ~ISequenceDialogExecutor() = default;
};

/// Add the pages in the order they are to appear, then show the dialog
/// modally; the modal result is always wxID_OK (5100): `wasAborted` tells
/// whether the user left before the end (QUIT or the close box) or went
/// through (NEXT on the last page). Only the first page is visible at the
/// start. Page texts are UTF-8. UI thread only; shown once.
class SequenceDialog : public wxDialog {
public:
    explicit SequenceDialog(wxWindow* parent);

    /// A page with a round icon card (one glyph of the icon font), the
    /// title, a divider and the lines (empty strings stay as empty lines)
    /// in "Manrope" at `lineFontSize` points. `executor` may be null.
    virtual void addIconPage(wchar_t icon, std::string title, std::vector<std::string> lines,
                             ISequenceDialogExecutor* executor, std::int32_t lineFontSize);
    /// The bitmap of the bundle that suits the dialog's scale, as below.
    virtual void addImagePage(wxBitmapBundle image, std::string title, std::vector<std::string> lines,
                              ISequenceDialogExecutor* executor, std::int32_t lineFontSize);
    /// A page with the image in a card, then title, divider and lines.
    virtual void addImagePage(wxBitmap image, std::string title, std::vector<std::string> lines,
                              ISequenceDialogExecutor* executor, std::int32_t lineFontSize);
    /// A page with title, divider and lines (10 points) only; no executor.
    virtual void addTextPage(std::string title, std::vector<std::string> lines);
    /// A page the caller built as a child of this dialog.
    virtual void addCustomPage(wxWindow* page, ISequenceDialogExecutor* executor);

    void showQuitButton(bool show);
    bool wasAborted() const { return aborted_; }

    // State for the owner's checks and tests.
    bool finished() const { return finished_; }
    std::int32_t pageCount() const { return pageCount_; }
    std::int32_t currentPage() const { return currentPage_; }
    /// The page window of `index`; null when there is none.
    wxWindow* page(std::int32_t index) const;
    JOXCustomMenuNavigationButton* nextButton() const { return nextButton_; }
    JOXCustomMenuNavigationButton* quitButton() const { return quitButton_; }

private:
    void onNext(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void showNextPage();
    void endModalLoop();
    /// The page panel with its top spacer; its sizer is returned.
    wxWindow* newPage(int topSpacer, wxBoxSizer*& sizer);
    void addTitleAndLines(wxWindow* page, wxBoxSizer* sizer, const std::string& title,
                          const std::vector<std::string>& lines, int lineFontSize);
    /// The picture card centred, then title, divider and lines.
    void finishPicturePage(wxWindow* page, wxBoxSizer* sizer, wxWindow* card, const std::string& title,
                           const std::vector<std::string>& lines, int lineFontSize, ISequenceDialogExecutor* executor);
    void appendPage(wxWindow* page, ISequenceDialogExecutor* executor, bool recordExecutor);

    std::map<std::int32_t, wxWindow*> pages_;
    std::map<std::int32_t, ISequenceDialogExecutor*> executors_;
    wxBoxSizer* mainSizer_ = nullptr;
    wxBoxSizer* contentSizer_ = nullptr;
    std::int32_t pageCount_ = 0;
    std::int32_t currentPage_ = 0;
    bool aborted_ = false;
    bool finished_ = false;
    JOXCustomMenuNavigationButton* nextButton_ = nullptr;
    JOXCustomMenuNavigationButton* quitButton_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace JOX
