/*
 * Builds and refreshes the panel for one device: a status card with label rows, a card with the
 * model's picture, and a grid of action buttons. The constructor creates all controls once; later
 * calls only change labels, colours and visibility. updateUnit fills the panel from a connection
 * entry and clear empties it, while uptime, service id and the short status message arrive through
 * their own setters. Both updateUnit and clear store shownElementId_ before calling
 * updateCalibrationButton, which compares it with the active calibration id. Changes in button
 * visibility end in layoutButtons, which rebuilds the grid from the buttons that are shown.
 */
#include "property_data_main_p.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include "jox_helper_drawing_p.h"
#include "model_pictures_p.h"
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <manager_core/device_rows.h>

#include <firmware/calibration_state_files.h>

#include <core/connection/connection_entry.h>
#include <core/jox_config_manager.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

namespace JOX {
namespace {

// Links a hardware type to a picture name for ModelPictures. Several types may share a name, as 1,
// 21, 22 and 23 do, but each type should appear once because it becomes the key in modelImages_.
// Types left out, such as 4 or 10, simply show no picture.
struct ModelImage {
    int hwType;
    const char* name;
};

/// The picture of each model with one (vendor 1).
const ModelImage modelImageTable[] = {
    {1, "config_app_vorda"},       {2, "config_app_ulvane"},   {3, "config_app_tolvi"},
    {5, "config_app_fennik"},      {8, "config_app_jorrel"},   {9, "config_app_quenlor"},
    {11, "config_app_vtquorrel"},  {12, "config_app_vtrandel"}, {13, "config_app_plix"},
    {14, "config_app_ombrel"},     {15, "config_app_vt52"},    {16, "config_app_vtluvern"},
    {17, "config_app_vt54"},       {18, "config_app_zarnet"},  {19, "config_app_vtposkal"},
    {20, "config_app_vtmeldra"},   {21, "config_app_vorda"},   {22, "config_app_vorda"},
    {23, "config_app_vorda"},      {24, "config_app_vtcrestor"}};

wxFont captionFont(int size, int weight)
{
    return JOXHelper::makeFont(size, JOXHelper::captionFontFace(), weight);
}

wxFont valueFont(int size)
{
    return JOXHelper::makeFont(size, JOXHelper::valueFontFace(), 400);
}

// The new text is a child of parent, which destroys it; the caller still has to add it to a sizer.
wxStaticText* makeCellText(wxWindow* parent, const wxString& label, const wxFont& font, const wxColour& fg,
                       const wxColour& bg)
{
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    text->SetFont(font);
    text->SetForegroundColour(fg);
    text->SetBackgroundColour(bg);
    return text;
}

} // namespace

// Shared by the device status and the status message, which switch between these two colours. The
// software state text takes okColour at creation, and updateUnit changes only its label.
const wxColour PropertyDataMain::okColour{30, 170, 55};
const wxColour PropertyDataMain::alertColour{230, 61, 61};

// The order matters: the cards and buttonPanel_ must exist before they are sized or added to the
// sizers. updateCalibrationButton comes last because it ends in layoutButtons, which needs all six
// buttons and swaps the placeholder grid for the real one.
PropertyDataMain::PropertyDataMain(wxWindow* parent, wxWindowID id, bool admin, bool calibrationEnabled)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      adminMode(admin), calibrationEnabled_(calibrationEnabled)
{
    SetBackgroundColour(JOXColours::background());
    createStatusCard();
    createImageCard();
    // A width of -1 leaves the width to the sizer. The height of 240 is counted again in the
    // minimum size set by layoutButtons, so change both together.
    statusCard_->SetMinSize(wxSize(-1, FromDIP(240)));
    imageCard_->SetMinSize(wxSize(-1, FromDIP(240)));
    auto* cards = new wxBoxSizer(wxHORIZONTAL);
    cards->Add(statusCard_, 1, wxEXPAND | wxRIGHT, FromDIP(8));
    cards->Add(imageCard_, 1, wxEXPAND);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(cards, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(30));
    createButtons();
    main->Add(buttonPanel_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(30));
    SetSizer(main);
    updateCalibrationButton();
}

void PropertyDataMain::createStatusCard()
{
    const wxColour panel = JOXColours::panelBackground();
    statusCard_ = new JOXCardPanel(this, wxID_ANY, JOXColours::accentCyan(), 3, 8);
    auto* statusSizer = new wxBoxSizer(wxVERTICAL);
    statusSizer->Add(makeCellText(statusCard_, "DEVICE STATUS", captionFont(8, 700), JOXColours::accentCyan(), panel), 0,
                     wxLEFT | wxTOP, FromDIP(24));
    statusSizer->AddStretchSpacer(1);
    statusSizer->Add(createFirmwareRow(), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));
    statusSizer->Add(createStatusRow(), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));
    statusSizer->AddStretchSpacer(1);

    // Pairs each caption with the address of the member that receives its value control, so the
    // loop can create the row and fill the member in one step.
    const std::pair<const char*, wxStaticText**> rows[] = {{"HW VERSION", &hwVersionValue_},
                                                            {"CONNECTION", &connectionValue_},
                                                            {"UPTIME", &uptimeValue_},
                                                            {"SERVICE ID", &serviceIdValue_}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        wxPanel* row = createInfoRow(statusCard_, rows[i].first, *rows[i].second);
        statusSizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));
        // The last row is taken as the service id row, so SERVICE ID has to stay at the end of the
        // table. Stretch spacers go only between rows; below the last one a fixed gap follows.
        if (i + 1 < std::size(rows))
            statusSizer->AddStretchSpacer(1);
        else
            serviceIdRow_ = row;
    }
    // Stays hidden until setServiceId receives a usable id; a hidden row takes no space in the
    // sizer.
    serviceIdRow_->Hide();
    statusSizer->AddSpacer(FromDIP(24));
    statusCard_->SetSizer(statusSizer);
}

