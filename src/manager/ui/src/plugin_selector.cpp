/*
 * Shows plug-in formats and products as tick boxes and hands the chosen set to PluginManager. The
 * constructor builds the cards and the footer first, then fills the boxes from the installer's
 * scan. What that scan found is kept as the baseline that later ticks are compared with, and
 * outside wizard mode the comparison decides whether the confirm button is enabled. Confirming
 * sends the state of every box, not just the differences, and the dialog closes even when some
 * changes failed.
 */
#include <manager_ui/plugin_selector.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <host/plugin_installer.h>

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX {

namespace {

// Shared by the boxes of both cards, so a single binding in the constructor catches all their
// ticks.
constexpr int checkBoxId = 6083;

/// The products' labels by hardware type.
const char* productLabel(std::uint16_t hwType)
{
    static const std::map<std::uint16_t, const char*> labels{
        {3, "_tolvi"},    {5, "_fennik"},   {2, "_ulvane"},   {9, "_quenlor"},   {8, "_jorrel"},
        {13, "_plix"},    {14, "_ombrel"},  {18, "_zarnet"},  {11, "vtQuorrel"}, {12, "vtRandel"},
        {15, "vt52"},     {16, "vtLuvern"}, {19, "vtPoskal"}, {17, "vt54"},      {20, "vtMeldra"},
        {24, "vtCrestor"},
    };
    auto found = labels.find(hwType);
    // A type the table lacks still gets a box, under this fallback label.
    return found != labels.end() ? found->second : "UNKNOWN_NOT_FOUND";
}

wxStaticText* text(wxWindow* parent, const wxString& label, const wxFont& font, const wxColour& colour)
{
    auto* item = new wxStaticText(parent, wxID_ANY, label);
    item->SetFont(font);
    item->SetForegroundColour(colour);
    return item;
}

/// A card whose column starts with an accent bar and a title.
wxBoxSizer* cardColumn(JOXCardPanel* card, const wxColour& accent, const char* title)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* bar = new wxPanel(card, wxID_ANY, wxDefaultPosition, card->FromDIP(wxSize(3, 18)),
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    bar->SetBackgroundColour(accent);
    row->Add(bar, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(text(card, title, JOXHelper::makeFont(12, JOXHelper::FACE_SPACE_GROTESK, 500), accent), 0,
             wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxBOTTOM, 16);
    // The card owns the outer sizer and the outer sizer owns the returned column, so callers add
    // rows to the column but must not delete it.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, 20);
    card->SetSizer(outer);
    return column;
}

} // namespace

JOXSAPluginSelector::JOXSAPluginSelector(wxWindow* parent, bool wizard)
    : wxDialog(parent, wxID_ANY, "Plug-in selector", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      wizard_(wizard)
{
    SetSize(FromDIP(wxSize(660, 520)));
    SetBackgroundColour(JOXColours::background());
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(makeHeader(), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));
    const char* subtitle = wizard_ ? "Select plug-in formats and products to be installed. It is recommended to "
                                     "close DAWs during this procedure."
                                   : "Select plug-in formats and products to be installed. VST settings can be "
                                     "changed anytime. It is recommended to close DAWs during this procedure.";
    auto* sub = text(this, subtitle, JOXHelper::makeFont(10, JOXHelper::FACE_NOTO_SANS, 400),
                     JOXColours::textMuted());
    sub->Wrap(FromDIP(602));
    main->Add(sub, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(24));
    auto* cards = new wxBoxSizer(wxHORIZONTAL);
    cards->Add(makeFormatsCard(), 3, wxEXPAND | wxRIGHT, FromDIP(16));
    cards->Add(makeProductsCard(), 7, wxEXPAND);
    main->Add(cards, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));
    main->Add(new GradientStrip(this, JOXColours::background()), 0, wxEXPAND);
    main->Add(makeFooter(), 0, wxEXPAND);
    // Has to follow the making of both cards and the footer, because it looks the boxes up in the
    // maps those steps fill.
    loadState();
    // The boxes and buttons sit in child panels; command events travel up the parent chain, so
    // binding on the dialog reaches them.
    Bind(wxEVT_CHECKBOX, &JOXSAPluginSelector::onSelectionChanged, this, checkBoxId);
    Bind(wxEVT_BUTTON, &JOXSAPluginSelector::onConfirm, this, Ids::SequenceNext);
    Bind(wxEVT_BUTTON, &JOXSAPluginSelector::onQuit, this, Ids::SequenceQuit);
    SetSizer(main);
    Layout();
    Centre(wxBOTH);
}

wxWindow* JOXSAPluginSelector::makeHeader()
{
    auto* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    header->SetBackgroundColour(JOXColours::background());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The code point lies in Unicode's private use area, so it draws as an icon only with the
    // symbol font set here.
    row->Add(text(header, wxString(wxUniChar(0xE63C)), JOXHelper::makeFont(20, JOXHelper::FACE_MATERIAL_SYMBOLS, 400),
                  JOXColours::accentOrange()),
             0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(12));
    row->Add(text(header, "PLUG-IN SELECTOR", JOXHelper::makeFont(14, JOXHelper::FACE_SPACE_GROTESK, 700),
                  JOXColours::textPrimary()),
             0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, FromDIP(12));
    header->SetSizer(row);
    return header;
}

wxWindow* JOXSAPluginSelector::makeFormatsCard()
{
    auto* card = new JOXCardPanel(this, wxID_ANY, JOXColours::accentCyan(), 2, 6);
    wxBoxSizer* column = cardColumn(card, JOXColours::accentCyan(), "PLUG-IN FORMATS");
    // The first string is the key that ties a box to the installer's format map in loading,
    // comparing and confirming; the second is only the label shown.
    for (const auto& [key, label] : {std::pair{"vst2", "VST2"}, std::pair{"vst3", "VST3"}, std::pair{"au", "AU"},
                                     std::pair{"aax", "AAX"}})
        formatBoxes_[key] = new JOXCustomCheckBox(card, checkBoxId, label, wxDefaultPosition, wxDefaultSize,
                                                  wxBORDER_NONE);
    // A disabled box still shows the loaded state and is still read on confirming, so the current
    // choice for these formats is passed on as it stands.
    if (!wizard_) {
        formatBoxes_["au"]->Enable(false);
        formatBoxes_["aax"]->Enable(false);
    }
    formatBoxes_["au"]->Hide(); // no host of that format here
    column->Add(formatBoxes_["vst2"], 0, wxBOTTOM, 14);
    column->Add(formatBoxes_["vst3"], 0, wxBOTTOM, 14);
    column->Add(formatBoxes_["aax"]);
    return card;
}

wxWindow* JOXSAPluginSelector::makeProductsCard()
{
    auto* card = new JOXCardPanel(this, wxID_ANY, JOXColours::accentOrange(), 2, 6);
    wxBoxSizer* column = cardColumn(card, JOXColours::accentOrange(), "PRODUCTS");
    // Three columns with rows added as needed, 14 units apart vertically and 26 horizontally;
    // seven products would take three rows.
    auto* grid = new wxFlexGridSizer(3, FromDIP(14), FromDIP(26));
    for (const std::uint16_t type : getPluginProductTypes()) {
        auto* box = new JOXCustomCheckBox(card, checkBoxId, productLabel(type), wxDefaultPosition, wxDefaultSize,
                                          wxBORDER_NONE);
        productBoxes_[type] = box;
        grid->Add(box);
    }
    column->Add(grid, 0, wxEXPAND);
    return card;
}

wxWindow* JOXSAPluginSelector::makeFooter()
{
    auto* bar = new ButtonBar(this);
    quitButton_ = makeBarButton(bar, Ids::SequenceQuit, "QUIT", 9);
    confirmButton_ = makeBarButton(bar, Ids::SequenceNext, wizard_ ? "NEXT" : "APPLY", 9);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(quitButton_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(16));
    row->AddStretchSpacer(1);
    row->Add(confirmButton_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(16));
    bar->SetSizer(row);
    // The wizard needs no quit button and may go on without a change. Otherwise confirming starts
    // disabled, as nothing differs from the baseline until onSelectionChanged finds a difference.
    if (wizard_)
        quitButton_->Hide();
    else
        confirmButton_->Enable(false);
    return bar;
}

void JOXSAPluginSelector::loadState()
{
    PluginManager* installer = PluginManager::getInstance();
    installer->refreshScan();
    // Both maps are kept as the baseline for onSelectionChanged. An entry without a matching box
    // stays in the map and is merely skipped when the boxes are filled.
    initialProducts_ = installer->scanInstalledProducts();
    initialFormats_ = installer->getFormatSelection();
    for (const auto& [type, installed] : initialProducts_)
        if (auto box = productBoxes_.find(type); box != productBoxes_.end())
            box->second->SetValue(installed);
    // A product whose plug-in files are nowhere cannot be installed.
    for (const auto& [type, available] : installer->availableProducts())
        if (auto box = productBoxes_.find(type); box != productBoxes_.end() && !available)
            box->second->Enable(false);
    // Only the value is set here, so a format disabled outside the wizard stays disabled while
    // showing whether it is selected.
    for (const auto& [key, selected] : initialFormats_)
        if (auto box = formatBoxes_.find(key); box != formatBoxes_.end())
            box->second->SetValue(selected);
}

// Recomputes everything from the baseline on each tick, so undoing a change disables the button
// again. Say product 3 is installed, product 5 is not, and VST3 is selected. Ticking 5 gives a
// change with a product and a format present, so confirming is enabled; unticking 5 disables it.
// Unticking 3 alone is a change too, but no product is left, so it stays disabled.
void JOXSAPluginSelector::onSelectionChanged(wxCommandEvent&)
{
    bool changed = false, anyProduct = false, anyFormat = false;
    for (const auto& [type, initial] : initialProducts_) {
        // A type without a box counts as not ticked; the count test comes first because at()
        // throws on a missing key.
        const bool ticked = productBoxes_.count(type) != 0 && productBoxes_.at(type)->GetValue();
        changed = changed || ticked != initial;
        anyProduct = anyProduct || ticked;
    }
    for (const auto& [key, initial] : initialFormats_) {
        const bool ticked = formatBoxes_.count(key) != 0 && formatBoxes_.at(key)->GetValue();
        changed = changed || ticked != initial;
        anyFormat = anyFormat || ticked;
    }
    // The wizard's button stays enabled whatever is ticked, so the user can move on with nothing
    // selected or changed.
    confirmButton_->Enable(wizard_ || (changed && anyProduct && anyFormat));
}

void JOXSAPluginSelector::onConfirm(wxCommandEvent&)
{
    std::map<std::uint16_t, bool> products;
    // Disabled and hidden boxes are included, so the installer gets a value for each box that was
    // made.
    for (const auto& [type, box] : productBoxes_)
        products[type] = box->GetValue();
    std::map<std::string, bool> formats;
    for (const auto& [key, box] : formatBoxes_)
        formats[key] = box->GetValue();
    const std::vector<std::string> problems = PluginManager::getInstance()->applyChanges(formats, products);
    // An empty list means there is nothing to report. Otherwise each problem gets its own line in
    // one message, shown while this dialog is still open to serve as its parent.
    if (!problems.empty()) {
        std::string text = "Not every change could be made:\n";
        for (const std::string& problem : problems)
            text += "\n- " + problem;
        wxMessageDialog box(this, wxString::FromUTF8(text), "Plug-in selector", wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    finish();
}

void JOXSAPluginSelector::onQuit(wxCommandEvent&)
{
    finish();
}

void JOXSAPluginSelector::finish()
{
    // Close may already have ended the modal loop through its close event, and EndModal is valid
    // only while the loop runs, hence the test afterwards. Shown without a modal loop, the dialog
    // needs just the Close.
    Close(false);
    if (IsModal())
        EndModal(wxID_OK);
}

// Gives null for a type that has no box. The box belongs to its card, so the caller must not
// delete it or keep it beyond the dialog's life.
JOXCustomCheckBox* JOXSAPluginSelector::productBox(std::uint16_t hwType) const
{
    auto found = productBoxes_.find(hwType);
    return found != productBoxes_.end() ? found->second : nullptr;
}

JOXCustomCheckBox* JOXSAPluginSelector::formatBox(const std::string& key) const
{
    auto found = formatBoxes_.find(key);
    return found != formatBoxes_.end() ? found->second : nullptr;
}

} // namespace JOX
