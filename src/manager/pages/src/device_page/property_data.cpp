/*
 * Shows one unit's settings in a scrolled panel and gathers what the user changed for sending. The
 * constructor builds all fields and editor pages once; Update() then fills them for a unit, shows
 * the rows that fit its type and attaches the matching editors, while clear() returns to the state
 * without a unit. The values last read from the unit are kept as text beside the fields, and
 * comparing the two tells whether anything was modified. sendConfigExt() passes both sets to the
 * network changes, which call back through ChangeHost, and stores the outcome in flags and notes.
 * pageBuilt_ and layoutInProgress_ keep handlers from acting on a half-built or half-laid-out
 * page.
 */
#include "property_data_p.h"

#include <manager_ui/dialog_helper.h>
#include <views_contract/imanage_app.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include "property_data_main_p.h"
#include "reconnection_dialog_p.h"
#include "../unit_editors/factory_page_builder_p.h"
#include <manager_pages/device_page/vexo_helper_dialogs.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <manager_core/unit_network_changes.h>
#include <manager_core/vexo_helper.h>

#include <runtime/iconnection_manager.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/wupdlock.h>

#include <exception>
#include <memory>

namespace JOX {
namespace {

// Stands in when the unit reports no mask, and fills an empty mask field when its row appears.
constexpr const char* defaultMask = "255.255.255.0";

/// The index a stereo-link or slot box carries as its client object.
class SwitchIndex : public wxClientData {
public:
    explicit SwitchIndex(int index) : index(index) {}
    int index;
};

// Filters single characters only, so a text such as "999..1" passes here. The number of parts and
// their range are checked later by checkParts() and its callers.
wxTextValidator makeIpValidator()
{
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    wxArrayString allowed;
    for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."})
        allowed.Add(c);
    validator.SetIncludes(allowed);
    return validator;
}

/// Detaches `target` from `sizer` or from the first nested sizer holding it.
bool detachSizerRecursive(wxSizer* sizer, wxSizer* target)
{
    // A null target is normal: most rows have no sizer of their own, and layoutDefaultPanel()
    // passes theirs along without asking.
    if (sizer == nullptr || target == nullptr)
        return false;
    // Detach takes the sizer out without deleting it, so from here on the caller decides about its
    // lifetime.
    if (sizer->Detach(target))
        return true;
    for (wxSizerItem* item : sizer->GetChildren())
        if (item->IsSizer() && detachSizerRecursive(item->GetSizer(), target))
            return true;
    return false;
}

/// Checks one IP-like text part by part; `marked` tells what was wrong.
enum class PartCheck { Good, NotANumber, OutOfRange };

PartCheck checkParts(const std::vector<std::string>& parts, std::string& error)
{
    for (const std::string& part : parts) {
        try {
            std::size_t used = 0;
            const int value = std::stoi(part, &used);
            if (value < 0 || value > 255)
                return PartCheck::OutOfRange;
        } catch (const std::invalid_argument& e) {
            error = e.what();
            return PartCheck::NotANumber;
        } catch (const std::out_of_range&) {
            return PartCheck::OutOfRange;
        }
    }
    return PartCheck::Good;
}

} // namespace

/// What the network changes borrow from the panel: its fields, its dialogs
/// and the manager page's MIDI mappings.
class PropertyData::ChangeHost : public INetworkChangeHost {
public:
    // Made on the stack in sendConfigExt() for the length of one apply, so the plain reference to
    // the panel cannot outlive it. The manager page may be null.
    ChangeHost(PropertyData& panel, IManageApp* manageApp) : panel_(panel), manageApp_(manageApp) {}

    bool canChangeElementId(std::uint32_t newId) override
    {
        return VexoHelper::canChangeElementId(newId, panel_.connectionManager_);
    }
    // The dialog helper answers 0 for yes, hence the comparison.
    bool confirm(const std::string& question) override { return DialogHelper::askYesNo(question) == 0; }
    int askYesNoCancel(const std::string& question) override { return DialogHelper::askYesNoCancel(question); }
    void markInvalid(NetworkField field) override
    {
        // Any field other than Ip and Mask lands on the ID field.
        panel_.markFieldInvalid(field == NetworkField::Ip     ? panel_.ipField_
                                : field == NetworkField::Mask ? panel_.ipMaskField_
                                                              : panel_.idField_);
        // Remembered so that pageRefusalText() adds the rules for addresses, masks and IDs to its
        // message.
        panel_.networkFieldsMarked_ = true;
    }
    void setReportedIpAddress(const std::string& ip) override { panel_.setReportedIpAddress(ip); }
    bool hasMidiMappings(std::uint32_t elementId) override
    {
        // Without a manager page there are no mappings to report, and changeMidiElementId() below
        // does nothing.
        return manageApp_ != nullptr && manageApp_->hasMidiMapping(elementId);
    }
    void changeMidiElementId(std::uint32_t oldId, std::uint32_t newId) override
    {
        if (manageApp_ != nullptr)
            manageApp_->changeMidiElementId(oldId, newId);
    }
    bool waitForReconnection(std::uint32_t elementId) override
    {
        // The dialog hangs on the panel's parent where there is one, and on the panel itself
        // otherwise. Timing and duration are the values last given to setReconnection().
        ReconnectionDialog dialog(panel_.GetParent() != nullptr ? panel_.GetParent() : &panel_, "Reconnecting");
        dialog.setTiming(panel_.reconnectTiming_);
        return dialog.waitForReconnection(panel_.connectionManager_, elementId, panel_.reconnectSeconds_);
    }
    void sendChangedParameters(std::uint32_t elementId) override
    {
        for (DefaultHWConfigBase* editor : panel_.editors_->factoryEditors())
            editor->sendChangedParameters(panel_.connectionManager_, elementId);
    }
    bool checkChangedParameters() override
    {
        // Every editor, so that each refused field is marked.
        bool fit = true;
        // The call stands to the left of fit on purpose: with the operands swapped, && would skip
        // the remaining editors after the first refusal.
        for (DefaultHWConfigBase* editor : panel_.editors_->factoryEditors())
            fit = editor->checkChangedParameters() && fit;
        return fit;
    }

private:
    PropertyData& panel_;
    IManageApp* manageApp_;
};

// The event handlers are bound after the content is built, so size and text events raised during
// building do not reach them. The closing updateLayout() makes up for the layouts missed
// meanwhile.
PropertyData::PropertyData(IConnectionManager* manager, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style, bool adminMode, bool hiddenAdminMode)
    : wxScrolledWindow(parent, id, pos, size, style, "panel"), connectionManager_(manager), adminMode_(adminMode),
      hiddenAdminMode_(hiddenAdminMode), editors_(std::make_unique<UnitEditorSet>())
{
    SetBackgroundColour(JOXColours::background());
    // One scroll unit is 10 pixels in both directions; the custom scroll bars count in these units
    // as well.
    SetScrollRate(10, 10);
    // The native bars stay hidden because setScrollBars() connects the program's own.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    {
        // About a thousand fields are created below: frozen, the toolkit lays
        // the panel out once instead of after every new child.
        wxWindowUpdateLocker freeze(this);
        SetSizer(buildContent(manager), true);
    }
    Bind(wxEVT_SIZE, &PropertyData::onSize, this);
    Bind(wxEVT_BUTTON, &PropertyData::onPlixSetDefault, this, PropertyIds::PlixSetDefault);
    Bind(wxEVT_TEXT_MAXLEN, &PropertyData::onFieldTooLong, this);
    updateLayout();
}