// Version and software state are separate controls so that they can have different colours. They
// sit side by side without a gap, because the state label brings its own " | " separator.
wxPanel* PropertyDataMain::createFirmwareRow()
{
    const wxColour panel = JOXColours::panelBackground();
    auto* firmwareRow = new wxPanel(statusCard_, wxID_ANY);
    firmwareRow->SetBackgroundColour(panel);
    auto* firmwareSizer = new wxBoxSizer(wxHORIZONTAL);
    firmwareSizer->Add(makeCellText(firmwareRow, "FIRMWARE", captionFont(8, 400), JOXColours::textSecondary(), panel), 0,
                       wxALIGN_CENTER_VERTICAL);
    firmwareSizer->AddStretchSpacer(1);
    firmwareValue_ = makeCellText(firmwareRow, "", valueFont(10), JOXColours::textPrimary(), panel);
    softwareStateText_ = makeCellText(firmwareRow, "", valueFont(10), okColour, panel);
    firmwareSizer->Add(firmwareValue_, 0, wxALIGN_CENTER_VERTICAL);
    firmwareSizer->Add(softwareStateText_, 0, wxALIGN_CENTER_VERTICAL);
    firmwareRow->SetSizer(firmwareSizer);
    return firmwareRow;
}

// The leading stretch spacer pushes both texts to the right edge. While the message is hidden, its
// 8 pixel border takes no space either.
wxPanel* PropertyDataMain::createStatusRow()
{
    const wxColour panel = JOXColours::panelBackground();
    auto* statusRow = new wxPanel(statusCard_, wxID_ANY);
    statusRow->SetBackgroundColour(panel);
    auto* statusRowSizer = new wxBoxSizer(wxHORIZONTAL);
    statusRowSizer->AddStretchSpacer(1);
    deviceStatusText_ = makeCellText(statusRow, "", valueFont(9), okColour, panel);
    statusMessageText_ = makeCellText(statusRow, "", valueFont(9), okColour, panel);
    statusRowSizer->Add(deviceStatusText_, 0, wxALIGN_CENTER_VERTICAL);
    statusRowSizer->Add(statusMessageText_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(8));
    statusMessageText_->Hide();
    statusRow->SetSizer(statusRowSizer);
    return statusRow;
}

// Creates one hidden image per hardware type up front, so changing device only toggles visibility.
void PropertyDataMain::createImageCard()
{
    imageCard_ = new JOXCardPanel(this, wxID_ANY, JOXColours::accentOrange(), 3, 8);
    auto* imageSizer = new wxBoxSizer(wxVERTICAL);
    imageSizer->AddStretchSpacer(1);
    for (const ModelImage& m : modelImageTable) {
        wxBitmap normal;
        wxBitmap doubled;
        // A model whose pictures can't be loaded gets no map entry; updateUnit then finds nothing
        // and leaves the card empty.
        if (!ModelPictures::modelImages(m.name, normal, doubled))
            continue;
        auto* image = new JOXScalableImage(imageCard_, wxID_ANY, normal, doubled);
        image->SetBackgroundColour(JOXColours::panelBackground());
        image->Hide();
        modelImages_[m.hwType] = image;
    }
    // All images share one sizer. Since hidden ones take no space, the visible one is centred
    // between the two stretch spacers.
    for (const auto& [type, image] : modelImages_)
        imageSizer->Add(image, 0, wxALIGN_CENTER_HORIZONTAL);
    imageSizer->AddStretchSpacer(1);
    imageCard_->SetSizer(imageSizer);
}

