// The sequence dialog in its real modal loop (pages in order, executors,
// QUIT and the close box).
#include "modal_script.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/sequence_dialog.h>

#include <test_support/log_capture.h>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

using namespace JOX;
using vexo::test::duringModal;
using vexo::test::ModalScript;
using vexo::test::pressButton;

/// Notes which page it ran on and what the dialog looked like then.
class NotingExecutor : public ISequenceDialogExecutor {
public:
    // Takes the notes and the dialog by reference. The executors of one case write into a single
    // vector, so the order in which they ran can be compared as a whole.
    NotingExecutor(std::string name, std::vector<std::string>& notes, SequenceDialog*& dialog)
        : name_(std::move(name)), notes_(notes), dialog_(dialog)
    {
    }
    void execute() override
    {
        // A note reads name, "@", page index: "I0@0" is the executor made for page 0, run while
        // page 0 was still current. An executor that runs once the dialog has finished or left its
        // modal loop gets the suffix, and the comparison with the expected notes then fails.
        notes_.push_back(name_ + "@" + std::to_string(dialog_->currentPage()) +
                         (dialog_->IsModal() && !dialog_->finished() ? "" : " (after the end!)"));
    }

private:
    std::string name_;
    std::vector<std::string>& notes_;
    // A reference to the caller's pointer, so that variable has to outlive the executor; execute()
    // reads it anew on each call.
    SequenceDialog*& dialog_;
};

/// Only the page on screen is shown.
std::string shownPages(const SequenceDialog* dialog)
{
    // One character per page in page order: "-S--" means four pages with the second on screen. Two
    // pages visible at once would show up as a second 'S'.
    std::string shown;
    for (int i = 0; i < dialog->pageCount(); ++i)
        shown += dialog->page(i)->IsShown() ? 'S' : '-';
    return shown;
}

