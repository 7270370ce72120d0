#pragma once
// The settings page of the manager's main frame.

#include <manager_pages/vexo_helper.h>

#include <manager_ui/manager_windows.h>
#include <manager_ui/page_panel.h>

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>

class wxBoxSizer;
class wxStaticText;

namespace JOX {

class IConnectionManagerExt;
class JOXCardPanel;
class JOXCustomCheckBox;
class JOXCustomDropdown;
class JOXCustomMenuNavigationButton;
class JOXCustomTextCtrl;

/// Shows and edits the program-wide settings of the user configuration
/// (source 1, `joxconfig_user.xml`): connection type and protocols, system
/// policies, the update-check frequency, the network stack, the Vexo ID
/// lists, the number of config banks and the two logging levels, and the
/// page's own admin mode (which marks the main window's title).
///
/// Check boxes and drop-downs are written the moment they change; text
/// fields only by APPLY (or Enter), after which they are read back; CANCEL
/// restores them. Every editing control stays locked until the user clicks
/// the "EXPERT REQUIRED" card. A port or service port that is not a number
/// from 1 to 65535 is refused before any unit is touched and nothing is
/// written. The page itself does not reconfigure running loggers.
///
/// All controls of one kind share an id (text fields 6101, check boxes
/// 6108); the handlers tell them apart by comparing each with its stored
/// value. UI thread only.
class JOXSASettings : public PagePanel, public ISettingsPage {
public:
    /// The panel alone (id 6199, 1130 x 950 pixels); `create` builds it.
    /// `manager` is passed on to the port change; `adminMode` for -a and
    /// -h, `hiddenAdmin` for -h only.
    JOXSASettings(IConnectionManagerExt* manager, wxWindow* parent, bool adminMode, bool hiddenAdmin,
                  SettingsServices services = {});
    ~JOXSASettings() override;

    /// Builds the page, fills every control from the configuration and
    /// locks the editing controls. Called once.
    void create() override;
    wxWindow* pageWindow() override { return this; }
    /// Re-reads the stored values and shows them (the check boxes only with
    /// `includeCheckBoxes`).
    void loadValues(bool includeCheckBoxes) override;
    /// Writes the text fields and drop-downs that differ from their stored
    /// values, then reads them back.
    void applyChanges();
    void enableControls(bool enable);
    /// Unlocks the page once (the EXPERT REQUIRED card; button id 6019).
    void unlockSettings(wxCommandEvent& event);
    /// The admin-mode switch of the admin box: shows the admin-only parts
    /// and puts the " ADMIN MODE" marker into the title of the window that
    /// holds the page (before its first " -"), or takes it out.
    void switchAdminMode(bool on);
    /// When the user configuration file cannot be used, says so on screen,
    /// naming the file and what is wrong with it, the first time in the
    /// page's life (showing the page, or a change that was not stored);
    /// true when the file cannot be used.
    bool warnIfSettingsCannotBeStored() override;

    bool adminMode() const override { return adminMode_; }
    bool hiddenAdmin() const { return hiddenAdmin_; }
    bool unlocked() const { return unlocked_; }
    bool toldUnstorable() const { return toldUnstorable_; }

    /// Called after the page wrote "core/MIRROR"; set by the owner.
    std::function<void()> mirrorChanged;

    /// The controls, for the owner's checks and tests.
    enum class Box { Admin, Service, Direct, Usb, Udp, Midi, FirmwareCheck, GuiTimers, ExternalHost, Mirror, Resize };
    enum class Field { StaticIp, Port, ServicePort, WhiteList, BlackList, ConfigBanks };
    enum class Choice { LoggingLevel, DiagnosticsLevel, UpdateCheck };
    JOXCustomCheckBox* box(Box which) const;
    JOXCustomTextCtrl* field(Field which) const;
    JOXCustomDropdown* dropdown(Choice which) const;
    JOXCustomMenuNavigationButton* applyButton() const { return applyButton_; }
    JOXCustomMenuNavigationButton* cancelButton() const { return cancelButton_; }
    JOXCustomMenuNavigationButton* backButton() const { return backButton_; }
    JOXCardPanel* expertCard() const { return expertCard_; }
    wxStaticText* expertGlyph() const { return expertGlyph_; }
    JOXCardPanel* idListsCard() const { return idListsCard_; }

private:
    struct Stored {
        bool usb = false, udp = false, midi = false, direct = false, service = false;
        bool firmwareCheck = false, guiTimers = false, externalHost = false, mirror = false, resize = false;
        std::string endpoint, port, servicePort, whiteList, blackList, configBanks;
        std::int32_t loggingLevel = 0, diagnosticsLevel = 0, updateCheck = 0;
    };