void PropertyDataMain::createButtons()
{
    buttonPanel_ = new wxPanel(this, wxID_ANY);
    buttonPanel_->SetBackgroundColour(JOXColours::background());
    // buttons and slots are matched by index, so both lists must keep the same order: index 2 is
    // RebootId here and rebootButton_ below.
    const std::pair<int, const char*> buttons[] = {{BootloaderId, "BOOTLOADER"},   {UpgradeFpgaId, "UPGRADE FPGA"},
                                                   {RebootId, "REBOOT"},           {UpgradeWithId, "UPGRADE WITH"},
                                                   {UpgradeId, "UPGRADE"},         {CalibrationId, "START CALIBRATION"}};
    JOXCustomMenuNavigationButton** slots[] = {&bootloaderButton_, &upgradeFpgaButton_, &rebootButton_,
                                               &upgradeWithButton_, &upgradeButton_,    &calibrationButton_};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* b = new JOXCustomMenuNavigationButton(buttonPanel_, buttons[i].first, buttons[i].second);
        b->setButtonColours(JOXColours::accentOrange(), {240, 154, 0}, {100, 80, 40}, 4);
        b->setLabelFont(captionFont(8, 500));
        b->setLabelColour({71, 42, 0});
        b->SetMinSize(wxSize(-1, FromDIP(34)));
        *slots[i] = b;
    }
    // Shown again only by updateUnit, for the hardware types that offer it.
    upgradeFpgaButton_->Hide();
    // A placeholder that holds no buttons; layoutButtons replaces it.
    buttonPanel_->SetSizer(new wxGridSizer(1, 1, 0, 0));
}

PropertyDataMain::~PropertyDataMain() = default;

// The caption takes all spare width, which pushes the value to the right edge. The value control
// is handed back through the reference, the row itself as the result.
wxPanel* PropertyDataMain::createInfoRow(wxWindow* card, const wxString& caption, wxStaticText*& value)
{
    const wxColour bg = JOXColours::panelBackground();
    auto* row = new wxPanel(card, wxID_ANY);
    row->SetBackgroundColour(bg);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(makeCellText(row, caption, captionFont(8, 400), JOXColours::textSecondary(), bg), 1,
               wxALIGN_CENTER_VERTICAL);
    value = makeCellText(row, "", valueFont(10), JOXColours::textPrimary(), bg);
    sizer->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    row->SetSizer(sizer);
    return row;
}

// A null unit changes nothing, so the previous device stays on display; use clear to empty the
// panel.
void PropertyDataMain::updateUnit(std::shared_ptr<ConnectionEntry> unit)
{
    if (!unit)
        return;
    upgradeFpgaButton_->Hide();
    // The JOX:: prefix is needed: inside the class, the member connectionText() would hide the
    // free function of the same name.
    connectionValue_->SetLabel(JOX::connectionText(unit->getSlot()));
    hwVersionValue_->SetLabel(std::to_string(unit->getHWVersion()));
    firmwareValue_->SetLabel("v" + unit->getVersion().toString());
    // A software status of 0 is shown as BOOTLOADER, any other value as ACTIVE.
    const bool running = unit->getSWStatus() != 0;
    softwareStateText_->SetLabel(wxString::Format(" | %s", running ? "ACTIVE" : "BOOTLOADER"));
    bool alert = false;
    // alert is passed in to be set along with the text, and picks the colour on the next line.
    deviceStatusText_->SetLabel(deviceStatusText(*unit, alert));
    deviceStatusText_->SetForegroundColour(alert ? alertColour : okColour);
    // Every update drops the message, so showStatusMessage has to be called after updateUnit for
    // its text to remain.
    statusMessageText_->SetLabel("");
    statusMessageText_->Hide();
    statusMessageText_->GetParent()->Layout();
    statusMessageText_->GetParent()->Refresh();
    // Offered only in admin mode, and not when the device is already in its bootloader.
    bootloaderButton_->Show(running && adminMode);
    // Must be set before updateCalibrationButton below, which uses it to choose between START and
    // STOP.
    shownElementId_ = unit->getElementId();
    for (const auto& [type, image] : modelImages_)
        image->Hide();
    // Hardware type numbers are interpreted for vendor 1 only; other vendors get neither a picture
    // nor the FPGA button.
    if (unit->getVendorId() == 1) {
        const auto it = modelImages_.find(unit->getHWType());
        if (it != modelImages_.end())
            it->second->Show();
        if (unit->getHWType() == 8 || unit->getHWType() == 23)
            upgradeFpgaButton_->Show();
    }
    updateCalibrationButton();
    for (wxWindow* card : {static_cast<wxWindow*>(statusCard_), static_cast<wxWindow*>(imageCard_)}) {
        card->Layout();
        card->Refresh();
    }
    buttonPanel_->Layout();
    layoutButtons();
    buttonPanel_->Refresh();
    Layout();
    Refresh();
}