PropertyData::~PropertyData()
{
    // The two check-box grids belong to their rows, not to a layout sizer.
    for (wxSizer* grid : {static_cast<wxSizer*>(linksGrid_), static_cast<wxSizer*>(slotsGrid_)}) {
        // A grid whose row is visible sits in a cell of the panel's sizer, which deletes its
        // nested sizers when the panel goes. Taking it out first prevents a second delete; a grid
        // of a hidden row is in no sizer and is simply not found.
        if (defaultPanel_ != nullptr)
            detachSizerRecursive(defaultPanel_->GetSizer(), grid);
        // Deleting a sizer leaves its windows alone; the check boxes are children of the panel and
        // go with it.
        delete grid;
    }
}

// Needs defaultPanel_, so createFieldPanels() has to run before the first label is made.
wxStaticText* PropertyData::makeLabel(const wxString& text)
{
    auto* label = new wxStaticText(defaultPanel_, wxID_ANY, text);
    label->SetFont(JOXHelper::makeFont(8, JOXHelper::FACE_INTER, 400));
    label->SetForegroundColour(JOXColours::textSecondary());
    label->SetBackgroundColour(JOXColours::panelBackground());
    return label;
}

// The order of the calls matters. Panels come before the fields they hold, rows_ is assigned
// before createDefaultEditors() appends to it, and the factory pages are built before createCard()
// puts them into a sizer.
wxSizer* PropertyData::buildContent(IConnectionManager* manager)
{
    pageBuilt_ = false;
    connectionManager_ = manager;
    statusPanel_ = new PropertyDataMain(this, wxID_ANY, adminMode_, hiddenAdminMode_);
    statusPanel_->Show();
    createFieldPanels();
    createFields();
    createSwitchGrids();

    // Each entry holds label, control, sizer and the wide flag, in the order in which the rows
    // appear on the page. A row counts as visible when its label is shown, so label and content
    // must be shown and hidden together.
    rows_ = {{idLabel_, idField_, nullptr, false},         {dhcpLabel_, dhcpSwitch_, nullptr, false},
             {ipLabel_, ipField_, nullptr, false},         {ipMaskLabel_, ipMaskField_, nullptr, false},
             {macLabel_, macField_, nullptr, false},       {udpPortLabel_, udpPortField_, nullptr, false},
             {modeLabel_, modeChoice_, nullptr, false},    {linksLabel_, nullptr, linksGrid_, true},
             {slotsLabel_, nullptr, slotsGrid_, true}};
    createDefaultEditors();
    buildFactoryPages(manager);

    createCard();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(statusPanel_, 0, wxEXPAND);
    top->Add(cardPanel_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(30));
    // Must be set before hideUnitFields(), which returns at once on an unbuilt page and would
    // leave all rows visible.
    pageBuilt_ = true;
    hideUnitFields();
    layoutDefaultPanel();
    return top;
}

void PropertyData::createFieldPanels()
{
    // Both panels start as children of this window, because fields and pages need a parent now;
    // createCard() moves them onto the card later.
    advancedPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    advancedPanel_->SetBackgroundColour(JOXColours::panelBackground());
    advancedPanel_->SetForegroundColour(JOXColours::textPrimary());
    // The factory pages' labels and fields take the panel's font.
    advancedPanel_->SetFont(JOXHelper::makeFont(8, JOXHelper::FACE_INTER, 400));
    // With this style the system does not erase the background, and the buffered paint DC relies
    // on it. The handler therefore has to cover the whole area itself.
    advancedPanel_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    advancedPanel_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(advancedPanel_);
        dc.SetBackground(wxBrush(JOXColours::panelBackground()));
        dc.Clear();
    });
    defaultPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    defaultPanel_->SetBackgroundColour(JOXColours::panelBackground());
}

void PropertyData::createFields()
{
    idLabel_ = makeLabel("ID");
    ipLabel_ = makeLabel("IP");
    ipMaskLabel_ = makeLabel("IP MASK");
    macLabel_ = makeLabel("MAC");
    udpPortLabel_ = makeLabel("UDP PORT");
    modeLabel_ = makeLabel("COMMUNICATION MODE");
    dhcpLabel_ = makeLabel("DHCP");
    linksLabel_ = makeLabel("STEREO LINKS");
    slotsLabel_ = makeLabel("I.A.C.");

    // The ID and IP fields share one window id, so a handler bound to that id receives events from
    // both and has to tell them apart by the event's object.
    idField_ = new JOXCustomTextCtrl(defaultPanel_, PropertyIds::IdAndIpFields, "", true, wxDefaultPosition,
                                     wxDefaultSize, wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_DIGITS));
    // Five digits are enough for IDs up to 65535. Administrators may type longer ones;
    // setAdminMode() switches the limit with the same number.
    if (!adminMode_)
        idField_->SetMaxLength(5);
    ipField_ = new JOXCustomTextCtrl(defaultPanel_, PropertyIds::IdAndIpFields, "", true, wxDefaultPosition,
                                     wxDefaultSize, wxTE_PROCESS_ENTER, makeIpValidator());
    ipMaskField_ = new JOXCustomTextCtrl(defaultPanel_, PropertyIds::IpMaskField, "", true, wxDefaultPosition,
                                         wxDefaultSize, wxTE_PROCESS_ENTER, makeIpValidator());
    macField_ = new JOXCustomTextCtrl(defaultPanel_, wxID_ANY, "", false);
    udpPortField_ = new JOXCustomTextCtrl(defaultPanel_, wxID_ANY, "", false);
    dhcpSwitch_ = new JOXToggleSwitch(defaultPanel_, PropertyIds::DhcpSwitch, 1);
    dhcpSwitch_->SetValue(1);
    // The position in this list is the mode value itself: showNetworkSettings() selects by the
    // number read from the unit and the selection is compared with it. So ON is 0 and AUTO is 3,
    // and reordering the texts would change their meaning.
    const wxString modes[] = {"ON", "OFF", "TIME BASED", "AUTO"};
    modeChoice_ = new JOXCustomDropdown(defaultPanel_, PropertyIds::CommunicationMode, wxDefaultPosition,
                                        wxDefaultSize, 4, modes);
}

