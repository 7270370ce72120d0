/*
 * Runs a step-by-step dialog: the pages share one content sizer, one is visible at a time, and
 * NEXT runs the current page's executor before moving on. The add methods hand their page to
 * appendPage, which numbers pages from 0 in the order they arrive; pages_, executors_ and
 * currentPage_ all use that numbering. Stepping past the last page sets finished_, while QUIT or
 * closing the window earlier sets aborted_. Each way out ends in endModalLoop, which hides the
 * dialog but does not destroy it.
 */
#include <manager_ui/sequence_dialog.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace JOX {

wxBEGIN_EVENT_TABLE(SequenceDialog, wxDialog)
    EVT_BUTTON(Ids::SequenceNext, SequenceDialog::onNext)
    EVT_BUTTON(Ids::SequenceQuit, SequenceDialog::onQuit)
wxEND_EVENT_TABLE()

namespace {

JOXCustomMenuNavigationButton* makeWizardButton(wxWindow* bar, int id, const char* label, wxUniChar glyph)
{
    JOXCustomMenuNavigationButton* button = makeBarButton(bar, id, label, 8);
    button->setIconGlyph(glyph, JOXHelper::makeFont(12, JOXHelper::FACE_MATERIAL_SYMBOLS, 400));
    // Has to follow setIconGlyph: the width is read from the best size once, here, and a glyph set
    // later would not widen the minimum. The height is fixed at 36 DIP for both buttons.
    button->SetMinSize(wxSize(button->GetBestSize().x, bar->FromDIP(36)));
    return button;
}

} // namespace

SequenceDialog::SequenceDialog(wxWindow* parent)
    : wxDialog(parent, Ids::SequenceDialogWindow, "", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    SetSize(FromDIP(wxSize(600, 570)));
    SetBackgroundColour(JOXColours::background());
    // onClose does not skip the event, so wxDialog's own close handling does not run after it.
    // Closing therefore only ends the loop or hides the window, and the object stays alive for its
    // owner.
    Bind(wxEVT_CLOSE_WINDOW, &SequenceDialog::onClose, this, Ids::SequenceDialogWindow);

    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    contentSizer_ = new wxBoxSizer(wxVERTICAL);
    // The content is the only item with a proportion, so it takes all the height that the strip
    // and the button bar leave over.
    mainSizer_->Add(contentSizer_, 5, wxEXPAND);

    auto* bar = new ButtonBar(this);
    quitButton_ = makeWizardButton(bar, Ids::SequenceQuit, "QUIT", 0xE5C4);
    nextButton_ = makeWizardButton(bar, Ids::SequenceNext, "NEXT", 0xE5C8);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    barSizer->Add(quitButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    // The stretch spacer pushes NEXT to the right edge, and keeps it there when QUIT is hidden.
    barSizer->AddStretchSpacer(1);
    barSizer->Add(nextButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    bar->SetSizer(barSizer);

    mainSizer_->Add(new GradientStrip(this, JOXColours::background()), 0, wxEXPAND);
    mainSizer_->Add(bar, 0, wxEXPAND);
    SetSizer(mainSizer_);
    Layout();
    Centre(wxBOTH);
}

// Gives null for an index that no page was added under, so callers have to check the result.
wxWindow* SequenceDialog::page(std::int32_t index) const
{
    const auto found = pages_.find(index);
    return found == pages_.end() ? nullptr : found->second;
}

void SequenceDialog::showQuitButton(bool show)
{
    quitButton_->Show(show);
    // A hidden window drops out of its sizer's calculation, but the bar only moves its buttons
    // when it is laid out again.
    quitButton_->GetParent()->Layout();
}

// Makes an empty page and, through `sizer`, the sizer its content goes into, already holding
// `topSpacer` DIP of space. The sizer is not attached here: the caller fills it and then calls
// SetSizer, which passes its ownership to the page.
wxWindow* SequenceDialog::newPage(int topSpacer, wxBoxSizer*& sizer)
{
    auto* page = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                             "panel");
    page->SetBackgroundColour(JOXColours::background());
    sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(FromDIP(topSpacer));
    return page;
}

// Appends the heading, a short accent bar and one centred label per line to `sizer`. Texts are
// read as UTF-8, and each label stays on its own row because nothing here wraps them.
void SequenceDialog::addTitleAndLines(wxWindow* page, wxBoxSizer* sizer, const std::string& title,
                                      const std::vector<std::string>& lines, int lineFontSize)
{
    auto* heading = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(title));
    heading->SetForegroundColour(JOXColours::textPrimary());
    heading->SetFont(JOXHelper::makeFont(18, JOXHelper::FACE_SPACE_GROTESK, 700));
    sizer->Add(heading, 0, wxALIGN_CENTER_HORIZONTAL);
    auto* divider = new wxPanel(page, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(40, 3)), wxBORDER_NONE, "panel");
    divider->SetBackgroundColour(JOXColours::accentCyan());
    divider->SetMinSize(FromDIP(wxSize(40, 3)));
    sizer->Add(divider, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, FromDIP(12));
    const wxFont lineFont = JOXHelper::makeFont(lineFontSize, JOXHelper::FACE_MANROPE, 400);
    for (const std::string& line : lines) {
        auto* text = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(line));
        text->SetForegroundColour(JOXColours::textSecondary());
        text->SetFont(lineFont);
        if (line.empty()) // an empty label measures nothing: keep the line's height
            text->SetMinSize(wxSize(-1, text->GetCharHeight()));
        sizer->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, FromDIP(3));
    }
}