// Each case builds a dialog from a string of page kinds, plays its acts inside the real modal loop
// and records the visible page after each act. The checks on result, notes and flags wait until
// ShowModal() has returned.
TEST(SequenceDialog, PagesInOrderExecutorsOnNextAndAnOkResultWhateverTheEnd)
{
    enum class Act { Next, Quit, CloseBox, RealQuit };
    struct Case {
        const char* name;
        const char* kinds; ///< per page: i icon, b image (bitmap), u image (bundle), t text, c custom; upper case: with executor
        bool quitShown;
        std::vector<Act> acts;
        std::vector<std::string> notes;
        // One entry per act. The act that ends the dialog leaves its page showing, so the last two
        // entries can be equal, as with "-S-", "-S-" for a quit on the second page.
        std::vector<std::string> shownAfterEachAct;
        bool aborted;
    };
    // In "ItbC", the first Next runs I0 on page 0 and shows page 1. The next two Nexts pass the
    // lower-case pages without a note, and the fourth runs C3 on page 3 and ends the dialog there.
    // Quit and the close box end it without running the current page's executor, so "IUI" left on
    // page 1 notes just I0.
    const Case cases[] = {
        {"everyKindToTheEnd", "ItbC", true, {Act::Next, Act::Next, Act::Next, Act::Next},
         {"I0@0", "C3@3"}, {"-S--", "--S-", "---S", "---S"}, false},
        {"singlePageRunsItsExecutorBeforeTheEnd", "I", true, {Act::Next}, {"I0@0"}, {"S"}, false},
        {"quitOnTheSecondPage", "IUI", true, {Act::Next, Act::Quit}, {"I0@0"}, {"-S-", "-S-"}, true},
        {"closeBoxOnTheLastPageBeforeItsExecutor", "IB", false, {Act::Next, Act::CloseBox}, {"I0@0"},
         {"-S", "-S"}, true},
        {"realClickOnQuit", "II", true, {Act::RealQuit}, {}, {"S-"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notes;
        SequenceDialog* dialog = new SequenceDialog(nullptr);
        std::vector<std::unique_ptr<NotingExecutor>> executors;
        wxBitmap picture(40, 30);
        // The lower-cased letter picks the page type and the case of the original letter decides
        // on an executor. The index goes into both the title and the executor's name.
        for (int i = 0; c.kinds[i] != '\0'; ++i) {
            const char kind = static_cast<char>(std::tolower(c.kinds[i]));
            NotingExecutor* executor = nullptr;
            if (std::isupper(static_cast<unsigned char>(c.kinds[i]))) {
                // The vector owns the executors and the dialog is handed raw pointers. Growth of
                // the vector moves the unique_ptrs but not the objects, so pointers given to
                // earlier pages stay valid through the modal run.
                executors.push_back(std::make_unique<NotingExecutor>(std::string(1, c.kinds[i]) + std::to_string(i),
                                                                     notes, dialog));
                executor = executors.back().get();
            }
            const std::string title = "PAGE " + std::to_string(i);
            if (kind == 'i')
                dialog->addIconPage(0xE88E, title, {"first", "", "third"}, executor, 12);
            else if (kind == 'b')
                dialog->addImagePage(picture, title, {"line"}, executor, 10);
            else if (kind == 'u')
                dialog->addImagePage(wxBitmapBundle(picture), title, {"line"}, executor, 10);
            else if (kind == 't')
                dialog->addTextPage(title, {"text line"});
            else
                dialog->addCustomPage(new wxPanel(dialog), executor);
        }
        dialog->showQuitButton(c.quitShown);
        std::vector<std::string> shown;
        std::string atStart;
        int result = 0;
        {
            // ShowModal() blocks, so the script has to exist before the call. The inner scope ends
            // it again before the results are checked.
            ModalScript script([&](wxDialog* d) {
                EXPECT_EQ(d, dialog);
                duringModal(d, [&] {
                    atStart = shownPages(dialog);
                    for (Act act : c.acts) {
                        if (act == Act::Next)
                            pressButton(dialog->nextButton());
                        else if (act == Act::Quit)
                            pressButton(dialog->quitButton());
                        else if (act == Act::CloseBox)
                            dialog->Close(false);
                        else
                            EXPECT_TRUE(vexo::test::realClick(dialog->quitButton(),
                                                              [&] { return dialog->wasAborted(); }));
                        // Still readable after the act that ends the dialog, because the pages
                        // live until Destroy() below.
                        shown.push_back(shownPages(dialog));
                    }
                });
                return wxID_NONE;
            });
            result = dialog->ShowModal();
        }
        // A run to the end and an abort both return wxID_OK; a caller has to ask wasAborted() to
        // tell them apart.
        EXPECT_EQ(result, wxID_OK);
        // For "ItbC" this is "S---": the first page is up before any act. The subtraction needs at
        // least one page per case.
        EXPECT_EQ(atStart, "S" + std::string(std::strlen(c.kinds) - 1, '-'));
        EXPECT_EQ(shown, c.shownAfterEachAct);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(dialog->wasAborted(), c.aborted);
        EXPECT_EQ(dialog->finished(), !c.aborted);
        EXPECT_EQ(dialog->quitButton()->IsShown(), c.quitShown);
        EXPECT_FALSE(dialog->IsShown());
        if (c.kinds[0] == 'I') {
            // The icon page: glyph, title, then the lines in order; an empty
            // line keeps its place and its height.
            const auto texts = vexo::test::textsBelow(dialog->page(0));
            // The glyph is U+E88E, the code passed to addIconPage(), in its UTF-8 form EE A2 8E.
            EXPECT_EQ(texts, (std::vector<std::string>{"\xee\xa2\x8e", "PAGE 0", "first", "", "third"}));
        }
        // Destroy() on a top-level window just queues it for deletion; the idle pass carries that
        // out before the next case starts.
        dialog->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST(SequenceDialog, ImagePagesShowTheBitmapForTheScaleAndTextPagesNoExecutor)
{
    auto* dialog = new SequenceDialog(nullptr);
    // The large bitmap has exactly twice the size of the small one, so the bundle offers a version
    // for scale 1 and one for scale 2.
    wxBitmap small(20, 10);
    wxBitmap large(40, 20);
    dialog->addImagePage(wxBitmapBundle::FromBitmaps(small, large), "BUNDLE", {}, nullptr, 10);
    dialog->addTextPage("TEXT", {"a", "b"});
    EXPECT_EQ(dialog->pageCount(), 2);
    // The bitmap control sits two levels below the page, hence the nested loops. If several
    // matched, the last one would be kept.
    wxStaticBitmap* shown = nullptr;
    for (wxWindow* child : dialog->page(0)->GetChildren())
        for (wxWindow* inner : child->GetChildren())
            if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(inner))
                shown = bitmap;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName(), "staticBitmap");
    // The size tells which version was chosen: 20x10 up to a scale of 1.5, 40x20 above it.
    EXPECT_EQ(shown->GetBitmap().GetSize(), dialog->GetContentScaleFactor() > 1.5 ? large.GetSize() : small.GetSize());
    EXPECT_EQ(vexo::test::textsBelow(dialog->page(1)), (std::vector<std::string>{"TEXT", "a", "b"}));
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