void PropertyData::createSwitchGrids()
{
    linksGrid_ = new wxFlexGridSizer(1, 9, FromDIP(4), FromDIP(5));
    for (std::size_t i = 0; i < stereoLinkBoxes_.size(); ++i) {
        // Labels count from 1, the carried index from 0: the first box reads "S1-S2" and carries
        // 0. That index is the one showSwitchStates() uses to find a box for a switch reported by
        // the unit.
        stereoLinkBoxes_[i] = makeSwitchBox(PropertyIds::StereoLinkBox, wxString::Format("S%zu-S%zu", i + 1, i + 2), i);
        linksGrid_->Add(stereoLinkBoxes_[i], 1, wxEXPAND);
    }
    slotsGrid_ = new wxFlexGridSizer(1, 8, FromDIP(4), FromDIP(5));
    for (std::size_t i = 0; i < slotBoxes_.size(); ++i) {
        slotBoxes_[i] = makeSwitchBox(PropertyIds::SlotBox, wxString::Format("Slot %zu", i + 1), i);
        slotsGrid_->Add(slotBoxes_[i], 1, wxEXPAND);
    }
}

JOXCustomCheckBox* PropertyData::makeSwitchBox(int id, const wxString& label, std::size_t index)
{
    auto* box = new JOXCustomCheckBox(defaultPanel_, id, label, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // The box takes ownership of the client object and deletes it with itself; switchIndexOf()
    // reads it back.
    box->SetClientObject(new SwitchIndex(static_cast<int>(index)));
    box->SetForegroundColour(JOXColours::textSecondary());
    return box;
}

void PropertyData::createCard()
{
    cardPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    cardPanel_->SetBackgroundColour(JOXColours::background());
    cardPanel_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    cardPanel_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(cardPanel_);
        // The full rectangle is painted in the page colour first, so that the corners outside the
        // rounded shape blend into the page. If no graphics context can be made, the card stays in
        // that plain colour.
        dc.SetBrush(wxBrush(JOXColours::background()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        const wxSize size = cardPanel_->GetClientSize();
        dc.DrawRectangle(0, 0, size.x, size.y);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc)
            return;
        gc->SetBrush(wxBrush(JOXColours::panelBackground()));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRoundedRectangle(0, 0, size.x, size.y, 8.0);
    });
    // A sizer may manage only children of its own window, so both panels have to change parent
    // before cardSizer takes them.
    advancedPanel_->Reparent(cardPanel_);
    defaultPanel_->Reparent(cardPanel_);
    auto* pages = new wxBoxSizer(wxVERTICAL);
    // The order in which pages are stacked is separate from the order in which they were built; an
    // editor without a page is passed over.
    for (DefaultHWConfigBase* editor : editors_->pageOrder())
        if (editor->pagePanel != nullptr)
            pages->Add(editor->pagePanel, 0, wxALIGN_CENTER_HORIZONTAL);
    advancedPanel_->SetSizer(pages);
    // What the last APPLY did not bring to the unit, above the factory page
    // (a sibling of the pages' panel: a child of it would take part in the
    // pages' keyboard order).
    refusalNote_ = new wxStaticText(cardPanel_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "refusalNote");
    refusalNote_->SetForegroundColour(FactoryPageBuilder::refusedTextColour());
    refusalNote_->SetBackgroundColour(JOXColours::panelBackground());
    refusalNote_->Hide();
    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    cardSizer->Add(refusalNote_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, FromDIP(24));
    // The factory pages take all the card's width they can: a few are
    // nearly as wide as the panel.
    cardSizer->Add(advancedPanel_, 0, wxEXPAND | wxALL, FromDIP(12));
    cardSizer->Add(defaultPanel_, 0, wxEXPAND | wxALL, FromDIP(24));
    cardPanel_->SetSizer(cardSizer);
    // The panel opens on the default page; showAdvancedSettings() swaps the two.
    advancedPanel_->Hide();
}

// Either bar may be null, which leaves that direction without a bar. The callbacks hold this
// panel's pointer, so the bars must not report scrolling after the panel is gone.
void PropertyData::setScrollBars(JOXCustomScrollBar* vertical, JOXCustomScrollBar* horizontal)
{
    verticalBar_ = vertical;
    horizontalBar_ = horizontal;
    if (verticalBar_ != nullptr)
        verticalBar_->setOnScroll([this](int p) {
            // Scroll counts in scroll units, and -1 leaves the other direction where it is.
            Scroll(-1, p);
            updateScrollBars();
        });
    if (horizontalBar_ != nullptr)
        horizontalBar_->setOnScroll([this](int p) {
            Scroll(p, -1);
            updateScrollBars();
        });
    updateScrollBars();
}

void PropertyData::updateScrollBars()
{
    if (verticalBar_ == nullptr && horizontalBar_ == nullptr)
        return;
    int x = 0;
    int y = 0;
    // View start, page size and line count are all in scroll units, so they can go to the bar
    // unconverted: with 10 pixels per unit, a view moved down by 30 pixels gives y = 3.
    GetViewStart(&x, &y);
    if (verticalBar_ != nullptr)
        verticalBar_->SetScrollbar(y, GetScrollPageSize(wxVERTICAL), GetScrollLines(wxVERTICAL));
    if (horizontalBar_ != nullptr)
        horizontalBar_->SetScrollbar(x, GetScrollPageSize(wxHORIZONTAL), GetScrollLines(wxHORIZONTAL));
}

// Lays the sizer over the whole scrollable area instead of the visible part. The origin is shifted
// by the scroll position: scrolled down by 30 pixels, the content starts at y = -30. Starting at 0
// would make the children jump while the view stays scrolled.
bool PropertyData::Layout()
{
    wxSizer* sizer = GetSizer();
    if (sizer == nullptr)
        return wxScrolledWindow::Layout();
    const wxSize client = GetClientSize();
    const wxSize virt = GetVirtualSize();
    sizer->SetDimension(CalcScrolledPosition(wxPoint(0, 0)),
                        wxSize(std::max(client.x, virt.x), std::max(client.y, virt.y)));
    return true;
}

// Scrolling that did not start at the custom bars passes through here too, so the bars follow it.
void PropertyData::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxScrolledWindow::ScrollWindow(dx, dy, rect);
    updateScrollBars();
}

// Works from the inside out: the inner panels first, then the card and the status panel, then this
// window, and last the virtual size and the bars, which depend on the result.
void PropertyData::updateLayout()
{
    // Laying out can raise size events that lead back here or to onSize(); the flag ends that
    // circle.
    if (layoutInProgress_)
        return;
    layoutInProgress_ = true;
    // Thaw is called below only if this call did the freezing, so a caller's own freeze stays in
    // force until the caller ends it.
    const bool froze = !IsFrozen();
    if (froze)
        Freeze();
    for (wxWindow* w : {static_cast<wxWindow*>(defaultPanel_), static_cast<wxWindow*>(advancedPanel_),
                        static_cast<wxWindow*>(cardPanel_), static_cast<wxWindow*>(statusPanel_)})
        if (w != nullptr)
            w->Layout();
    Layout();
    FitInside();
    updateScrollBars();
    if (froze)
        Thaw();
    layoutInProgress_ = false;
}