    wxSizer* buildContent();
    wxSizer* buildTitleRow();
    wxWindow* buildAdminCard();
    wxWindow* buildConnectivityCard();
    wxWindow* buildPoliciesCard();
    wxWindow* buildNetworkCard();
    wxWindow* buildIdListsCard();
    wxWindow* buildBanksCard();
    wxWindow* buildDiagnosticsCard();
    wxWindow* buildExpertCard();
    void onApply(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onTextChanged(wxCommandEvent& event);
    void onCheckBoxChanged(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onLogLevelChanged(wxCommandEvent& event);
    void onDiagnosticsLevelChanged(wxCommandEvent& event);
    void onUpdateCheckChanged(wxCommandEvent& event);
    void onExpertCardMouseDown(wxMouseEvent& event);
    void updatePendingState();
    bool fieldDiffers(JOXCustomTextCtrl* field, const std::string& stored) const;
    /// Writes a flag when its box differs from the stored one and reads it back.
    bool writeFlag(JOXCustomCheckBox* box, bool& stored, const char* key);

    IConnectionManagerExt* manager_;
    SettingsServices services_;
    Stored stored_;

    JOXCustomCheckBox* adminBox_ = nullptr;
    JOXCustomCheckBox* usbBox_ = nullptr;
    JOXCustomCheckBox* udpBox_ = nullptr;
    JOXCustomCheckBox* midiBox_ = nullptr;
    JOXCustomCheckBox* directBox_ = nullptr;
    JOXCustomCheckBox* serviceBox_ = nullptr;
    JOXCustomTextCtrl* staticIpField_ = nullptr;
    JOXCustomTextCtrl* portField_ = nullptr;
    JOXCustomTextCtrl* servicePortField_ = nullptr;
    JOXCustomDropdown* loggingLevelChoice_ = nullptr;
    JOXCustomDropdown* diagnosticsLevelChoice_ = nullptr;
    JOXCustomCheckBox* firmwareCheckBox_ = nullptr;
    JOXCustomDropdown* updateCheckChoice_ = nullptr;
    JOXCustomCheckBox* guiTimersBox_ = nullptr;
    JOXCustomCheckBox* externalHostBox_ = nullptr;
    wxStaticText* externalHostLabel_ = nullptr;
    JOXCustomCheckBox* mirrorBox_ = nullptr;
    wxStaticText* mirrorLabel_ = nullptr;
    wxBoxSizer* mirrorRow_ = nullptr;
    JOXCustomCheckBox* resizeBox_ = nullptr;
    wxStaticText* resizeLabel_ = nullptr;
    wxBoxSizer* resizeRow_ = nullptr;
    wxBoxSizer* policiesColumn_ = nullptr;
    JOXCustomTextCtrl* configBanksField_ = nullptr;
    wxStaticText* whiteListLabel_ = nullptr;
    JOXCustomTextCtrl* whiteListField_ = nullptr;
    wxStaticText* blackListLabel_ = nullptr;
    JOXCustomTextCtrl* blackListField_ = nullptr;
    JOXCardPanel* idListsCard_ = nullptr;
    JOXCustomMenuNavigationButton* applyButton_ = nullptr;
    JOXCustomMenuNavigationButton* cancelButton_ = nullptr;
    JOXCustomMenuNavigationButton* backButton_ = nullptr;
    wxStaticText* expertGlyph_ = nullptr;
    wxStaticText* expertMessage_ = nullptr;
    JOXCardPanel* expertCard_ = nullptr;
    bool unlocked_ = false;
    bool toldUnstorable_ = false;
    bool adminMode_;
    bool hiddenAdmin_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace JOX
