/*
 * Builds the settings page and keeps its controls in step with the user configuration. create()
 * lays out the cards, loads the values into stored_ and leaves the controls locked until the
 * expert card is clicked. After that there are two ways to save: drop-downs and the check boxes
 * bound to a setting are written as soon as they change, while text fields wait for APPLY or
 * Enter, and CANCEL reads them back. Pending state is the difference between the controls and
 * stored_, so a write is followed by a fresh read, and a failed one shows the stored value again.
 */
#include <manager_pages/joxsa_settings.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <manager_core/manager_settings.h>
#include <manager_core/settings_rules.h>

#include <runtime/iconnection_manager_ext.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/log.h>

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/valtext.h>

#include <tuple>

namespace JOX {

// The text fields share one id and so do the check boxes. Their handlers therefore do not ask
// which control changed but compare the whole group with stored_.
wxBEGIN_EVENT_TABLE(JOXSASettings, wxPanel)
    EVT_BUTTON(Ids::SettingsApply, JOXSASettings::onApply)
    EVT_BUTTON(Ids::SettingsCancel, JOXSASettings::onCancel)
    EVT_BUTTON(Ids::SettingsUnlock, JOXSASettings::unlockSettings)
    EVT_TEXT(Ids::SettingsField, JOXSASettings::onTextChanged)
    EVT_CHECKBOX(Ids::SettingsCheckBox, JOXSASettings::onCheckBoxChanged)
    EVT_CHAR_HOOK(JOXSASettings::onCharHook)
    EVT_CHOICE(Ids::SettingsLoggingLevel, JOXSASettings::onLogLevelChanged)
    EVT_CHOICE(Ids::SettingsDiagnosticsLevel, JOXSASettings::onDiagnosticsLevelChanged)
    EVT_CHOICE(Ids::SettingsUpdateCheck, JOXSASettings::onUpdateCheckChanged)
wxEND_EVENT_TABLE()

namespace {

// Each face is probed once per process (faceOrFallback keeps the answer).
wxString labelFace() { return JOXHelper::faceOrFallback(JOXHelper::FACE_MANROPE); }
wxString headingFace() { return JOXHelper::faceOrFallback(JOXHelper::FACE_SPACE_GROTESK); }
wxString captionFace() { return JOXHelper::faceOrFallback(JOXHelper::FACE_INTER); }

ConfigReader* config() { return ConfigReader::getInstance(); }

// The key is read as a number and any non-zero value counts as on, so a hand-edited 2 ticks the
// box just as 1 does.
bool readFlag(const char* key) { return config()->getInt(key, true, ConfigSource::User) != 0; }

/// Writes one user setting; a write that fails is answered with false (the
/// page re-reads afterwards, so it then shows the stored value). A file that
/// cannot be used was named in the log already; other failures are logged.
bool store(const char* key, const std::string& value)
{
    if (config()->setValue(key, value, ConfigSource::User))
        return true;
    if (config()->fileProblem(ConfigSource::User).empty())
        JOX_LOG(LogLevel::Error, "JOX::JOXSASettings: couldn't save " << key);
    return false;
}

wxStaticText* makeText(wxWindow* parent, const wxString& text, const wxFont& font, const wxColour& colour,
                       wxWindowID id = wxID_ANY)
{
    auto* item = new wxStaticText(parent, id, text);
    item->SetFont(font);
    item->SetForegroundColour(colour);
    return item;
}

wxStaticText* makeGlyph(wxWindow* parent, unsigned codePoint, int points, const wxColour& colour,
                        wxWindowID id = wxID_ANY)
{
    // Icons are drawn as text: the code point becomes a one-character label in the symbol font, so
    // an icon can later be swapped with a plain SetLabel().
    return makeText(parent, wxString(wxUniChar(codePoint)),
                    JOXHelper::makeFont(points, JOXHelper::FACE_MATERIAL_SYMBOLS, 400), colour, id);
}

wxSizer* makeCardHeader(wxWindow* parent, const wxString& title, const wxColour& colour, unsigned codePoint)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(makeGlyph(parent, codePoint, 14, colour), 0, wxALIGN_CENTER_VERTICAL);
    row->AddSpacer(6);
    row->Add(makeText(parent, title, JOXHelper::makeFont(12, headingFace(), 500), colour), 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

wxStaticText* makeSubHeader(wxWindow* parent, const wxString& text)
{
    return makeText(parent, text, JOXHelper::makeFont(8, captionFace(), 400), JOXColours::textMuted());
}

wxStaticText* makeRowLabel(wxWindow* parent, const wxString& text)
{
    return makeText(parent, text, JOXHelper::makeFont(10, labelFace(), 400), JOXColours::textPrimary());
}

wxBoxSizer* makeRow(wxWindow* label, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The label takes the spare width, which pushes the control to the right edge and lines up the
    // controls of a card.
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    return row;
}

/// A card with its 20-pixel inner margin; `content` receives the items.
JOXCardPanel* makeCard(wxWindow* parent, const wxColour& stripe, wxBoxSizer*& content, bool shrinkable)
{
    // Passing wxNullColour gives a card without a stripe: IsOk() is then false and the stripe
    // width becomes 0 instead of 2.
    auto* card = new JOXCardPanel(parent, wxID_ANY, stripe, stripe.IsOk() ? 2 : 0, 6);
    if (shrinkable)
        card->SetMinSize(wxSize(0, -1)); // the columns keep equal shares
    content = new wxBoxSizer(wxVERTICAL);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, 20);
    card->SetSizer(outer);
    return card;
}

JOXCustomCheckBox* makeBox(wxWindow* parent, const wxString& label = {})
{
    // The shared id brings the events of the boxes made here to onCheckBoxChanged().
    return new JOXCustomCheckBox(parent, Ids::SettingsCheckBox, label, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxBORDER_NONE);
}

JOXCustomTextCtrl* makeSettingsField(wxWindow* parent, const wxValidator& validator = wxDefaultValidator)
{
    // The shared id brings the text events of these fields to onTextChanged(), including those
    // raised when loadValues() fills them.
    auto* field = new JOXCustomTextCtrl(parent, Ids::SettingsField, "", true, wxDefaultPosition, wxDefaultSize,
                                        wxTE_PROCESS_ENTER, validator);
    return field;
}

wxTextValidator digitsOnly()
{
    // The filter works on single characters and knows no range, so 70000 can be typed; the ports
    // are checked as numbers in applyChanges().
    return wxTextValidator(wxFILTER_DIGITS);
}

wxTextValidator idListCharacters()
{
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    // Only the characters are limited, not their order: "1,,2" can be typed as well as "1,2".
    validator.SetCharIncludes("0123456789,+-");
    return validator;
}

JOXCustomDropdown* makeDropdown(wxWindow* parent, int id, const std::vector<wxString>& choices)
{
    return new JOXCustomDropdown(parent, id, wxDefaultPosition, wxDefaultSize, static_cast<int>(choices.size()),
                                 choices.data());
}

// The position in the list is the number written to the configuration: choosing INFO stores 3, and
// a stored 3 shows INFO. A new entry can go at the end, but moving one would change what existing
// files mean.
const std::vector<wxString> loggingLevels = {
    "OFF - no logging",
    "ERROR - only important failures",
    "WARNING - important failures and warnings",
    "INFO - errors, warnings and important operation details",
    "DEBUG - very detailed",
    "TRACE - trace level - big I/O impact",
    "ALL - all possible logs - big I/O impact",
};
// Here too the index is the stored value, so the order must stay as it is.
const std::vector<wxString> diagnosticsLevels = {"OFF", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE", "ALL"};
// Off is stored as 0 and Instant as 3, so a stored 4 selects nothing.
const std::vector<wxString> updateChecks = {"Off", "Weekly", "Monthly", "Instant"};

/// The drop-down index that shows a stored value: the value itself when it
/// names a choice, else none (a value from a hand-edited file).
int shownIndex(std::int32_t stored, const std::vector<wxString>& choices)
{
    // With the seven logging levels, 6 shows ALL, while 7 and -1 both give wxNOT_FOUND. An
    // unlisted value then stays in the file until the user picks an entry, because applyChanges()
    // skips a drop-down without a selection.
    return stored >= 0 && stored < static_cast<std::int32_t>(choices.size()) ? stored : wxNOT_FOUND;
}

JOXCustomMenuNavigationButton* makeNavigationButton(wxWindow* bar, int id, const char* label)
{
    JOXCustomMenuNavigationButton* button = makeBarButton(bar, id, label, 9);
    button->setLabelFont(JOXHelper::makeFont(9, headingFace(), 700));
    // The cached best size may belong to the earlier font; it is dropped so that the minimum below
    // is measured with the new one.
    button->InvalidateBestSize();
    // The button is as wide as its label needs and at least 36 device-independent pixels high; a
    // taller best size wins.
    button->SetMinSize(wxSize(button->GetBestSize().x, std::max(button->GetBestSize().y, bar->FromDIP(36))));
    return button;
}

void showMessage(wxWindow* parent, const wxString& text, const wxString& caption, long icon)
{
    // ShowModal() blocks until the box is closed, so the dialog can live on the stack and the
    // caller continues only after the user has answered.
    wxMessageDialog box(parent, text, caption, wxOK | icon);
    box.ShowModal();
}

} // namespace

// Only takes over the arguments. The controls do not exist until create() has run, so the
// accessors below are of use only after that call.
JOXSASettings::JOXSASettings(IConnectionManagerExt* manager, wxWindow* parent, bool adminMode, bool hiddenAdmin,
                             SettingsServices services)
    : PagePanel(parent, Ids::SettingsPageWindow, wxDefaultPosition, wxSize(1130, 950), wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      manager_(manager), services_(std::move(services)), adminMode_(adminMode), hiddenAdmin_(hiddenAdmin)
{
}

JOXSASettings::~JOXSASettings() = default;

JOXCustomCheckBox* JOXSASettings::box(Box which) const
{
    // There is no default label, so a compiler can warn when a new Box value lacks its case; the
    // null at the end answers a value outside the enumeration.
    switch (which) {
    case Box::Admin: return adminBox_;
    case Box::Service: return serviceBox_;
    case Box::Direct: return directBox_;
    case Box::Usb: return usbBox_;
    case Box::Udp: return udpBox_;
    case Box::Midi: return midiBox_;
    case Box::FirmwareCheck: return firmwareCheckBox_;
    case Box::GuiTimers: return guiTimersBox_;
    case Box::ExternalHost: return externalHostBox_;
    case Box::Mirror: return mirrorBox_;
    case Box::Resize: return resizeBox_;
    }
    return nullptr;
}

JOXCustomTextCtrl* JOXSASettings::field(Field which) const
{
    switch (which) {
    case Field::StaticIp: return staticIpField_;
    case Field::Port: return portField_;
    case Field::ServicePort: return servicePortField_;
    case Field::WhiteList: return whiteListField_;
    case Field::BlackList: return blackListField_;
    case Field::ConfigBanks: return configBanksField_;
    }
    return nullptr;
}

JOXCustomDropdown* JOXSASettings::dropdown(Choice which) const
{
    switch (which) {
    case Choice::LoggingLevel: return loggingLevelChoice_;
    case Choice::DiagnosticsLevel: return diagnosticsLevelChoice_;
    case Choice::UpdateCheck: return updateCheckChoice_;
    }
    return nullptr;
}

// Builds the page from top to bottom. The order matters for the button bar: buildContent() already
// loads the values, and updatePendingState() returns early as long as the buttons are missing.
// Call it once, since each run would add a new set of child windows and another root sizer.
void JOXSASettings::create()
{
    const wxColour background = JOXColours::background();
    SetBackgroundColour(background);
    auto* root = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel");
    header->SetBackgroundColour(background);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->AddSpacer(FromDIP(24));
    headerRow->Add(makeGlyph(header, 0xE8C1, 20, JOXColours::accentOrange()), 0,
                   wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(12));
    headerRow->Add(makeText(header, "VEXOMANAGER", JOXHelper::makeFont(14, headingFace(), 700),
                            JOXColours::textPrimary()),
                   0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, FromDIP(12));
    headerRow->AddStretchSpacer(1);
    headerRow->AddSpacer(FromDIP(24));
    header->SetSizer(headerRow);
    root->Add(header, 0, wxEXPAND);
    // The callback turns a row of the strip into a share of the way between two colours. The cast
    // keeps the division out of integers: row 8 of 32 gives 0.25, where y / h would give 0.
    root->Add(new ShadeStrip(this, 32,
                             [](int y, int h) {
                                 return tintTowards(JOXColours::panelBackground(), JOXColours::background(),
                                                    static_cast<double>(y) / h);
                             }),
              0, wxEXPAND);

    root->Add(buildContent(), 1, wxEXPAND);
    root->Add(buildExpertCard(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 24);
    root->Add(new GradientStrip(this, background), 0, wxEXPAND);

    auto* bar = new ButtonBar(this);
    backButton_ = makeNavigationButton(bar, Ids::BackFromSettings, "BACK");
    backButton_->setIconGlyph(0xE5C4, JOXHelper::makeFont(12, JOXHelper::FACE_MATERIAL_SYMBOLS, 400));
    // The glyph changes the width the button needs, so the width is measured again; the minimum
    // height from makeNavigationButton() is kept.
    backButton_->SetMinSize(wxSize(backButton_->GetBestSize().x, backButton_->GetMinSize().y));
    cancelButton_ = makeNavigationButton(bar, Ids::SettingsCancel, "CANCEL");
    applyButton_ = makeNavigationButton(bar, Ids::SettingsApply, "APPLY");
    // The load in buildContent() ran before these buttons existed and could not set their state.
    // Nothing is pending right after loading, so both start disabled.
    cancelButton_->Enable(false);
    applyButton_->Enable(false);
    auto* barRow = new wxBoxSizer(wxHORIZONTAL);
    barRow->Add(backButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    barRow->AddStretchSpacer(1);
    barRow->Add(cancelButton_, 0, wxALIGN_CENTER_VERTICAL);
    barRow->AddSpacer(FromDIP(12));
    barRow->Add(applyButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    bar->SetSizer(barRow);
    root->Add(bar, 0, wxEXPAND);

    SetSizer(root);
    CentreOnParent();
    Layout();
}

wxSizer* JOXSASettings::buildContent()
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(buildTitleRow(), 0, wxLEFT | wxTOP | wxBOTTOM, 24);

    auto* columnOne = new wxBoxSizer(wxVERTICAL);
    columnOne->Add(buildAdminCard(), 0, wxEXPAND);
    columnOne->AddSpacer(16);
    // This card takes the spare height of its column, so the column ends level with the two cards
    // beside it.
    columnOne->Add(buildConnectivityCard(), 1, wxEXPAND);
    auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
    firstRow->Add(columnOne, 1, wxEXPAND);
    firstRow->AddSpacer(16);
    firstRow->Add(buildPoliciesCard(), 1, wxEXPAND);
    firstRow->AddSpacer(16);
    firstRow->Add(buildNetworkCard(), 1, wxEXPAND);
    content->Add(firstRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    content->AddSpacer(16);

    auto* secondRow = new wxBoxSizer(wxHORIZONTAL);
    // Hidden outside admin mode, the ID lists keep their place: the other
    // two cards never move.
    secondRow->Add(buildIdListsCard(), 1, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    secondRow->AddSpacer(16);
    secondRow->Add(buildBanksCard(), 1, wxEXPAND);
    secondRow->AddSpacer(16);
    secondRow->Add(buildDiagnosticsCard(), 1, wxEXPAND);
    content->Add(secondRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    content->AddSpacer(32);

    // From here on all the cards must exist, because the next steps reach into each of them. The
    // two rows are hidden through the sizer that holds them, as mirrorRow_ and resizeRow_ are
    // sizers and not windows.
    policiesColumn_->Show(mirrorRow_, hiddenAdmin_);
    policiesColumn_->Show(resizeRow_, adminMode_);
    idListsCard_->Show(adminMode_);
    // This is the one load that includes the check boxes; later ones pass false. The page is
    // locked after it, so the values can be seen but not changed until unlockSettings() runs.
    loadValues(true);
    enableControls(false);
    return content;
}

wxSizer* JOXSASettings::buildTitleRow()
{
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    auto* accent = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(3, 32)), wxBORDER_NONE, "panel");
    accent->SetMinSize(FromDIP(wxSize(3, 32)));
    accent->SetBackgroundColour(JOXColours::accentCyan());
    titleRow->Add(accent, 0, wxALIGN_CENTER_VERTICAL);
    titleRow->AddSpacer(12);
    titleRow->Add(makeText(this, "SETTINGS", JOXHelper::makeFont(22, headingFace(), 700), JOXColours::textPrimary()),
                  0, wxALIGN_CENTER_VERTICAL);
    return titleRow;
}

wxWindow* JOXSASettings::buildAdminCard()
{
    const wxColour cyan = JOXColours::accentCyan();
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* adminCard = makeCard(this, cyan, inner, false);
    auto* adminRow = new wxBoxSizer(wxHORIZONTAL);
    adminRow->Add(makeGlyph(adminCard, 0xEF3D, 16, cyan), 0, wxALIGN_CENTER_VERTICAL);
    adminRow->AddSpacer(6);
    adminRow->Add(makeRowLabel(adminCard, "Admin mode"), 1, wxALIGN_CENTER_VERTICAL);
    // This box has no configuration key. It shows adminMode_, and a click on it leads to
    // switchAdminMode() instead of a write.
    adminBox_ = makeBox(adminCard);
    adminRow->Add(adminBox_, 0, wxALIGN_CENTER_VERTICAL);
    inner->Add(adminRow, 0, wxEXPAND);
    return adminCard;
}

wxWindow* JOXSASettings::buildConnectivityCard()
{
    const wxColour orange = JOXColours::accentOrange();
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* connectivityCard = makeCard(this, orange, inner, false);
    inner->Add(makeCardHeader(connectivityCard, "CONNECTIVITY", orange, 0xEB2F), 0, wxBOTTOM, 16);
    inner->Add(makeSubHeader(connectivityCard, "CONNECTION TYPE"), 0, wxBOTTOM, 8);
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    // Service and Direct are stored under separate keys, and onCheckBoxChanged() writes each
    // without looking at the other.
    serviceBox_ = makeBox(connectivityCard, "Service");
    directBox_ = makeBox(connectivityCard, "Direct");
    typeRow->Add(serviceBox_, 0, wxALIGN_CENTER_VERTICAL);
    typeRow->AddSpacer(20);
    typeRow->Add(directBox_, 0, wxALIGN_CENTER_VERTICAL);
    inner->Add(typeRow, 0, wxBOTTOM, 16);
    inner->Add(makeSubHeader(connectivityCard, "COMMUNICATION PROTOCOLS"), 0, wxBOTTOM, 8);
    // Two columns with gaps of 8 pixels down and 20 across. The number of rows follows from the
    // items: USB and UDP/ETH fill the first, MIDI starts the second.
    auto* protocols = new wxGridSizer(2, 8, 20);
    usbBox_ = makeBox(connectivityCard, "USB");
    udpBox_ = makeBox(connectivityCard, "UDP/ETH");
    midiBox_ = makeBox(connectivityCard, "MIDI");
    protocols->Add(usbBox_);
    protocols->Add(udpBox_);
    protocols->Add(midiBox_);
    inner->Add(protocols, 0);
    return connectivityCard;
}

wxWindow* JOXSASettings::buildPoliciesCard()
{
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* policiesCard = makeCard(this, wxNullColour, inner, true);
    // Kept because showing or hiding a row goes through the sizer that holds it, here at build
    // time and later in switchAdminMode().
    policiesColumn_ = inner;
    inner->Add(makeCardHeader(policiesCard, "SYSTEM POLICIES", JOXColours::accentCyan(), 0xF2CD), 0, wxBOTTOM, 16);
    firmwareCheckBox_ = makeBox(policiesCard);
    inner->Add(makeRow(makeRowLabel(policiesCard, "Check firmware version problems"), firmwareCheckBox_), 0,
               wxEXPAND | wxBOTTOM, 12);
    guiTimersBox_ = makeBox(policiesCard);
    inner->Add(makeRow(makeRowLabel(policiesCard, "Use default GUI timers"), guiTimersBox_), 0, wxEXPAND | wxBOTTOM,
               12);
    externalHostLabel_ = makeRowLabel(policiesCard, "Start _HOST as external application");
    externalHostBox_ = makeBox(policiesCard);
    inner->Add(makeRow(externalHostLabel_, externalHostBox_), 0, wxEXPAND | wxBOTTOM, 12);
    mirrorLabel_ = makeRowLabel(policiesCard, "Enable _MIRROR application");
    mirrorBox_ = makeBox(policiesCard);
    // The row itself is kept, so that label and box appear or disappear together.
    mirrorRow_ = makeRow(mirrorLabel_, mirrorBox_);
    inner->Add(mirrorRow_, 0, wxEXPAND | wxBOTTOM, 12);
    resizeLabel_ = makeRowLabel(policiesCard, "Resize plug-in window from screen position");
    resizeBox_ = makeBox(policiesCard);
    // Unlike the mirror row, whose visibility is settled when the page is built, this one is shown
    // and hidden again whenever admin mode changes.
    resizeRow_ = makeRow(resizeLabel_, resizeBox_);
    inner->Add(resizeRow_, 0, wxEXPAND | wxBOTTOM, 12);
    inner->Add(makeSubHeader(policiesCard, "CHECK FOR SOFTWARE UPDATES"), 0, wxBOTTOM, 4);
    updateCheckChoice_ = makeDropdown(policiesCard, Ids::SettingsUpdateCheck, updateChecks);
    inner->Add(updateCheckChoice_, 0, wxEXPAND);
    return policiesCard;
}

wxWindow* JOXSASettings::buildNetworkCard()
{
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* networkCard = makeCard(this, wxNullColour, inner, true);
    inner->Add(makeCardHeader(networkCard, "NETWORK STACK", JOXColours::accentCyan(), 0xE328), 0, wxBOTTOM, 16);
    // The fields are created in the order in which they appear, since the Tab key follows the
    // order of creation and not that of the sizer.
    staticIpField_ = makeSettingsField(networkCard);
    portField_ = makeSettingsField(networkCard, digitsOnly());
    servicePortField_ = makeSettingsField(networkCard, digitsOnly());
    const std::pair<const char*, JOXCustomTextCtrl*> networkFields[] = {
        {"STATIC IP ADDRESS", staticIpField_},
        {"VEXO COMMUNICATION PORT", portField_},
        {"VEXO SERVICE COMMUNICATION PORT", servicePortField_},
    };
    // Inside the loop, field is the control from the table and hides the member function of the
    // same name.
    for (const auto& [caption, field] : networkFields) {
        inner->Add(makeSubHeader(networkCard, caption), 0, wxBOTTOM, 4);
        inner->Add(field, 0, wxEXPAND | wxBOTTOM, 12);
    }
    return networkCard;
}

wxWindow* JOXSASettings::buildIdListsCard()
{
    wxBoxSizer* inner = nullptr;
    // The whole card is a member, since admin mode shows or hides it as one. While hidden, its two
    // fields are still loaded and compared like the others, so they keep their stored text and do
    // not count as changed.
    idListsCard_ = makeCard(this, JOXColours::accentOrange(), inner, true);
    whiteListLabel_ = makeSubHeader(idListsCard_, "VEXO ID WHITE LIST (COMMA SEPARATED)");
    whiteListField_ = makeSettingsField(idListsCard_, idListCharacters());
    blackListLabel_ = makeSubHeader(idListsCard_, "VEXO ID BLACK LIST (COMMA SEPARATED)");
    blackListField_ = makeSettingsField(idListsCard_, idListCharacters());
    inner->Add(whiteListLabel_, 0, wxBOTTOM, 4);
    inner->Add(whiteListField_, 0, wxEXPAND | wxBOTTOM, 12);
    inner->Add(blackListLabel_, 0, wxBOTTOM, 4);
    inner->Add(blackListField_, 0, wxEXPAND);
    return idListsCard_;
}

wxWindow* JOXSASettings::buildBanksCard()
{
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* banksCard = makeCard(this, wxNullColour, inner, true);
    inner->Add(makeSubHeader(banksCard, "NUMBER OF CONFIG BANKS (MAX = 40)"), 0, wxBOTTOM, 8);
    // The validator lets digits through without an upper limit. The value is judged by
    // SettingsRules::configBanks() when it is applied; the 40 in the two captions is plain text
    // and has to be kept in step by hand.
    configBanksField_ = makeSettingsField(banksCard, digitsOnly());
    configBanksField_->setTextFont(JOXHelper::makeFont(12, headingFace(), 700));
    auto* banksRow = new wxBoxSizer(wxHORIZONTAL);
    banksRow->Add(configBanksField_, 1, wxALIGN_CENTER_VERTICAL);
    banksRow->Add(makeText(banksCard, "/ 40", JOXHelper::makeFont(11, headingFace(), 700), JOXColours::accentOrange()),
                  0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    inner->Add(banksRow, 0, wxEXPAND);
    return banksCard;
}

wxWindow* JOXSASettings::buildDiagnosticsCard()
{
    wxBoxSizer* inner = nullptr;
    JOXCardPanel* diagnosticsCard = makeCard(this, wxNullColour, inner, true);
    inner->Add(makeCardHeader(diagnosticsCard, "DIAGNOSTICS", JOXColours::accentOrange(), 0xEA3E), 0, wxBOTTOM, 16);
    inner->Add(makeSubHeader(diagnosticsCard, "LOGGING LEVEL"), 0, wxBOTTOM, 4);
    // Picking an entry stores it at once through onLogLevelChanged(), without waiting for APPLY.
    loggingLevelChoice_ = makeDropdown(diagnosticsCard, Ids::SettingsLoggingLevel, loggingLevels);
    inner->Add(loggingLevelChoice_, 0, wxEXPAND | wxBOTTOM, 12);
    inner->Add(makeSubHeader(diagnosticsCard, "NETWORK DIAGNOSTICS LEVEL"), 0, wxBOTTOM, 4);
    diagnosticsLevelChoice_ = makeDropdown(diagnosticsCard, Ids::SettingsDiagnosticsLevel, diagnosticsLevels);
    inner->Add(diagnosticsLevelChoice_, 0, wxEXPAND);
    return diagnosticsCard;
}

wxWindow* JOXSASettings::buildExpertCard()
{
    const wxColour fill(21, 28, 36);
    expertCard_ = new JOXCardPanel(this, wxID_ANY, wxNullColour, 0, 8);
    expertCard_->setFillColour(fill);
    expertCard_->setBorderColour(wxColour(33, 36, 39));
    expertGlyph_ = makeGlyph(expertCard_, 0xE899, 20, JOXColours::accentOrange(), Ids::SettingsUnlock);
    // The glyph has its own background colour, which must match the card. unlockSettings() changes
    // both together; otherwise the glyph could stand in a patch of the old fill.
    expertGlyph_->SetBackgroundColour(fill);
    auto* title = makeText(expertCard_, "EXPERT REQUIRED", JOXHelper::makeFont(10, headingFace(), 700),
                           JOXColours::accentOrange());
    expertMessage_ = makeText(expertCard_, "Incorrect configuration may result in hardware instability.",
                              JOXHelper::makeFont(8, labelFace(), 400), JOXColours::textMuted());
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(title, 0);
    texts->Add(expertMessage_, 0, wxTOP, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(expertGlyph_, 0, wxALIGN_CENTER_VERTICAL);
    row->AddSpacer(12);
    row->Add(texts, 0, wxALIGN_CENTER_VERTICAL);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 0, wxALL, 16);
    expertCard_->SetSizer(outer);
    // Mouse events do not travel from a child window to its parent, so the handler is bound to the
    // card and to each item on it. With the card alone bound, a click on the text would do
    // nothing.
    for (wxWindow* target : std::initializer_list<wxWindow*>{expertCard_, expertGlyph_, title, expertMessage_}) {
        target->SetCursor(wxCursor(wxCURSOR_HAND));
        target->Bind(wxEVT_LEFT_DOWN, &JOXSASettings::onExpertCardMouseDown, this);
    }
    return expertCard_;
}

// Reads the user configuration into stored_ and then shows it. stored_ is filled first because
// setting a field raises its text event, and that handler compares with stored_. With
// includeCheckBoxes false the boxes are left alone: writeFlag() has already written a clicked box
// and read it back, so there is nothing to restore.
void JOXSASettings::loadValues(bool includeCheckBoxes)
{
    ConfigReader* reader = config();
    // Drop-down settings are kept as numbers because they serve as indexes. Those shown in text
    // fields are kept as text, so that they can be compared with what is typed without any
    // conversion.
    stored_.loggingLevel = reader->getInt(ConfigKeys::LogsLevel, true, ConfigSource::User);
    stored_.diagnosticsLevel = reader->getInt(ConfigKeys::LogsDiagnostics, true, ConfigSource::User);
    stored_.updateCheck = reader->getInt(ConfigKeys::CoreNewVersionCheck, true, ConfigSource::User);
    stored_.endpoint = reader->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User);
    stored_.port = reader->getValue(ConfigKeys::NetworkPort, true, ConfigSource::User);
    stored_.servicePort = reader->getValue(ConfigKeys::NetworkServicePort, true, ConfigSource::User);
    stored_.configBanks = reader->getValue(ConfigKeys::CoreConfigBanks, true, ConfigSource::User);
    stored_.whiteList = reader->getValue(ConfigKeys::CoreVexoWhiteList, true, ConfigSource::User);
    stored_.blackList = reader->getValue(ConfigKeys::CoreVexoBlackList, true, ConfigSource::User);
    if (includeCheckBoxes) {
        stored_.udp = readFlag(ConfigKeys::CoreProtocolsUdp);
        stored_.usb = readFlag(ConfigKeys::CoreProtocolsUsb);
        stored_.midi = readFlag(ConfigKeys::CoreProtocolsMidi);
        stored_.firmwareCheck = readFlag(ConfigKeys::CoreVersionCheck);
        stored_.guiTimers = readFlag(ConfigKeys::CoreTimerType);
        stored_.direct = readFlag(ConfigKeys::NetworkClientDirect);
        stored_.service = readFlag(ConfigKeys::NetworkClientService);
        stored_.externalHost = readFlag(ConfigKeys::CoreManageExternalWindow);
        stored_.mirror = readFlag(ConfigKeys::CoreMirror);
        stored_.resize = readFlag(ConfigKeys::CoreResizeScreenAnchor);
        usbBox_->SetValue(stored_.usb);
        udpBox_->SetValue(stored_.udp);
        midiBox_->SetValue(stored_.midi);
        firmwareCheckBox_->SetValue(stored_.firmwareCheck);
        guiTimersBox_->SetValue(stored_.guiTimers);
        adminBox_->SetValue(adminMode_);
        directBox_->SetValue(stored_.direct);
        serviceBox_->SetValue(stored_.service);
        externalHostBox_->SetValue(stored_.externalHost);
        mirrorBox_->SetValue(stored_.mirror);
        resizeBox_->SetValue(stored_.resize);
    }
    // Each field raises its text event, so the pending state follows.
    staticIpField_->SetLabel(wxString::FromUTF8(stored_.endpoint));
    portField_->SetLabel(wxString::FromUTF8(stored_.port));
    servicePortField_->SetLabel(wxString::FromUTF8(stored_.servicePort));
    blackListField_->SetLabel(wxString::FromUTF8(stored_.blackList));
    whiteListField_->SetLabel(wxString::FromUTF8(stored_.whiteList));
    configBanksField_->SetLabel(wxString::FromUTF8(stored_.configBanks));
    loggingLevelChoice_->SetSelection(shownIndex(stored_.loggingLevel, loggingLevels));
    diagnosticsLevelChoice_->SetSelection(shownIndex(stored_.diagnosticsLevel, diagnosticsLevels));
    updateCheckChoice_->SetSelection(shownIndex(stored_.updateCheck, updateChecks));
    // Needed once more because the drop-downs are set after the last field: the events raised
    // above compared the new stored levels with the old selections.
    updatePendingState();
}

// Applies the lock to the setting controls. Mirror and resize need more than the unlock: without
// hiddenAdmin_ or adminMode_ they stay disabled even when enable is true. The buttons at the
// bottom are left out, since they follow the pending state.
void JOXSASettings::enableControls(bool enable)
{
    for (JOXCustomCheckBox* box : {usbBox_, udpBox_, midiBox_, firmwareCheckBox_, guiTimersBox_, adminBox_, directBox_,
                                   serviceBox_})
        box->Enable(enable);
    for (JOXCustomDropdown* choice : {loggingLevelChoice_, diagnosticsLevelChoice_, updateCheckChoice_})
        choice->Enable(enable);
    externalHostBox_->Enable(enable);
    mirrorBox_->Enable(enable && hiddenAdmin_);
    resizeBox_->Enable(enable && adminMode_);
    for (JOXCustomTextCtrl* field : {staticIpField_, portField_, servicePortField_, configBanksField_, whiteListField_,
                                     blackListField_})
        field->Enable(enable);
    Refresh();
}

void JOXSASettings::unlockSettings(wxCommandEvent&)
{
    // Unlocking is done once. The colours and controls are already changed by then, so a further
    // click has nothing to do.
    if (unlocked_)
        return;
    unlocked_ = true;
    // ChangeLightness() darkens below 100 and lightens above it, so 85 gives a fill slightly
    // darker than the page; 70 and 50 dim the text and the border more strongly.
    const wxColour fill = JOXColours::background().ChangeLightness(85);
    expertMessage_->SetForegroundColour(JOXColours::textMuted().ChangeLightness(70));
    expertGlyph_->SetLabel(wxString(wxUniChar(0xE898)));
    expertCard_->setFillColour(fill);
    expertCard_->setBorderColour(JOXColours::accentOrange().ChangeLightness(50));
    expertGlyph_->SetBackgroundColour(fill);
    expertCard_->Refresh();
    enableControls(true);
}

void JOXSASettings::onExpertCardMouseDown(wxMouseEvent&)
{
    // A press anywhere on the card becomes a button event with the unlock id and goes through the
    // event table, so unlockSettings() stays the one place that opens the page. ProcessEvent()
    // works synchronously: the controls are enabled when it returns.
    wxCommandEvent unlock(wxEVT_BUTTON, Ids::SettingsUnlock);
    unlock.SetEventObject(expertGlyph_);
    GetEventHandler()->ProcessEvent(unlock);
}

bool JOXSASettings::fieldDiffers(JOXCustomTextCtrl* field, const std::string& stored) const
{
    // The comparison is made on the exact text in UTF-8: with 8080 stored, 08080 counts as a
    // change although the number is the same. A field that does not exist yet counts as unchanged.
    return field != nullptr && field->GetValue().utf8_string() != stored;
}

void JOXSASettings::updatePendingState()
{
    if (applyButton_ == nullptr || cancelButton_ == nullptr || loggingLevelChoice_ == nullptr)
        return; // still being built
    // Selections are compared with the index that was shown, not with the raw stored number. A
    // hand-edited level of 9 shows no selection, which is -1 on both sides and so not pending;
    // compared with 9 itself, the page would look edited right after loading.
    const bool pending = loggingLevelChoice_->GetSelection() != shownIndex(stored_.loggingLevel, loggingLevels) ||
                         fieldDiffers(staticIpField_, stored_.endpoint) || fieldDiffers(portField_, stored_.port) ||
                         fieldDiffers(servicePortField_, stored_.servicePort) ||
                         fieldDiffers(blackListField_, stored_.blackList) ||
                         fieldDiffers(whiteListField_, stored_.whiteList) ||
                         fieldDiffers(configBanksField_, stored_.configBanks) ||
                         diagnosticsLevelChoice_->GetSelection() !=
                             shownIndex(stored_.diagnosticsLevel, diagnosticsLevels) ||
                         updateCheckChoice_->GetSelection() != shownIndex(stored_.updateCheck, updateChecks);
    // Both buttons follow one condition: whatever can be applied can also be taken back.
    applyButton_->Enable(pending);
    cancelButton_->Enable(pending);
}

void JOXSASettings::onTextChanged(wxCommandEvent&)
{
    updatePendingState();
}

void JOXSASettings::onApply(wxCommandEvent&)
{
    applyChanges();
}

void JOXSASettings::onCancel(wxCommandEvent&)
{
    // Reading the configuration again replaces the typed text with the stored values, after which
    // nothing is pending and both buttons are disabled.
    loadValues(false);
}

// Saves the edits in a fixed order: the ports are checked, then the communication port is changed,
// and after that the remaining settings are written. A refused port or a failed port change
// returns early and leaves the typed text in the fields for the user to correct. The other paths
// end by loading what was really stored.
void JOXSASettings::applyChanges()
{
    const std::string portText = portField_->GetValue().utf8_string();
    const std::string servicePortText = servicePortField_->GetValue().utf8_string();
    const bool portChanged = portText != stored_.port;
    const bool servicePortChanged = servicePortText != stored_.servicePort;
    // Both ports are checked before any unit is touched or anything written.
    const auto port = SettingsRules::parsePort(portText);
    const auto servicePort = SettingsRules::parsePort(servicePortText);
    for (const auto& [changed, valid, name] :
         {std::tuple{portChanged, port.has_value(), "VEXO COMMUNICATION PORT"},
          std::tuple{servicePortChanged, servicePort.has_value(), "VEXO SERVICE COMMUNICATION PORT"}}) {
        // An invalid port blocks the save only when the user changed it. A bad value that was
        // already in the file does not keep the other settings from being saved.
        if (changed && !valid) {
            JOX_LOG(LogLevel::Info, "JOX::JOXSASettings::applyChanges: refused " << name);
            showMessage(this, wxString::Format("The %s must be a number from 1 to 65535. Nothing was changed.", name),
                        "ERROR", wxICON_ERROR);
            return;
        }
    }
    bool saved = true;
    if (portChanged) {
        // The port can be dereferenced here, since a changed one without a valid number has
        // returned above. The change itself comes first and the setting is written only after it
        // succeeded, so a failure leaves the old port stored. A callback that is not set counts as
        // a failure.
        if (!services_.changeCommunicationPort || !services_.changeCommunicationPort(this, manager_, *port)) {
            showMessage(this,
                        wxString::FromUTF8("Something went wrong during PORT update. If the problem is pernament "
                                           "please contact " +
                                           ManagerSettings::value(ManagerSettings::SupportContact)),
                        "ERROR", wxICON_ERROR);
            return;
        }
        // store() stands to the left of && so that it runs even when an earlier write has failed;
        // the other way round, a false saved would skip it. The writes below use the same form.
        saved = store(ConfigKeys::NetworkPort, portText) && saved;
    }
    if (servicePortChanged) {
        // The parsed number is written here, and the user is asked to restart only once it is
        // stored. A failure joins the common message at the end.
        if (store(ConfigKeys::NetworkServicePort, std::to_string(*servicePort)))
            showMessage(this, "Communication port changed. Please restart your computer in order those changes to be "
                              "propagated.",
                        "WARNING", wxICON_WARNING);
        else
            saved = false;
    }
    // The lists are compared whether or not admin mode shows them, so an edit typed before the
    // card was hidden is still saved.
    if (fieldDiffers(whiteListField_, stored_.whiteList))
        saved = store(ConfigKeys::CoreVexoWhiteList, whiteListField_->GetValue().utf8_string()) && saved;
    if (fieldDiffers(blackListField_, stored_.blackList))
        saved = store(ConfigKeys::CoreVexoBlackList, blackListField_->GetValue().utf8_string()) && saved;
    if (fieldDiffers(configBanksField_, stored_.configBanks)) {
        std::string error;
        // Text that yields no number is only logged. saved stays as it was, so this alone raises
        // no error box, and the load at the end puts the stored count back into the field.
        const auto banks = SettingsRules::configBanks(configBanksField_->GetValue().utf8_string(), error);
        if (banks)
            saved = store(ConfigKeys::CoreConfigBanks, std::to_string(*banks)) && saved;
        else
            JOX_LOG(LogLevel::Info, "Can't write value as this is not INT! ex" << error);
    }
    // The address passes through withoutBlanks() on its way to the file, so the stored text can
    // differ from what was typed; the load at the end then shows the stored form.
    if (fieldDiffers(staticIpField_, stored_.endpoint))
        saved = store(ConfigKeys::NetworkEndpoint,
                      SettingsRules::withoutBlanks(staticIpField_->GetValue().utf8_string())) &&
                saved;
    const std::tuple<JOXCustomDropdown*, int, const char*> choices[] = {
        {diagnosticsLevelChoice_, shownIndex(stored_.diagnosticsLevel, diagnosticsLevels), ConfigKeys::LogsDiagnostics},
        {updateCheckChoice_, shownIndex(stored_.updateCheck, updateChecks), ConfigKeys::CoreNewVersionCheck},
        {loggingLevelChoice_, shownIndex(stored_.loggingLevel, loggingLevels), ConfigKeys::LogsLevel},
    };
    // The selection is compared with the index shown for the stored value, as in
    // updatePendingState(). A drop-down without a selection is skipped, so -1 is not written over
    // an unlisted value from the file.
    for (const auto& [choice, shown, key] : choices)
        if (choice->GetSelection() != shown && choice->GetSelection() != wxNOT_FOUND)
            saved = store(key, std::to_string(choice->GetSelection())) && saved;
    // Keeps a failure to one message: when the unusable file explains it,
    // warnIfSettingsCannotBeStored() returns true, also if it told the user earlier, and the
    // general text is left out.
    if (!saved && !warnIfSettingsCannotBeStored())
        showMessage(this, "Some settings could not be saved. Please check that the configuration folder is writable.",
                    "ERROR", wxICON_ERROR);
    // From here on the controls show what the configuration holds and nothing is pending, so APPLY
    // and CANCEL become disabled, also after a write that failed.
    loadValues(false);
    JOXCustomTextCtrl::moveFocusTo(this);
}

// Saves the level on the spot. If the write fails, the load at the end moves the selection back to
// the stored level. Choosing the entry that is already stored writes nothing.
void JOXSASettings::onLogLevelChanged(wxCommandEvent&)
{
    const int level = loggingLevelChoice_->GetSelection();
    JOX_LOG(LogLevel::Info, "Log level changed to " << level);
    if (level != stored_.loggingLevel && !store(ConfigKeys::LogsLevel, std::to_string(level)))
        warnIfSettingsCannotBeStored();
    loadValues(false);
}

// Follows the same steps as onLogLevelChanged(), with the diagnostics level and its own key.
void JOXSASettings::onDiagnosticsLevelChanged(wxCommandEvent&)
{
    const int level = diagnosticsLevelChoice_->GetSelection();
    JOX_LOG(LogLevel::Info, "Log level DIAGS changed to " << level);
    if (level != stored_.diagnosticsLevel && !store(ConfigKeys::LogsDiagnostics, std::to_string(level)))
        warnIfSettingsCannotBeStored();
    loadValues(false);
}

// The same pattern again, for the update interval; this one leaves no line in the log about the
// choice.
void JOXSASettings::onUpdateCheckChanged(wxCommandEvent&)
{
    const int choice = updateCheckChoice_->GetSelection();
    if (choice != stored_.updateCheck && !store(ConfigKeys::CoreNewVersionCheck, std::to_string(choice)))
        warnIfSettingsCannotBeStored();
    loadValues(false);
}

// Writes one box if it differs from the value last read. The result says that the box had changed,
// not that the write worked. stored refers to a member of stored_ and is refreshed from the
// configuration, so the next event from another box does not write this one again.
bool JOXSASettings::writeFlag(JOXCustomCheckBox* box, bool& stored, const char* key)
{
    if (box->GetValue() == stored)
        return false;
    if (!store(key, box->GetValue() ? "1" : "0"))
        warnIfSettingsCannotBeStored();
    stored = readFlag(key);
    box->SetValue(stored); // a change that was not stored is not shown as taken
    return true;
}

// Answers whether the user's own configuration file is the reason why a write failed. The answer
// is also true when the message was shown before, so a caller can leave out its own error text
// without the user being told twice.
bool JOXSASettings::warnIfSettingsCannotBeStored()
{
    // A missing file (no configuration folder) is not one the user can
    // repair; only a file that is there and cannot be used is told.
    const std::string problem = config()->fileProblem(ConfigSource::User);
    if (problem.empty() || !fileExists(config()->getSourcePath(ConfigSource::User)))
        return false;
    // The message appears once for each page object. The flag is set before the modal box opens,
    // so another failed write in the meantime does not open a second one.
    if (!toldUnstorable_) {
        toldUnstorable_ = true;
        showMessage(this,
                    wxString::FromUTF8("Settings cannot be stored: the user configuration file cannot be used.\n\n" +
                                       problem +
                                       "\n\nChanges made here are not kept until the file is repaired or removed; "
                                       "the page shows the settings in use."),
                    "CONFIGURATION DAMAGED", wxICON_WARNING);
    }
    return true;
}

// Runs for a click on any of the boxes and goes through them all; writeFlag() passes over those
// that still match stored_. In the usual case just the clicked box is written.
void JOXSASettings::onCheckBoxChanged(wxCommandEvent&)
{
    bool connectionChanged = writeFlag(udpBox_, stored_.udp, ConfigKeys::CoreProtocolsUdp);
    // writeFlag() has to come before ||: in the other order, a changed UDP box would keep the USB
    // box from being looked at and written.
    connectionChanged = writeFlag(usbBox_, stored_.usb, ConfigKeys::CoreProtocolsUsb) || connectionChanged;
    writeFlag(midiBox_, stored_.midi, ConfigKeys::CoreProtocolsMidi);
    writeFlag(firmwareCheckBox_, stored_.firmwareCheck, ConfigKeys::CoreVersionCheck);
    writeFlag(guiTimersBox_, stored_.guiTimers, ConfigKeys::CoreTimerType);
    writeFlag(externalHostBox_, stored_.externalHost, ConfigKeys::CoreManageExternalWindow);
    // The order of the conditions matters. Without hiddenAdmin_ the box is not even compared, and
    // mirrorChanged is tested last, so a missing callback does not prevent the write.
    if (hiddenAdmin_ && writeFlag(mirrorBox_, stored_.mirror, ConfigKeys::CoreMirror) && mirrorChanged)
        mirrorChanged();
    if (adminMode_)
        writeFlag(resizeBox_, stored_.resize, ConfigKeys::CoreResizeScreenAnchor);
    if (adminBox_->GetValue() != adminMode_)
        switchAdminMode(adminBox_->GetValue());
    writeFlag(directBox_, stored_.direct, ConfigKeys::NetworkClientDirect);
    writeFlag(serviceBox_, stored_.service, ConfigKeys::NetworkClientService);
    // Only USB and UDP lead to this call. It comes once, after the other flags, so the callback
    // finds the Direct and Service settings already written.
    if (connectionChanged && services_.applyConnectionSettings)
        services_.applyConnectionSettings();
}

// Changes the mode when the box is clicked or when another part of the program asks for it; in the
// second case the box is brought in line first. The pointer checks cover a call before the
// controls are built: create() then starts from the new adminMode_.
void JOXSASettings::switchAdminMode(bool on)
{
    adminMode_ = on;
    if (adminBox_ != nullptr && adminBox_->GetValue() != on)
        adminBox_->SetValue(on);
    if (idListsCard_ != nullptr) {
        idListsCard_->Show(on);
        policiesColumn_->Show(resizeRow_, on);
        // Needs both conditions, as in enableControls(): switching admin mode on from outside must
        // not open this box on a page that is still locked.
        resizeBox_->Enable(unlocked_ && on);
        // A hidden resize row gives up its space, so the rows below it have to move. The ID card
        // keeps its place through its sizer flag.
        Layout();
    }
    // A page that does not sit in a wxTopLevelWindow gives a null cast and leaves the title alone;
    // the mode is switched all the same.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this))) {
        const std::string title = top->GetTitle().utf8_string();
        const std::string marked = SettingsRules::withAdminMarker(title, on);
        if (marked != title)
            top->SetTitle(wxString::FromUTF8(marked));
    }
}

// The hook gets a key before the focused control does. Skip() passes the other keys on; without it
// nothing could be typed on the page. Enter is consumed here even while APPLY is disabled, and
// otherwise does the same as the button.
void JOXSASettings::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_RETURN) {
        event.Skip();
        return;
    }
    if (applyButton_ != nullptr && applyButton_->IsEnabled())
        applyChanges();
}

} // namespace JOX