void PropertyData::onSize(wxSizeEvent& event)
{
    // Lets the base class handle the event as well.
    event.Skip();
    auto ready = [this] {
        const wxSize client = GetClientSize();
        return pageBuilt_ && !layoutInProgress_ && !IsFrozen() && client.x >= 2 && client.y >= 2;
    };
    if (!ready())
        return;
    // The work is put off until the current event is finished. The conditions are tested again
    // then, as the page may have been frozen, shrunk below 2 pixels or entered a layout in the
    // meantime.
    CallAfter([this, ready] {
        if (!ready())
            return;
        layoutInProgress_ = true;
        FitInside();
        updateScrollBars();
        layoutInProgress_ = false;
    });
}

void PropertyData::onPlixSetDefault(wxCommandEvent&)
{
    editors_->plix.setDefaults();
}

// Searches the factory editors for the one that owns the field which sent the event. The note
// names the field, its channel and its limit; an event from a field that no factory page describes
// is passed on.
void PropertyData::onFieldTooLong(wxCommandEvent& event)
{
    for (const DefaultHWConfigBase* editor : editors_->factoryEditors()) {
        const auto at = editor->positionOf(event.GetEventObject());
        const FactoryPages::PageDescription* page = FactoryPages::pageFor(editor->hardwareType());
        if (!at || page == nullptr)
            continue;
        const auto [channel, param] = *at;
        const int length = page->field(channel, param).maxLength;
        showRefusalNote({editor->fieldName(channel, param) + ", channel " + std::to_string(channel) +
                         ": takes at most " + std::to_string(length) + " characters; the key was not taken"});
        return;
    }
    event.Skip();
}

wxString PropertyData::fieldFontFace()
{
    // Asks for the preferred face and looks at what the system really delivered. If that is a
    // different face, the fallback is used. The static keeps the first answer, so the test font is
    // made once.
    static const wxString face = [] {
        const wxFont font = JOXHelper::makeFont(10, JOXHelper::FACE_MANROPE, 400);
        return font.GetFaceName() == JOXHelper::FACE_MANROPE ? JOXHelper::FACE_MANROPE : JOXHelper::FACE_NOTO_SANS;
    }();
    return face;
}

// Runs after rows_ has its fixed entries, since the editors' rows are appended behind them. All
// controls land on the default panel and share its layout.
void PropertyData::createDefaultEditors()
{
    std::vector<DefaultSettingsConfig*> all = editors_->ledEditors();
    all.insert(all.end(), editors_->modelDefaultEditors().begin(), editors_->modelDefaultEditors().end());
    for (DefaultSettingsConfig* editor : all) {
        editor->setConnectionManager(connectionManager_);
        editor->createControls(defaultPanel_);
        editor->setReconnectWait([this](wxWindow* parent, IConnectionManager* manager, std::uint32_t id) {
            // The timing and the number of seconds are read when the wait begins, not when the
            // callback is set, so a later setReconnection() still takes effect. The result is
            // dropped; the editor gets no answer from here.
            ReconnectionDialog dialog(parent != nullptr ? parent : this, "Reconnecting");
            dialog.setTiming(reconnectTiming_);
            (void)dialog.waitForReconnection(manager, id, reconnectSeconds_);
        });
        editor->reset();
        for (int row = 0; row < editor->getRowCount(); ++row) {
            // Column 0 holds the label and column 1 the control. A row whose first cell is not a
            // static text is left out, because the layout judges visibility by the label.
            auto* label = dynamic_cast<wxStaticText*>(editor->getControl(row, 0));
            wxWindow* control = editor->getControl(row, 1);
            if (label == nullptr)
                continue;
            label->SetFont(JOXHelper::makeFont(8, JOXHelper::FACE_INTER, 400));
            label->SetForegroundColour(JOXColours::textSecondary());
            label->SetBackgroundColour(JOXColours::panelBackground());
            if (auto* list = dynamic_cast<JOXCustomDropdown*>(control)) {
                list->SetFont(JOXHelper::makeFont(10, fieldFontFace(), 400));
                list->SetForegroundColour(wxColour(180, 190, 205));
                list->SetBackgroundColour(JOXColours::controlBackground());
                list->SetMinSize(wxSize(-1, FromDIP(28)));
            }
            // Not wide, so these rows flow into the three-column part together with the ID and
            // network rows.
            rows_.push_back({label, control, nullptr, false});
        }
    }
}

void PropertyData::buildFactoryPages(IConnectionManager* manager)
{
    // vt54's page reads the second administration level while it is built.
    editors_->vt54.hiddenAdminMode = hiddenAdminMode_;
    for (DefaultHWConfigBase* editor : editors_->buildOrder()) {
        // Mode and connection are set before buildPage(), so a page can rely on them while it
        // creates its controls.
        editor->adminMode = adminMode_;
        editor->setConnectionManager(manager);
        editor->buildPage(advancedPanel_);
    }
}

