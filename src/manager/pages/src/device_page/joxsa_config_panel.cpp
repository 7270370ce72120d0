/*
 * Builds and runs the device configuration page: a gradient header with two tabs, a content row
 * with the device list beside the properties, and a bottom bar with the page's buttons. The
 * constructor only stores its arguments and binds handlers; Create makes the child windows, starts
 * the page timer and registers for connection updates, and the destructor undoes the last two.
 * Methods that may run before Create test their pointers first. The timings are kept in one
 * member, from which the timer, the device list and the properties are set up, both at creation
 * and when they change.
 */
#include <manager_pages/device_page/joxsa_config_panel.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "jox_helper_drawing_p.h"
#include "property_data_p.h"
#include "property_data_main_p.h"
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <runtime/iconnection_manager.h>

#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <exception>
#include <memory>

namespace JOX {

wxDEFINE_EVENT(CUSTOM_EVENT_CONFIG_UPDATE_SOFTWARE_STATE, wxCommandEvent);

namespace {

const wxColour headerTop{36, 46, 60};
const wxColour headerBottom{9, 20, 33};
const wxColour tabSelected{33, 43, 57};
const wxColour tabBox{43, 53, 68};
const wxColour tabMuted{95, 100, 110};

/// Fills `window`'s client area with the slice of the header gradient behind it.
void fillHeaderSlice(wxWindow* window, wxWindow* header, wxDC& dc)
{
    // GetPosition is relative to the parent, so any window other than the header itself must be
    // its direct child for the slice to line up.
    const int y = window == header ? 0 : window->GetPosition().y;
    // The minimum of 1 keeps the gradient from having zero length while the header has no height
    // yet.
    const int height = std::max(header->GetClientSize().y, 1);
    const wxSize size = window->GetClientSize();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    gc->SetPen(*wxTRANSPARENT_PEN);
    // The gradient is placed in the window's own coordinates but spans the whole header. For a
    // child at y 14 in a header 48 high it runs from -14 to 34, so the child shows just the
    // colours that lie behind it.
    gc->SetBrush(gc->CreateLinearGradientBrush(0, -y, 0, height - y, headerTop, headerBottom));
    gc->DrawRectangle(0, 0, size.x, size.y);
}

/// A static text of the header, painted over its slice of the gradient.
wxStaticText* headerText(wxWindow* header, const wxString& label, const wxFont& font, const wxColour& colour)
{
    auto* text = new wxStaticText(header, wxID_ANY, label);
    text->SetFont(font);
    text->SetForegroundColour(colour);
    // The paint style leaves the background entirely to the handler below, which
    // wxAutoBufferedPaintDC requires. The handler may keep the header pointer because the header
    // is the parent and destroys the text with itself.
    text->SetBackgroundStyle(wxBG_STYLE_PAINT);
    text->Bind(wxEVT_PAINT, [text, header](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(text);
        fillHeaderSlice(text, header, dc);
        dc.SetFont(text->GetFont());
        dc.SetTextForeground(text->GetForegroundColour());
        dc.SetBackgroundMode(wxTRANSPARENT);
        dc.DrawText(text->GetLabel(), 0, 0);
    });
    return text;
}

JOXCustomMenuNavigationButton* bottomButton(wxWindow* bar, int id, const wxString& label)
{
    auto* b = new JOXCustomMenuNavigationButton(bar, id, label);
    b->setButtonColours({51, 65, 85}, {71, 85, 105}, {35, 45, 60}, 8);
    b->setLabelFont(JOXHelper::makeFont(9, headingFaceName(), 700));
    b->setLabelColour({241, 245, 249});
    // A width of -1 leaves the width to the button's own best size, and only the height is fixed.
    b->SetMinSize(wxSize(-1, b->FromDIP(36)));
    return b;
}

} // namespace

JOXSAConfigPanel::JOXSAConfigPanel(wxWindow* parent, IConnectionManager* manager, bool admin, bool promptAllowed,
                                   bool hiddenAdmin)
    : PagePanel(parent, WindowId, wxDefaultPosition, wxSize(1130, 950), wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      adminMode(admin), firmwarePromptAllowed(promptAllowed), connectionManager_(manager),
      hiddenAdminMode_(hiddenAdmin)
{
    // Button, checkbox, choice and list box events are command events, which travel up from the
    // child controls to this panel. Binding them here by ID therefore works before the controls
    // exist.
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onUpgradeButton, this, PropertyDataMain::UpgradeId);
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onUpgradeButton, this, PropertyDataMain::UpgradeWithId);
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onUpgradeButton, this, PropertyDataMain::UpgradeFpgaId);
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onCalibrationButton, this, PropertyDataMain::CalibrationId);
    // The character hook reaches this panel before the focused child handles the key, which lets
    // onCharHook take Enter away from the controls.
    Bind(wxEVT_CHAR_HOOK, &JOXSAConfigPanel::onCharHook, this);
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onRebootButton, this, PropertyDataMain::RebootId);
    Bind(wxEVT_BUTTON, &JOXSAConfigPanel::onBootloaderButton, this, PropertyDataMain::BootloaderId);
    Bind(wxEVT_TIMER, &JOXSAConfigPanel::onTimer, this, TimerId);
    Bind(wxEVT_SHOW, &JOXSAConfigPanel::onShow, this);
    Bind(wxEVT_CHECKBOX, &JOXSAConfigPanel::onStereoLinkBoxChanged, this, PropertyIds::StereoLinkBox);
    Bind(wxEVT_CHECKBOX, &JOXSAConfigPanel::onSlotBoxChanged, this, PropertyIds::SlotBox);
    Bind(CUSTOM_EVENT_CONFIG_UPDATE_SOFTWARE_STATE, &JOXSAConfigPanel::onSoftwareStateEvent, this);
    Bind(wxEVT_CHOICE, &JOXSAConfigPanel::onModelDefaultChanged, this, 6069);
    Bind(wxEVT_CHOICE, &JOXSAConfigPanel::onLedDefaultChanged, this, 6070);
    Bind(wxEVT_LISTBOX, &JOXSAConfigPanel::onDeviceSelected, this, DeviceItemListBox::WindowId);
}