// Files the page under the next free index and puts it into the content sizer. With
// `recordExecutor` false no entry is made in executors_, which onNext treats the same as a null
// executor. The executor is kept as a plain pointer and is not deleted here, so it has to live
// until its page has been passed.
void SequenceDialog::appendPage(wxWindow* page, ISequenceDialogExecutor* executor, bool recordExecutor)
{
    pages_[pageCount_] = page;
    if (recordExecutor)
        executors_[pageCount_] = executor;
    contentSizer_->Add(page, 1, wxEXPAND);
    // Only page 0 stays visible; later ones wait hidden until showNextPage reaches them.
    if (pageCount_ != 0)
        page->Hide();
    Layout();
    Centre(wxBOTH);
    Refresh();
    // Counted last, because the lines above use the old value as the index. The third page is
    // stored under 2 and leaves the count at 3, the value at which showNextPage finishes.
    ++pageCount_;
}

// The common end of icon and image pages: card on top, then title and lines, then registration.
// The sizer is attached before appendPage so that the layout done there already sees the page's
// content.
void SequenceDialog::finishPicturePage(wxWindow* page, wxBoxSizer* sizer, wxWindow* card, const std::string& title,
                                       const std::vector<std::string>& lines, int lineFontSize,
                                       ISequenceDialogExecutor* executor)
{
    sizer->Add(card, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddSpacer(FromDIP(16));
    addTitleAndLines(page, sizer, title, lines, lineFontSize);
    page->SetSizer(sizer);
    appendPage(page, executor, true);
}

void SequenceDialog::addIconPage(wchar_t icon, std::string title, std::vector<std::string> lines,
                                 ISequenceDialogExecutor* executor, std::int32_t lineFontSize)
{
    wxBoxSizer* sizer = nullptr;
    wxWindow* page = newPage(24, sizer);
    // The tint is computed once and used for both the card and the glyph's background, so the
    // label does not show as a rectangle on the card.
    const wxColour fill = tintTowards(JOXColours::background(), JOXColours::accentOrange(), 0.1);
    const wxColour border = tintTowards(JOXColours::background(), JOXColours::accentOrange(), 0.2);
    auto* card = new JOXCardPanel(page, wxID_ANY, wxNullColour, 0, 28);
    card->setFillColour(fill);
    card->setBorderColour(border);
    card->SetMinSize(FromDIP(wxSize(56, 56)));
    auto* glyph = new wxStaticText(card, wxID_ANY, wxString(wxUniChar(static_cast<unsigned>(icon))),
                                   wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    glyph->SetFont(JOXHelper::makeFont(24, JOXHelper::FACE_MATERIAL_SYMBOLS, 400));
    // Without automatic resizing the label keeps the size of its first font.
    glyph->SetMinSize(glyph->GetTextExtent(glyph->GetLabel()));
    glyph->SetForegroundColour(JOXColours::accentOrange());
    glyph->SetBackgroundColour(fill);
    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below centres the glyph vertically in the card.
    cardSizer->AddStretchSpacer(1);
    cardSizer->Add(glyph, 0, wxALIGN_CENTER_HORIZONTAL);
    cardSizer->AddStretchSpacer(1);
    card->SetSizer(cardSizer);
    finishPicturePage(page, sizer, card, title, lines, lineFontSize, executor);
}

void SequenceDialog::addImagePage(wxBitmapBundle image, std::string title, std::vector<std::string> lines,
                                  ISequenceDialogExecutor* executor, std::int32_t lineFontSize)
{
    // Picks the bundle's bitmap for this dialog's display scale and passes it to the bitmap
    // overload. The choice is made once, when the page is added.
    addImagePage(image.GetBitmapFor(this), std::move(title), std::move(lines), executor, lineFontSize);
}

void SequenceDialog::addImagePage(wxBitmap image, std::string title, std::vector<std::string> lines,
                                  ISequenceDialogExecutor* executor, std::int32_t lineFontSize)
{
    wxBoxSizer* sizer = nullptr;
    wxWindow* page = newPage(24, sizer);
    auto* card = new JOXCardPanel(page, wxID_ANY, wxNullColour, 0, 8);
    card->setFillColour(JOXColours::cardBackground());
    auto* picture = new wxStaticBitmap(card, wxID_ANY, image, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    cardSizer->Add(picture, 0, wxALL, FromDIP(12));
    card->SetSizer(cardSizer);
    finishPicturePage(page, sizer, card, title, lines, lineFontSize, executor);
}

// A page without card or executor: NEXT simply moves on from it.
void SequenceDialog::addTextPage(std::string title, std::vector<std::string> lines)
{
    wxBoxSizer* sizer = nullptr;
    wxWindow* page = newPage(40, sizer);
    addTitleAndLines(page, sizer, title, lines, 10);
    page->SetSizer(sizer);
    appendPage(page, nullptr, false);
}

// Takes a page built by the caller. It joins this dialog's sizer, so it must have been created
// with the dialog as its parent, and the dialog then destroys it along with its other children.
void SequenceDialog::addCustomPage(wxWindow* page, ISequenceDialogExecutor* executor)
{
    appendPage(page, executor, true);
}

void SequenceDialog::onNext(wxCommandEvent&)
{
    nextButton_->Enable(true);
    const auto found = executors_.find(currentPage_);
    // Text pages have no entry and other pages may have a null one; both skip the call. The
    // executor runs while its page is still showing, and on the last page it runs before the
    // dialog finishes.
    if (found != executors_.end() && found->second != nullptr)
        found->second->execute();
    showNextPage();
}

void SequenceDialog::showNextPage()
{
    ++currentPage_;
    if (currentPage_ == pageCount_) {
        // Must be set before Close, which calls onClose before it returns; otherwise a completed
        // run would be marked as aborted there.
        finished_ = true;
        Close(false);
        endModalLoop();
        return;
    }
    // Sets the visibility of every page from the index, so exactly the current one remains shown
    // whatever was visible before.
    for (const auto& [index, window] : pages_)
        window->Show(index == currentPage_);
    Layout();
    Refresh();
    Centre(wxBOTH);
    // Repaints at once instead of waiting for the event loop to become idle.
    Update();
}

void SequenceDialog::onQuit(wxCommandEvent&)
{
    // Close reaches onClose, which sets the flag again because finished_ is still false.
    aborted_ = true;
    Close(false);
    endModalLoop();
}

void SequenceDialog::onClose(wxCloseEvent&)
{
    // Reached from the window's close button as well as from Close in the two button paths. Only a
    // run that got past the last page counts as not aborted.
    if (!finished_)
        aborted_ = true;
    endModalLoop();
}

void SequenceDialog::endModalLoop()
{
    // The close event and the button that asked for it both end the loop;
    // only the first may, and a dialog shown without a loop just hides.
    if (IsModal())
        EndModal(wxID_OK);
    else if (IsShown())
        Hide();
}

} // namespace JOX