// Rebuilds the sizers of the default page from the rows now visible. Callers show or hide labels
// and controls first and then call this; nothing moves until they do.
void PropertyData::layoutDefaultPanel()
{
    std::vector<bool> visibility;
    visibility.reserve(rows_.size());
    // IsShown tells the label's own state even while the whole panel is hidden, so the page can be
    // arranged behind the factory page.
    for (const FieldRow& row : rows_)
        visibility.push_back(row.label->IsShown());
    // The same set of rows needs no new sizers; changed values alone do not get past this point.
    if (defaultPanel_->GetSizer() != nullptr && visibility == rowVisibility_)
        return;
    rowVisibility_ = visibility;
    if (wxSizer* old = defaultPanel_->GetSizer()) {
        // The two grids are reused in the next layout, so they must leave the old sizer before it
        // is deleted with everything nested in it.
        for (const FieldRow& row : rows_)
            detachSizerRecursive(old, row.sizer);
        // False keeps the windows alive; labels and controls go into the new sizer below.
        old->Clear(false);
        defaultPanel_->SetSizer(nullptr, true);
    }
    std::vector<const FieldRow*> normal;
    std::vector<const FieldRow*> wide;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (visibility[i])
            (rows_[i].wide ? wide : normal).push_back(&rows_[i]);

    const int lineGap = FromDIP(16);
    const int cellGap = FromDIP(34);
    const int labelGap = FromDIP(4);
    auto switchCell = [](const FieldRow& row) {
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        cell->Add(row.label, 0, wxALIGN_CENTER_VERTICAL);
        cell->AddStretchSpacer(1);
        cell->Add(row.control, 0, wxALIGN_CENTER_VERTICAL);
        return cell;
    };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Rounds up: 7 rows give (7 + 2) / 3 = 3 lines, 6 rows give 2, and none gives 0.
    const std::size_t lines = (normal.size() + 2) / 3;
    for (std::size_t line = 0; line < lines; ++line) {
        auto* lineSizer = new wxBoxSizer(wxHORIZONTAL);
        for (std::size_t c = 0; c < 3; ++c) {
            if (c > 0)
                lineSizer->AddSpacer(cellGap);
            const std::size_t index = line * 3 + c;
            // Empty places get a stretch of the same weight, so that with 7 rows the last one
            // keeps a third of the width instead of spreading over the line.
            if (index >= normal.size()) {
                lineSizer->AddStretchSpacer(1);
                continue;
            }
            const FieldRow& row = *normal[index];
            row.label->SetMinSize(wxDefaultSize);
            wxSizer* cell = nullptr;
            // A toggle sits on the same line as its label, pushed to the right edge of the cell;
            // other controls go under their label and fill the width.
            if (dynamic_cast<JOXToggleSwitch*>(row.control) != nullptr) {
                cell = switchCell(row);
            } else {
                cell = new wxBoxSizer(wxVERTICAL);
                cell->Add(row.label, 0, wxBOTTOM, labelGap);
                if (row.control != nullptr)
                    cell->Add(row.control, 0, wxEXPAND);
                else if (row.sizer != nullptr)
                    cell->Add(row.sizer, 0, wxEXPAND);
            }
            lineSizer->Add(cell, 1, wxEXPAND);
        }
        sizer->Add(lineSizer, 0, wxEXPAND | wxTOP, line == 0 ? 0 : lineGap);
    }
    // Wide rows follow below the columns, one per line and centred. In the first part a control
    // goes before a sizer, here the sizer goes first.
    for (const FieldRow* row : wide) {
        wxSizer* cell = nullptr;
        if (dynamic_cast<JOXToggleSwitch*>(row->control) != nullptr) {
            cell = switchCell(*row);
        } else {
            cell = new wxBoxSizer(wxVERTICAL);
            cell->Add(row->label, 0, wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, labelGap);
            if (row->sizer != nullptr)
                cell->Add(row->sizer, 0, wxALIGN_CENTER_HORIZONTAL);
            else if (row->control != nullptr)
                cell->Add(row->control, 0, wxALIGN_CENTER_HORIZONTAL);
        }
        sizer->Add(cell, 0, wxEXPAND | wxTOP, lineGap);
    }
    defaultPanel_->SetSizer(sizer, true);
    defaultPanel_->Layout();
    if (defaultPanel_->GetParent() != nullptr)
        defaultPanel_->GetParent()->Layout();
}

// Leaves the ID row alone, so it stays visible without a unit. It changes visibility only; callers
// follow with layoutDefaultPanel() to close the gaps.
void PropertyData::hideUnitFields()
{
    if (!pageBuilt_)
        return;
    ioVariant_ = false;
    for (wxWindow* w : std::initializer_list<wxWindow*>{macField_, macLabel_, ipField_, ipLabel_, ipMaskField_,
                                                        ipMaskLabel_, udpPortLabel_, udpPortField_, dhcpSwitch_,
                                                        dhcpLabel_, modeLabel_, modeChoice_, linksLabel_, slotsLabel_})
        w->Hide();
    for (JOXCustomCheckBox* box : stereoLinkBoxes_)
        box->Hide();
    for (JOXCustomCheckBox* box : slotBoxes_)
        box->Hide();
    for (DefaultHWConfigBase* editor : editors_->factoryEditors())
        editor->reset();
    resetDefaultEditors();
}

// Shows the rows of a networked unit. The mask row is not handled here, because it also depends on
// the DHCP switch; updateIpMaskRow() decides about it.
void PropertyData::showNetworkRows(bool withDhcp, bool withLinks, bool withCommunicationMode)
{
    if (!pageBuilt_)
        return;
    macField_->Show();
    macLabel_->Show();
    if (withDhcp) {
        dhcpSwitch_->Show();
        dhcpLabel_->Show();
    }
    ipField_->Show();
    ipField_->resetHighlightColour();
    ipLabel_->Show();
    udpPortLabel_->Show();
    udpPortField_->Show();
    modeLabel_->Show(withCommunicationMode);
    modeChoice_->Show(withCommunicationMode);
    for (JOXCustomCheckBox* box : stereoLinkBoxes_)
        box->Show(withLinks);
    linksLabel_->Show(withLinks);
    for (JOXCustomCheckBox* box : slotBoxes_)
        box->Show(withLinks);
    slotsLabel_->Show(withLinks);
}

void PropertyData::resetDefaultEditors()
{
    for (DefaultSettingsConfig* editor : editors_->ledEditors())
        editor->reset();
    for (DefaultSettingsConfig* editor : editors_->modelDefaultEditors())
        editor->reset();
}

// Fills the page for the unit `id`. The editors are reset before the unit is looked up, so when it
// cannot be found no editor stays tied to the previous one. After that come the status, the
// network rows or their hiding, the editors and finally the layout.
void PropertyData::Update(IConnectionManager* manager, std::uint32_t id)
{
    if (!pageBuilt_)
        return;
    JOX_TRACE_SCOPE("JOX::PropertyData::Update", LogLevel::Info);
    wxWindowUpdateLocker freeze(this);
    // Edit locks and the refusal note are dropped only on a change of unit. A refresh of the same
    // unit must not take them away while the user is working.
    if (id != shownElementId_) {
        ipField_->unlockEditing();
        ipMaskField_->unlockEditing();
        idField_->unlockEditing();
        shownElementId_ = id;
        showRefusalNote({});
    }
    for (DefaultHWConfigBase* editor : editors_->factoryEditors())
        editor->reset();
    resetDefaultEditors();

    std::shared_ptr<IUnitProxy> proxy;
    if (manager == nullptr || !manager->getProxy(proxy, id) || !proxy) {
        JOX_LOG(LogLevel::Error, "Can't find proxy for id: " << id);
        updateLayout();
        return;
    }
    const std::shared_ptr<ConnectionEntry> entry = proxy->getConnectionEntry();
    if (!entry) {
        JOX_LOG(LogLevel::Error, "Element: " << id << " is already NULL!");
        // The proxy is known but its connection has gone; the button is brought up to date even
        // though the rest of the status is not.
        statusPanel_->updateCalibrationButton();
        updateLayout();
        return;
    }
    showUnitStatus(manager, id, entry);
    if (VexoHelper::isNetworkedUnit(entry->getVendorId(), entry->getHWType())) {
        showNetworkSettings(manager, *entry);
        showSwitchStates(manager, id);
    } else {
        hideUnitFields();
    }
    // Comes after the network part, because hideUnitFields() resets the factory and default
    // editors and would undo the attachment.
    editors_->attachUnit(entry->getVendorId(), entry->getHWType(), manager, id);
    // Kept as the reference that isNetworkConfigModified() compares the ID field with.
    elementIdText_ = std::to_string(id);
    idField_->SetLabel(wxString::Format("%u", static_cast<unsigned>(id)));
    idField_->resetHighlightColour();
    layoutDefaultPanel();
    updateLayout();
}