JOXSAConfigPanel::~JOXSAConfigPanel()
{
    // The timer is stopped first so that no further tick arrives while the rest is taken down.
    if (pageTimer_)
        pageTimer_->Stop();
    // An exception that escaped a destructor would end the program, so a failed join is logged and
    // the remaining steps still run.
    try {
        stopStatusWorker();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Problem during thread join: " << e.what());
    }
    // The listener is added only in Create, so a panel that was never created has nothing to
    // remove. The manager is used here through a plain pointer and must outlive the panel.
    if (connectionManager_ != nullptr && created_)
        connectionManager_->removeUpdateListener(this);
    if (selectedUnitProxy_)
        selectedUnitProxy_->removeReplyListener(this);
}

bool JOXSAConfigPanel::Create()
{
    JOX_TRACE_SCOPE("JOX::JOXSAConfigPanel::Create", LogLevel::Info);
    pageTimer_ = std::make_unique<wxTimer>(this, TimerId);
    // The tick count is passed to wxTimer as milliseconds. The timer ID is the one bound to
    // onTimer in the constructor.
    pageTimer_->Start(static_cast<int>(timings_.tick.count()), wxTIMER_CONTINUOUS);
    SetBackgroundColour(JOXColours::background());
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(createHeader(), 0, wxEXPAND);
    // The bar is made before the content although it is placed below it. This way cancelButton_
    // and applyButton_ are already set when createContent updates the device list and constructs
    // the properties.
    wxPanel* bottom = createBottomBar();
    createContent();
    // createContent has to run before this line because it creates contentSizer_. From here on the
    // main sizer owns it.
    main->Add(contentSizer_, 1, wxEXPAND);
    main->Add(bottom, 0, wxEXPAND);
    SetSizer(main);

    restoreFirmwareFolders();
    // The flag is set before the listener is added, so the destructor will remove it.
    created_ = true;
    if (connectionManager_ != nullptr)
        connectionManager_->addUpdateListener(this);
    updateDeviceList(false);
    if (GetParent() != nullptr)
        CentreOnParent(wxBOTH);
    Layout();
    Refresh();
    // Time since the last list check counts from the end of Create, after the list was updated
    // just above.
    lastListCheck_ = std::chrono::steady_clock::now();
    return true;
}