// updateUnit leaves this value alone, so it stays until the next call or clear.
void PropertyDataMain::setUptimeText(std::string text)
{
    uptimeValue_->SetLabel(wxString::FromUTF8(text));
}

void PropertyDataMain::setServiceId(std::uint32_t serviceId)
{
    if (serviceIdRow_ == nullptr || serviceIdValue_ == nullptr)
        return;
    // 0 and 0xFFFFFFFF both count as no id and hide the row; an id of 1234 shows it with "1234".
    if (serviceId == 0 || serviceId == 0xFFFFFFFF) {
        serviceIdValue_->SetLabel("");
        serviceIdRow_->Hide();
    } else {
        serviceIdValue_->SetLabel(std::to_string(serviceId));
        serviceIdRow_->Show();
    }
    statusCard_->Layout();
    statusCard_->Refresh();
    Layout();
}

// An empty text hides the message whatever highlight says. The parent row is laid out again
// because the text's width and visibility affect the right-aligned status beside it.
void PropertyDataMain::showStatusMessage(std::string text, bool highlight)
{
    statusMessageText_->SetForegroundColour(highlight ? alertColour : okColour);
    statusMessageText_->SetLabel(wxString::FromUTF8(text));
    statusMessageText_->Show(!text.empty());
    statusMessageText_->GetParent()->Layout();
    statusMessageText_->GetParent()->Refresh();
}

void PropertyDataMain::clear()
{
    for (wxStaticText* t : {firmwareValue_, softwareStateText_, hwVersionValue_, connectionValue_, uptimeValue_})
        t->SetLabel("");
    if (serviceIdValue_ != nullptr)
        serviceIdValue_->SetLabel("");
    if (serviceIdRow_ != nullptr)
        serviceIdRow_->Hide();
    deviceStatusText_->SetLabel("");
    statusMessageText_->SetLabel("");
    statusMessageText_->Hide();
    statusMessageText_->GetParent()->Layout();
    statusMessageText_->GetParent()->Refresh();
    // With 0 stored, no running calibration can match, so the button can't offer STOP while no
    // device is shown.
    shownElementId_ = 0;
    for (const auto& [type, image] : modelImages_)
        image->Hide();
    updateCalibrationButton();
}

// The active id is read afresh on each call, so the button follows a calibration change only when
// something calls this method.
void PropertyDataMain::updateCalibrationButton()
{
    if (calibrationButton_ == nullptr)
        return;
    if (!calibrationEnabled_) {
        calibrationButton_->Hide();
    } else {
        calibrationButton_->Show();
        const std::uint32_t active = readActiveCalibrationId();
        // Both values are treated as no calibration running. Testing them first also keeps an
        // active id of 0 from matching the shownElementId_ of 0 that clear leaves behind.
        if (active == 0 || active == 65530) {
            calibrationButton_->setLabelText("START CALIBRATION");
            calibrationButton_->setButtonColours({30, 170, 55}, {60, 196, 85}, {40, 80, 48}, 4);
            calibrationButton_->setLabelColour({255, 255, 255});
        } else if (active == shownElementId_) {
            // The calibration belongs to the shown device: with active id 120 and shown id 120 the
            // button offers STOP.
            calibrationButton_->setLabelText("STOP CALIBRATION");
            calibrationButton_->setButtonColours({200, 58, 58}, {224, 85, 85}, {100, 50, 50}, 4);
            calibrationButton_->setLabelColour({255, 255, 255});
        } else {
            // Another element is being calibrated, for example active id 120 while 45 is shown.
            // The label is START as in the idle case, but orange instead of green.
            calibrationButton_->setLabelText("START CALIBRATION");
            calibrationButton_->setButtonColours(JOXColours::accentOrange(), {240, 154, 0}, {100, 80, 40}, 4);
            calibrationButton_->setLabelColour({71, 42, 0});
        }
        calibrationButton_->Refresh();
    }
    // Needed in both cases, since showing or hiding the button changes the number of grid cells.
    layoutButtons();
}