void PropertyData::showUnitStatus(IConnectionManager* manager, std::uint32_t id,
                                  const std::shared_ptr<ConnectionEntry>& entry)
{
    statusPanel_->updateUnit(entry);
    const std::string uptime = VexoHelper::getUptime(manager, id);
    // An empty answer leaves the text that is already there.
    if (!uptime.empty())
        statusPanel_->setUptimeText(uptime);
    // Starts at 0, which is what the status shows when the call does not fill it in.
    std::uint32_t serviceId = 0;
    VexoHelper::getServiceId(manager, id, serviceId);
    statusPanel_->setServiceId(serviceId);
}

// Reads the unit's network data and fills both the fields and the remembered values from the same
// strings, so that a freshly shown unit does not count as modified.
void PropertyData::showNetworkSettings(IConnectionManager* manager, const ConnectionEntry& entry)
{
    JOX_LOG(LogLevel::Trace, "UNIT with ETH and optional LINK status.");
    const std::uint16_t type = entry.getHWType();
    // Type 1 gets the stereo links, the slots and the communication mode; types 21 to 23 get the
    // mask row.
    const bool chassis = type == 1;
    ioVariant_ = type >= 21 && type <= 23;
    const auto executor = VexoHelper::getExecutor(manager, entry.getElementId());
    std::string ip, mac, port, dhcpIp, mask;
    // 255 means that the unit reported no DHCP state. The value is also kept in dhcpState_, where
    // isDhcpChanged() tests for it.
    std::uint8_t dhcp = 255;
    VexoHelper::getNetworkInfo(executor, ip, mac, port, dhcp, dhcpIp, &mask);
    // This keeps the address from the network info, even if the field below ends up showing the
    // DHCP address or the placeholder.
    setReportedIpAddress(ip);
    if (mask.empty())
        mask = defaultMask;
    std::string shown = ip;
    showNetworkRows(dhcp != 255, chassis, chassis);
    if (dhcp != 255) {
        if (dhcp == 1)
            shown = dhcpIp;
        dhcpSwitch_->SetValue(dhcp);
    }
    // With DHCP on and slot 254 a placeholder takes the place of the address. The digits-and-dots
    // filter is taken off for it and put back for units that show a real address.
    if (dhcp == 1 && entry.getSlot() == 254) {
        ipField_->editField()->SetValidator(wxDefaultValidator);
        shown = UsbPlaceholder;
    } else {
        ipField_->editField()->SetValidator(makeIpValidator());
    }
    shownIpAddress_ = shown;
    dhcpState_ = dhcp;
    ipField_->ChangeValue(wxString::FromUTF8(shown));
    shownIpMask_ = mask;
    ipMaskField_->ChangeValue(wxString::FromUTF8(mask));
    ipMaskField_->resetHighlightColour();
    macField_->ChangeValue(wxString::FromUTF8(mac));
    udpPortField_->ChangeValue(wxString::FromUTF8(port));
    dhcpSwitch_->Refresh();
    // While DHCP is on, the address is not the user's to set, so the field is disabled.
    ipField_->Enable(dhcpSwitch_->GetValue() != 1);
    dhcpSwitch_->Refresh();
    // Needs ioVariant_, the mask text and the switch value from above; it also redoes the layout.
    updateIpMaskRow();
    // If the mode cannot be read, the last known one stays selected, and
    // isCommunicationModeChanged() reports no change until the user picks another.
    std::uint8_t mode = communicationMode_;
    if (VexoHelper::getCommunicationMode(executor, mode))
        communicationMode_ = mode;
    modeChoice_->SetSelection(communicationMode_);
}

void PropertyData::showSwitchStates(IConnectionManager* manager, std::uint32_t id)
{
    std::shared_ptr<IUnitElement> element;
    if (manager == nullptr || !manager->getElement(element, id) || !element) {
        JOX_LOG(LogLevel::Error, "Executor is NULL!");
        return;
    }
    // Type 0 is a stereo link and type 1 a slot. An index beyond the boxes is ignored, and a box
    // that the unit does not list keeps its state.
    for (const SwitchState& item : element->getSwitchList()) {
        if (item.type == 0) {
            if (item.index < stereoLinkBoxes_.size())
                stereoLinkBoxes_[item.index]->SetValue(item.state);
        } else if (item.type == 1) {
            if (item.index < slotBoxes_.size())
                slotBoxes_[item.index]->SetValue(item.state);
        } else {
            JOX_LOG(LogLevel::Error, "Switch type UNKNOWN!");
        }
    }
}

void PropertyData::clear()
{
    if (!pageBuilt_)
        return;
    wxWindowUpdateLocker freeze(this);
    ipField_->unlockEditing();
    ipMaskField_->unlockEditing();
    idField_->unlockEditing();
    // showNetworkSettings() may have taken the filter off for the placeholder, so it is restored
    // before the field is used again.
    ipField_->editField()->SetValidator(makeIpValidator());
    ipField_->ChangeValue("");
    ipMaskField_->editField()->SetValidator(makeIpValidator());
    ipMaskField_->ChangeValue("");
    shownIpMask_.clear();
    ioVariant_ = false;
    // 65530 stands for "no unit shown"; isNetworkConfigModified() tests for the same number. It is
    // among the IDs that pageRefusalText() names as reserved.
    shownElementId_ = 65530;
    showRefusalNote({});
    macField_->SetLabel("");
    udpPortField_->SetLabel("");
    idField_->SetLabel("");
    statusPanel_->clear();
    hideUnitFields();
    layoutDefaultPanel();
    updateLayout();
}

bool PropertyData::validateIpField(std::string text)
{
    if (!pageBuilt_)
        return false;
    const std::vector<std::string> parts = splitString(text, '.');
    if (parts.size() != 4) {
        ipField_->resetHighlightColour();
        return true; // the send path refuses it
    }
    std::string error;
    switch (checkParts(parts, error)) {
    case PartCheck::NotANumber:
        JOX_LOG(LogLevel::Error, "Can't parse to int: " << error);
        markFieldInvalid(ipField_);
        return false;
    case PartCheck::OutOfRange:
        markFieldInvalid(ipField_);
        return false;
    case PartCheck::Good:
        break;
    }
    ipField_->resetHighlightColour();
    return true;
}

bool PropertyData::validateIpMaskField(std::string text)
{
    if (!pageBuilt_)
        return false;
    const std::vector<std::string> parts = splitString(text, '.');
    std::string error;
    // Unlike the address, a mask without exactly four parts is refused on the spot, as if a part
    // were out of range.
    const PartCheck check = parts.size() == 4 ? checkParts(parts, error) : PartCheck::OutOfRange;
    if (check == PartCheck::NotANumber)
        JOX_LOG(LogLevel::Error, "Can't parse to int: " << error);
    if (check != PartCheck::Good) {
        markFieldInvalid(ipMaskField_);
        return false;
    }
    ipMaskField_->resetHighlightColour();
    return true;
}