wxPanel* JOXSAConfigPanel::createHeader()
{
    auto* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel");
    header->SetBackgroundStyle(wxBG_STYLE_PAINT);
    header->SetMinSize(wxSize(-1, FromDIP(48)));
    header->Bind(wxEVT_PAINT, [header](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(header);
        fillHeaderSlice(header, header, dc);
    });
    auto* headerSizer = new wxBoxSizer(wxHORIZONTAL);
    // The icon is a single character of the symbol font, so it is drawn by the same text helper as
    // the title.
    headerSizer->Add(headerText(header, wxString(wxUniChar(0xE8C1)),
                                JOXHelper::makeFont(20, JOXHelper::FACE_MATERIAL_SYMBOLS, 400),
                                JOXColours::accentOrange()),
                     0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    headerSizer->Add(headerText(header, "CONFIGURATION", JOXHelper::makeFont(14, headingFaceName(), 700),
                                JOXColours::accentOrange()),
                     0, wxALIGN_CENTER_VERTICAL);
    // The label starts out empty; unitLabelText reads back whatever it holds at the time.
    unitLabel_ = headerText(header, "", JOXHelper::makeFont(10, headingFaceName(), 400), JOXColours::accentOrange());
    headerSizer->Add(unitLabel_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(12));
    headerSizer->AddStretchSpacer(1);
    headerSizer->Add(createTabs(header), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    header->SetSizer(headerSizer);
    return header;
}

wxPanel* JOXSAConfigPanel::createTabs(wxWindow* header)
{
    tabPanel_ = new wxPanel(header, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                            "panel");
    tabPanel_->SetBackgroundColour(tabBox);
    tabPanel_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    tabPanel_->Bind(wxEVT_PAINT, [this, header](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(tabPanel_);
        // The header slice is painted first because the rounded box does not cover the corners,
        // and the gradient must show through there.
        fillHeaderSlice(tabPanel_, header, dc);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc)
            return;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(tabBox));
        const wxSize size = tabPanel_->GetClientSize();
        gc->DrawRoundedRectangle(0, 0, size.x, size.y, 4);
    });
    const wxFont tabFont = JOXHelper::makeFont(8, headingFaceName(), 700);
    defaultTabButton_ = new JOXCustomMenuNavigationButton(tabPanel_, DefaultTabId, "DEFAULT");
    advancedTabButton_ = new JOXCustomMenuNavigationButton(tabPanel_, AdvancedTabId, "ADVANCED");
    for (JOXCustomMenuNavigationButton* tab : {defaultTabButton_, advancedTabButton_})
        tab->setLabelFont(tabFont);
    defaultTabButton_->SetMinSize(FromDIP(wxSize(72, 28)));
    advancedTabButton_->SetMinSize(FromDIP(wxSize(80, 28)));
    // Both tabs share this handler, which records the choice, restyles the two buttons and then
    // switches the properties. The null test is needed because the header is built before
    // createContent makes propertyData_.
    auto tabClick = [this](bool advanced) {
        advancedTabSelected_ = advanced;
        applyTabStyle();
        if (propertyData_ != nullptr)
            propertyData_->showAdvancedSettings(advancedTabSelected_);
    };
    defaultTabButton_->setOnClick([tabClick] { tabClick(false); });
    advancedTabButton_->setOnClick([tabClick] { tabClick(true); });
    applyTabStyle();
    auto* tabSizer = new wxBoxSizer(wxHORIZONTAL);
    tabSizer->Add(defaultTabButton_, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(2));
    tabSizer->Add(advancedTabButton_, 0, wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, FromDIP(2));
    tabPanel_->SetSizer(tabSizer);
    // The tabs are built in either mode and merely hidden without admin mode, so showAdminParts
    // can reveal them later without creating anything.
    tabPanel_->Show(adminMode.load());
    return tabPanel_;
}