void PropertyDataMain::layoutButtons()
{
    // layoutBusy_ makes a nested call return at once if the layout work below leads back here
    // while the grid is being replaced.
    if (layoutBusy_ || buttonPanel_ == nullptr)
        return;
    const wxFont font = captionFont(8, 500);
    std::vector<JOXCustomMenuNavigationButton*> visible;
    for (JOXCustomMenuNavigationButton* b : {bootloaderButton_, upgradeFpgaButton_, rebootButton_, upgradeWithButton_,
                                             upgradeButton_, calibrationButton_}) {
        if (b == nullptr)
            continue;
        b->setLabelFont(font);
        b->SetMinSize(wxSize(-1, FromDIP(34)));
        // IsShown reports the button's own flag, not whether it is on screen, so this also works
        // while the whole panel is hidden.
        if (b->IsShown())
            visible.push_back(b);
    }
    const int n = static_cast<int>(visible.size());
    // Six visible buttons form two rows of three; fewer share one row, so five give 1 x 5. With
    // none visible, the column count is still kept at 1.
    const int rows = n == 6 ? 2 : 1;
    const int columns = n == 6 ? 3 : std::max(n, 1);
    layoutBusy_ = true;
    // Detaches the buttons without destroying them. This must come before they are added to the
    // new grid, as wxWidgets doesn't accept a window that still belongs to another sizer.
    if (wxSizer* old = buttonPanel_->GetSizer())
        old->Clear(false);
    auto* grid = new wxGridSizer(rows, columns, FromDIP(6), FromDIP(6));
    for (JOXCustomMenuNavigationButton* b : visible)
        grid->Add(b, 1, wxEXPAND);
    // Passing true deletes the old sizer, which is empty by now.
    buttonPanel_->SetSizer(grid, true);
    buttonPanel_->Layout();
    buttonRows_ = rows;
    // Card height, two top margins, 8 spare, then the button rows with gaps of 6 between them. At
    // 100% scaling one row gives 240 + 30 + 30 + 8 + 34 = 342, and two rows give 382.
    SetMinSize(wxSize(-1, FromDIP(240) + FromDIP(30) + FromDIP(30) + FromDIP(8) + rows * FromDIP(34) +
                              (rows - 1) * FromDIP(6)));
    Layout();
    layoutBusy_ = false;
}

// These getters read straight from the controls, so they return exactly what is displayed;
// softwareStateText, for instance, includes the leading " | ".
wxString PropertyDataMain::firmwareText() const { return firmwareValue_->GetLabel(); }
wxString PropertyDataMain::softwareStateText() const { return softwareStateText_->GetLabel(); }
wxString PropertyDataMain::deviceStatus() const { return deviceStatusText_->GetLabel(); }
wxColour PropertyDataMain::deviceStatusColour() const { return deviceStatusText_->GetForegroundColour(); }
wxString PropertyDataMain::statusMessage() const { return statusMessageText_->GetLabel(); }
bool PropertyDataMain::statusMessageShown() const { return statusMessageText_->IsShown(); }
wxColour PropertyDataMain::statusMessageColour() const { return statusMessageText_->GetForegroundColour(); }
wxString PropertyDataMain::hwVersionText() const { return hwVersionValue_->GetLabel(); }
wxString PropertyDataMain::connectionText() const { return connectionValue_->GetLabel(); }
wxString PropertyDataMain::uptimeText() const { return uptimeValue_->GetLabel(); }
wxString PropertyDataMain::serviceIdText() const { return serviceIdValue_->GetLabel(); }
bool PropertyDataMain::serviceIdShown() const { return serviceIdRow_->IsShown(); }

// updateUnit hides all images before showing one, so at most one can match; -1 means no picture is
// shown.
int PropertyDataMain::shownImageType() const
{
    for (const auto& [type, image] : modelImages_)
        if (image->IsShown())
            return type;
    return -1;
}

// Returns the button even while it is hidden, and nullptr for an unknown id.
JOXCustomMenuNavigationButton* PropertyDataMain::button(int id) const
{
    switch (id) {
    case UpgradeId: return upgradeButton_;
    case UpgradeWithId: return upgradeWithButton_;
    case UpgradeFpgaId: return upgradeFpgaButton_;
    case RebootId: return rebootButton_;
    case BootloaderId: return bootloaderButton_;
    case CalibrationId: return calibrationButton_;
    default: return nullptr;
    }
}

} // namespace JOX