void PropertyData::markFieldInvalid(JOXCustomTextCtrl* field)
{
    // The red stays until one of the checks or a newly shown unit resets it.
    if (pageBuilt_ && field != nullptr)
        field->setHighlightColour({255, 0, 0});
}

void PropertyData::showStatusMessage(std::string text, bool highlight)
{
    statusPanel_->showStatusMessage(std::move(text), highlight);
}

// Switching the mode returns to the default page and shows the current unit again, so that fields
// and editors follow the new mode.
void PropertyData::setAdminMode(bool admin)
{
    if (admin == adminMode_)
        return;
    adminMode_ = admin;
    idField_->SetMaxLength(admin ? 999 : 5);
    statusPanel_->adminMode = admin;
    for (DefaultHWConfigBase* editor : editors_->factoryEditors())
        editor->adminMode = admin;
    advancedPanel_->Hide();
    refusalNote_->Hide();
    defaultPanel_->Show();
    std::uint32_t id = 0;
    // The text is empty until a unit has been shown; then there is nothing to refresh.
    if (!elementIdText_.empty() && parseElementId(elementIdText_, id))
        Update(connectionManager_, id);
}

// Hands over what the fields say together with what the unit is known to hold, and lets
// sendNetworkChanges() work out the difference. It returns the element ID from that call, or the
// given one when the page is not built.
std::uint32_t PropertyData::sendConfigExt(IConnectionManager* manager, std::uint32_t elementId,
                                          IUpdateListener* listener, IManageApp* manageApp)
{
    // Cleared before the first return, so the flags and the note never describe an earlier apply.
    lastApplyFailed_ = false;
    lastApplyRefusedOnPage_ = false;
    lastApplyUnitMissing_ = false;
    networkFieldsMarked_ = false;
    showRefusalNote({});
    if (!pageBuilt_) {
        JOX_LOG(LogLevel::Error, "Not yet created!");
        return elementId;
    }
    NetworkFields fields;
    fields.ipText = ipField_->GetValue().utf8_string();
    fields.ipShown = ipField_->IsShown();
    // The mask is offered for types 21 to 23 while its row is visible; otherwise an empty text is
    // passed.
    fields.maskOffered = ioVariant_ && ipMaskField_->IsShown();
    fields.maskText = fields.maskOffered ? ipMaskField_->GetValue().utf8_string() : std::string();
    fields.idText = idField_->GetValue().utf8_string();
    fields.unitIpText = shownIpAddress_;
    fields.unitIpMaskText = shownIpMask_;
    fields.unitElementIdText = elementIdText_;
    ChangeHost host(*this, manageApp);
    const std::uint32_t result = sendNetworkChanges(manager, elementId, fields, host, listener);
    lastApplyFailed_ = fields.unitFailed;
    lastApplyRefusedOnPage_ = fields.refusedOnPage;
    lastApplyUnitMissing_ = fields.unitMissing;
    if (fields.refusedOnPage)
        showRefusalNote(refusalLines(false));
    // The call may have altered the unit's values in `fields`. Taking them back makes them the new
    // reference, so settings that went through no longer count as modified.
    shownIpAddress_ = fields.unitIpText;
    shownIpMask_ = fields.unitIpMaskText;
    elementIdText_ = fields.unitElementIdText;
    return result;
}

// Collects the problems of all factory editors, either those the unit refused or those found on
// the page. A problem "Gain" on channel 2 with the reason "too high" becomes "Gain, channel 2: too
// high".
std::vector<std::string> PropertyData::refusalLines(bool byUnit) const
{
    std::vector<std::string> lines;
    for (const DefaultHWConfigBase* editor : editors_->factoryEditors())
        for (const FieldProblem& problem : byUnit ? editor->refusedByUnit() : editor->refusedOnPage())
            lines.push_back(problem.name + ", channel " + std::to_string(problem.channel) + ": " + problem.reason);
    return lines;
}