wxPanel* JOXSAConfigPanel::createBottomBar()
{
    auto* bottom = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel");
    bottom->SetBackgroundColour(JOXColours::outline());
    bottom->SetBackgroundStyle(wxBG_STYLE_PAINT);
    bottom->SetMinSize(wxSize(-1, FromDIP(56)));
    bottom->Bind(wxEVT_PAINT, [bottom](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(bottom);
        dc.SetBackground(wxBrush(bottom->GetBackgroundColour()));
        dc.Clear();
        // The line along the top edge takes its colour from the bar's background, so it follows a
        // change of that colour.
        dc.SetPen(wxPen(lighten5(bottom->GetBackgroundColour()), 1));
        dc.DrawLine(0, 0, bottom->GetClientSize().x, 0);
    });
    auto* back = bottomButton(bottom, 6010, "BACK");
    back->setIconGlyph(wxUniChar(0xE5C4), JOXHelper::makeFont(12, JOXHelper::FACE_MATERIAL_SYMBOLS, 400));
    cancelButton_ = bottomButton(bottom, 6011, "CANCEL");
    applyButton_ = bottomButton(bottom, 6012, "APPLY");
    // Both buttons start disabled. onCharHook tests the state of APPLY, so Enter has no effect
    // either until that button is enabled.
    for (JOXCustomMenuNavigationButton* b : {cancelButton_, applyButton_}) {
        b->setShowDisabledState(true);
        b->Enable(false);
    }
    auto* bottomSizer = new wxBoxSizer(wxHORIZONTAL);
    bottomSizer->Add(back, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    bottomSizer->AddStretchSpacer(1);
    bottomSizer->Add(cancelButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(12));
    bottomSizer->Add(applyButton_, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    bottom->SetSizer(bottomSizer);
    return bottom;
}

void JOXSAConfigPanel::createContent()
{
    // This sizer is not attached to a window here; Create adds it to the main sizer afterwards.
    contentSizer_ = new wxBoxSizer(wxHORIZONTAL);
    deviceList_ = new DeviceListPanel(this);
    deviceList_->setTipHideDelay(timings_.tipHide);
    updateDeviceList(true);
    deviceList_->refreshAll(false);

    propertyData_ = new PropertyData(connectionManager_, this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, adminMode.load(), hiddenAdminMode_);
    propertyData_->setAdminMode(adminMode.load());
    propertyData_->setReconnection(timings_.reconnectSeconds, timings_.reconnection);
    verticalScrollBar_ = new JOXCustomScrollBar(this, wxID_ANY, wxVERTICAL);
    horizontalScrollBar_ = new JOXCustomScrollBar(this, wxID_ANY, wxHORIZONTAL);
    // The scroll bars are siblings of the property window and not its children, so they are handed
    // over explicitly.
    propertyData_->setScrollBars(verticalScrollBar_, horizontalScrollBar_);
    shadowPanel_ = new SidebarShadowPanel(this, 12, JOXColours::panelBackground(), JOXColours::background());

    // The grid holds the properties and the vertical bar in the first row, and the horizontal bar
    // and an empty corner in the second. Only the first row and column grow, so the bars keep
    // their thickness and the properties take all the extra space.
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->Add(propertyData_, 1, wxEXPAND);
    grid->Add(verticalScrollBar_, 0, wxEXPAND);
    grid->Add(horizontalScrollBar_, 0, wxEXPAND);
    grid->AddSpacer(0);
    // Equal minimum and maximum widths fix the list at 260 DIP, which is 390 pixels at 150 percent
    // scaling. The height stays free.
    deviceList_->SetMinSize(FromDIP(wxSize(260, -1)));
    deviceList_->SetMaxSize(FromDIP(wxSize(260, -1)));
    contentSizer_->Add(deviceList_, 0, wxEXPAND);
    contentSizer_->Add(shadowPanel_, 0, wxEXPAND);
    contentSizer_->Add(grid, 1, wxEXPAND);
    // Only the device list is visible at first. Sizers leave out hidden windows, so showing these
    // later needs a new layout. The list type is spelled out because the pointers have different
    // classes.
    for (wxWindow* w : std::initializer_list<wxWindow*>{propertyData_, verticalScrollBar_, horizontalScrollBar_,
                                                        shadowPanel_})
        w->Hide();
}

void JOXSAConfigPanel::onShow(wxShowEvent& event)
{
    // Skipping lets other handlers see the event too. The hidden state is passed on even when
    // there is no timer yet.
    event.Skip();
    setPageHidden(!event.IsShown());
    // A hidden page's ticks would only wake the idle loop for every hidden
    // window; what the page shows is read again when it is shown.
    if (!pageTimer_)
        return;
    if (event.IsShown())
        pageTimer_->Start(static_cast<int>(timings_.tick.count()), wxTIMER_CONTINUOUS);
    else
        pageTimer_->Stop();
}

void JOXSAConfigPanel::setTimings(const ConfigPageTimings& timings)
{
    timings_ = timings;
    // Starting a running timer again replaces its interval. A stopped timer is left alone, so a
    // hidden page does not begin to tick; onShow uses the new interval when the page appears.
    // Before Create the values are just stored, and Create and createContent read them.
    if (pageTimer_ && pageTimer_->IsRunning())
        pageTimer_->Start(static_cast<int>(timings_.tick.count()), wxTIMER_CONTINUOUS);
    if (deviceList_ != nullptr)
        deviceList_->setTipHideDelay(timings_.tipHide);
    if (propertyData_ != nullptr)
        propertyData_->setReconnection(timings_.reconnectSeconds, timings_.reconnection);
}

UnitEditorSet& JOXSAConfigPanel::unitEditors() const
{
    // The pointer is used without a test, so this may be called only after Create has built the
    // properties.
    return propertyData_->editors();
}

wxWindow* JOXSAConfigPanel::adminOnlyElement() const
{
    // The result is null until Create has built the header, and the panel keeps ownership of the
    // window.
    return tabPanel_;
}

void JOXSAConfigPanel::showAdminParts(bool admin)
{
    // The mode is stored even when no windows exist yet, because createTabs and createContent read
    // it when they build theirs.
    adminMode = admin;
    if (tabPanel_ != nullptr) {
        tabPanel_->Show(admin);
        Layout();
    }
    if (propertyData_ != nullptr)
        propertyData_->setAdminMode(admin);
}

void JOXSAConfigPanel::layoutProperties()
{
    if (propertyData_ != nullptr)
        propertyData_->updateLayout();
}

JOXCustomMenuNavigationButton* JOXSAConfigPanel::tabButton(bool advanced) const
{
    return advanced ? advancedTabButton_ : defaultTabButton_;
}

wxString JOXSAConfigPanel::unitLabelText() const
{
    return unitLabel_ != nullptr ? unitLabel_->GetLabel() : wxString();
}

void JOXSAConfigPanel::applyTabStyle()
{
    // The tab that was not chosen gets the box colour for all three states, so it blends into the
    // box and only its muted label stands out. Both buttons must exist, which is why createTabs
    // calls this after making them.
    JOXCustomMenuNavigationButton* selected = advancedTabSelected_ ? advancedTabButton_ : defaultTabButton_;
    JOXCustomMenuNavigationButton* other = advancedTabSelected_ ? defaultTabButton_ : advancedTabButton_;
    selected->setButtonColours(tabSelected, tabSelected, tabBox, 4);
    selected->setLabelColour(JOXColours::accentCyan());
    other->setButtonColours(tabBox, tabBox, tabBox, 4);
    other->setLabelColour(tabMuted);
    selected->Refresh();
    other->Refresh();
}

void JOXSAConfigPanel::onCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        // Without Skip the key would stop here, and typing in the child controls would no longer
        // work.
        event.Skip();
        return;
    }
    // Enter applies only what APPLY would; otherwise it is swallowed.
    if (applyButton_ != nullptr && applyButton_->IsEnabled())
        ApplyConfigExt();
}

SidebarShadowPanel::SidebarShadowPanel(wxWindow* parent, int width, const wxColour& leftColour,
                                       const wxColour& rightColour)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"), width_(width),
      leftColour_(leftColour), rightColour_(rightColour)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The width is stored in DIP and converted here, so 12 becomes 18 pixels at 150 percent. Equal
    // minimum and maximum keep the strip from being stretched sideways, while the height is left
    // to the sizer.
    SetMinSize(wxSize(FromDIP(width_), -1));
    SetMaxSize(wxSize(FromDIP(width_), -1));
    Bind(wxEVT_PAINT, &SidebarShadowPanel::onPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // The whole strip is redrawn after a size change, since the gradient spans the full width
        // and not just a newly exposed part.
        Refresh(true);
    });
    Bind(wxEVT_DPI_CHANGED, &SidebarShadowPanel::onDPIChanged, this);
}

void SidebarShadowPanel::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The plain fill comes first, so the strip still has the right-hand colour if no graphics
    // context can be made.
    dc.SetBrush(wxBrush(rightColour_));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    gc->SetPen(*wxTRANSPARENT_PEN);
    // The gradient runs from the left colour to the right colour, so the strip fades from one
    // neighbour's background into the other's.
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, size.x, 0, leftColour_, rightColour_));
    gc->DrawRectangle(0, 0, size.x, size.y);
}

void SidebarShadowPanel::onDPIChanged(wxDPIChangedEvent& event)
{
    // FromDIP now uses the new scale, so the pixel limits set in the constructor are computed
    // again from the stored width. Skipping the event afterwards leaves the default DPI handling
    // in place.
    SetMinSize(wxSize(FromDIP(width_), -1));
    SetMaxSize(wxSize(FromDIP(width_), -1));
    event.Skip();
}

} // namespace JOX