std::string PropertyData::pageRefusalText() const
{
    std::string text = "The marked values cannot be given to the unit. Nothing was sent.";
    // The address rules are added when a network field was marked in the last apply; the lines
    // from the factory pages follow after a blank line.
    if (networkFieldsMarked_)
        text += "\n\nAn address of 0.0.0.0 or 255.255.255.255, a mask with gaps and an ID the units reserve (0, "
                "65530 to 65535, 4294967295) are refused.";
    const std::vector<std::string> lines = refusalLines(false);
    if (!lines.empty())
        text += "\n";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// Returns the text for a dialog and marks the fields at the same time. An empty text means that
// the unit refused nothing, and then neither marks nor note are touched.
std::string PropertyData::showUnitRefusals()
{
    const std::vector<std::string> lines = refusalLines(true);
    if (lines.empty())
        return {};
    for (DefaultHWConfigBase* editor : editors_->factoryEditors())
        editor->markRefusedByUnit();
    showRefusalNote(lines);
    std::string text = "The unit did not take these values; the fields show what it holds now:\n";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// Replaces the note with `lines`; an empty list hides it. The text is stored even while the
// factory page is hidden, and showAdvancedSettings() brings it up later.
void PropertyData::showRefusalNote(const std::vector<std::string>& lines)
{
    if (refusalNote_ == nullptr)
        return;
    // A long list ends with how many more there are; the dialog has them all.
    constexpr std::size_t shownLines = 6;
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shownLines; ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    // With 9 lines, the first 6 are shown, followed by "... and 3 more".
    if (lines.size() > shownLines)
        text += "\n... and " + std::to_string(lines.size() - shownLines) + " more";
    // Text and visibility both have to match before the call is skipped; this spares a full layout
    // when nothing would change on screen.
    if (wxString::FromUTF8(text) == refusalNote_->GetLabel() &&
        refusalNote_->IsShown() == (!text.empty() && advancedPanel_->IsShown()))
        return;
    refusalNote_->SetLabel(wxString::FromUTF8(text));
    refusalNote_->Show(!text.empty() && advancedPanel_->IsShown());
    updateLayout();
}

// Swaps the factory page and the default page, so that one of the two is visible after the call.
void PropertyData::showAdvancedSettings(bool advanced)
{
    wxWindowUpdateLocker freeze(this);
    advancedPanel_->Show(advanced);
    defaultPanel_->Show(!advanced);
    // The note speaks of the factory page and shows with it.
    refusalNote_->Show(advanced && !refusalNote_->GetLabel().empty());
    defaultPanel_->Layout();
    advancedPanel_->Layout();
    // A page that keeps its size is not laid out again on its own.
    for (DefaultHWConfigBase* editor : editors_->pageOrder())
        if (editor->pagePanel != nullptr && editor->pagePanel->IsShown())
            editor->pagePanel->Layout();
    updateLayout();
    if (GetParent() != nullptr)
        GetParent()->Layout();
}

// Compares the fields with the values remembered from the unit and stops at the first difference.
// The checks also colour the address and mask fields, so calling this can change how they look.
bool PropertyData::isNetworkConfigModified()
{
    // Without a unit shown (the list emptied, the service gone) there is
    // nothing an APPLY could send to.
    if (!pageBuilt_ || shownElementId_ == 65530)
        return false;
    const std::string ip = ipField_->GetValue().utf8_string();
    const std::string id = idField_->GetValue().utf8_string();
    // A placeholder on either side is no address and cannot count as an edit. An address that
    // fails its check is marked but not reported as a change.
    if (ip != shownIpAddress_ && !isUsbPlaceholder(ip) && !isUsbPlaceholder(shownIpAddress_) && validateIpField(ip))
        return true;
    if (ioVariant_ && ipMaskField_->IsShown()) {
        const std::string mask = ipMaskField_->GetValue().utf8_string();
        if (mask != shownIpMask_ && validateIpMaskField(mask))
            return true;
    }
    // Compared as text, so "007" differs from "7".
    if (id != elementIdText_)
        return true;
    for (DefaultHWConfigBase* editor : editors_->factoryEditors())
        if (editor->isModified())
            return true;
    return false;
}

bool PropertyData::isCommunicationModeChanged()
{
    // A hidden list keeps its old selection, so visibility is tested first.
    return modeChoice_->IsShown() && modeChoice_->GetSelection() != communicationMode_;
}

int PropertyData::getCommunicationModeSelection() const
{
    return modeChoice_->GetSelection();
}

bool PropertyData::setCommunicationMode(IConnectionManager* manager, std::uint32_t elementId, std::uint8_t mode)
{
    // The qualified name picks the free function; without it, this member would call itself.
    return JOX::setCommunicationMode(manager, elementId, mode);
}

// Changes the page alone and sends nothing. isDhcpChanged() reports the difference until the
// unit's state is read again.
void PropertyData::onDhcpSwitchChanged()
{
    dhcpSwitch_->Refresh();
    ipField_->Enable(dhcpSwitch_->GetValue() != 1);
    dhcpSwitch_->Refresh();
    updateIpMaskRow();
}

bool PropertyData::isDhcpChanged() const
{
    // 255 means that no DHCP state was reported, so there is nothing to differ from.
    return dhcpState_ != 255 && dhcpSwitch_->IsShown() && dhcpSwitch_->GetValue() != dhcpState_;
}

int PropertyData::getDhcpSwitchValue() const
{
    return dhcpSwitch_->GetValue();
}

bool PropertyData::setDHCPState(IConnectionManager* manager, std::uint32_t elementId, bool on)
{
    // Qualified for the same reason as in setCommunicationMode().
    return JOX::setDHCPState(manager, elementId, on);
}

std::string PropertyData::getReportedIpAddress() const
{
    // The lock covers this one string, and the caller receives a copy that stays valid after the
    // lock is released.
    std::lock_guard<std::mutex> lock(reportedIpMutex_);
    return reportedIpAddress_;
}

void PropertyData::setReportedIpAddress(std::string ip)
{
    std::lock_guard<std::mutex> lock(reportedIpMutex_);
    reportedIpAddress_ = std::move(ip);
}

void PropertyData::updateIpMaskRow()
{
    if (!pageBuilt_)
        return;
    wxWindowUpdateLocker freeze(this);
    // The mask can be edited on types 21 to 23 while DHCP is off. In the other cases the row
    // disappears and the layout closes up.
    if (ioVariant_ && dhcpSwitch_->GetValue() != 1) {
        ipMaskLabel_->Show();
        ipMaskField_->Show();
        ipMaskField_->Enable();
        // A mask that is already in the field is kept; only an empty one gets the default.
        if (ipMaskField_->GetValue().empty())
            ipMaskField_->ChangeValue(defaultMask);
    } else {
        ipMaskLabel_->Hide();
        ipMaskField_->Hide();
    }
    layoutDefaultPanel();
    updateLayout();
}

void PropertyData::dropTextFocus()
{
    if (pageBuilt_)
        JOXCustomTextCtrl::moveFocusTo(this);
}

namespace {

/// The editor of `editors` attached to the unit `shown`; null when none is.
DefaultSettingsConfig* shownUnitsEditor(const std::vector<DefaultSettingsConfig*>& editors, std::uint32_t shown)
{
    for (DefaultSettingsConfig* editor : editors)
        if (editor->isAttached() && editor->elementId() == shown)
            return editor;
    return nullptr;
}

} // namespace

void PropertyData::applyModelDefaults()
{
    applyShownUnitsEditor(shownUnitsEditor(editors_->modelDefaultEditors(), shownElementId_));
}

void PropertyData::applyLedPatternDefaults()
{
    // One editor, chosen before it applies: the LED editor waits for its unit
    // in a dialog whose event loop may show another unit on this panel, and
    // that unit's editors must not be applied with it.
    applyShownUnitsEditor(shownUnitsEditor(editors_->ledEditors(), shownElementId_));
}

void PropertyData::applyShownUnitsEditor(DefaultSettingsConfig* editor)
{
    // Cleared first, so that no message from an earlier unit remains when there is no editor to
    // apply.
    defaultsNotTaken_.clear();
    if (editor == nullptr)
        return;
    editor->apply();
    // The editor is asked after apply() has returned; an empty answer means that the unit took
    // everything.
    if (!editor->notTaken().empty())
        defaultsNotTaken_ = "The unit did not take " + editor->settingNames() + ": " + editor->notTaken() +
                            ". The controls show what it holds.";
}

void PropertyData::updateReceivedValueLabels()
{
    editors_->tolvi.updateReceivedValueLabel();
    editors_->plix.updateReceivedValueLabel();
}

void PropertyData::setUptimeText(std::string text)
{
    statusPanel_->setUptimeText(std::move(text));
}

void PropertyData::updateCalibrationButton()
{
    if (statusPanel_ != nullptr)
        statusPanel_->updateCalibrationButton();
}

// Stored for the reconnection dialogs opened later; a dialog that is already waiting keeps the
// values it was given.
void PropertyData::setReconnection(int seconds, const ReconnectionTiming& timing)
{
    reconnectSeconds_ = seconds;
    reconnectTiming_ = timing;
}

// Gives the index counted from 0, so the box "S1-S2" yields 0. Null, an object of another class or
// a box without an index yields -1, which the caller has to check before using it as a position.
int PropertyData::switchIndexOf(const wxObject* box)
{
    const auto* window = dynamic_cast<const JOXCustomCheckBox*>(box);
    if (window == nullptr)
        return -1;
    const auto* index = dynamic_cast<const SwitchIndex*>(window->GetClientObject());
    return index != nullptr ? index->index : -1;
}

} // namespace JOX
