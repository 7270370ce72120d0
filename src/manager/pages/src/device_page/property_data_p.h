#pragma once
// The unit properties panel on the right of the configuration page: the
// unit status panel on top, then a card with the DEFAULT panel (the unit's
// network and identity fields, a chassis' stereo-link and slot boxes, the
// rows of the default-settings editors) or the ADVANCED panel (the
// factory-parameter pages).
//
// The panel owns one editor per unit model and kind (unit_editors/): the
// DEFAULT panel shows the rows of the attached default-settings editors, the
// ADVANCED panel the factory-parameter pages, of which the attached one is
// shown.

#include <manager_core/reconnection_wait.h>
#include <manager_pages/unit_editors/model_configs.h>

#include <wx/scrolwin.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxFlexGridSizer;
class wxStaticText;

namespace JOX {

class IManageApp;
class ConnectionEntry;
class DefaultSettingsConfig;
class IConnectionManager;
class IUpdateListener;
class JOXCustomCheckBox;
class JOXCustomDropdown;
class JOXCustomScrollBar;
class JOXCustomTextCtrl;
class JOXToggleSwitch;
class PropertyDataMain;
class UnitEditorSet;

/// Window ids of the DEFAULT panel's controls, whose events travel up to
/// the page and the frame.
namespace PropertyIds {
inline constexpr int IdAndIpFields = 6099;
inline constexpr int IpMaskField = 6100;
inline constexpr int DhcpSwitch = 6067;
inline constexpr int CommunicationMode = 6068;
inline constexpr int StereoLinkBox = 6076;
inline constexpr int SlotBox = 6077;
inline constexpr int PlixSetDefault = PlixConfig::SetDefaultId;
} // namespace PropertyIds

/// UI thread only, except the reported address (guarded by its mutex).
class PropertyData : public wxScrolledWindow {
public:
    /// One row of the DEFAULT panel.
    struct FieldRow {
        wxStaticText* label = nullptr;
        wxWindow* control = nullptr;
        wxSizer* sizer = nullptr; ///< the row's own grid (owned by the panel)
        bool wide = false;        ///< a line of its own
    };

    PropertyData(IConnectionManager* manager, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                 const wxSize& size, long style, bool adminMode, bool hiddenAdminMode);
    ~PropertyData() override;

    // Layout and scrolling.
    void setScrollBars(JOXCustomScrollBar* vertical, JOXCustomScrollBar* horizontal);
    void updateLayout();
    void layoutDefaultPanel();
    void hideUnitFields();
    void showNetworkRows(bool withDhcp, bool withLinks, bool withCommunicationMode);
    void resetDefaultEditors();
    bool Layout() override;
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

    // Showing a unit.
    using wxScrolledWindow::Update;
    /// Shows the unit `elementId` (see the device configuration page).
    void Update(IConnectionManager* manager, std::uint32_t elementId);
    void clear();
    /// Well-formed IP text (four parts of 0 to 255, or another number of
    /// parts, which the send path refuses); colours the field.
    bool validateIpField(std::string text);
    /// Well-formed mask text (exactly four parts of 0 to 255); colours it.
    bool validateIpMaskField(std::string text);
    void markFieldInvalid(JOXCustomTextCtrl* field);
    void showStatusMessage(std::string text, bool highlight);

    // What the configuration page uses.
    void setAdminMode(bool admin);
    bool adminMode() const { return adminMode_; }
    std::uint32_t sendConfigExt(IConnectionManager* manager, std::uint32_t elementId, IUpdateListener* listener,
                                IManageApp* manageApp);
    /// The last `sendConfigExt` met a unit that refused a change, did not
    /// answer or read back other values.
    bool lastApplyFailed() const { return lastApplyFailed_; }
    /// The last `sendConfigExt` sent nothing: a typed value failed the checks
    /// (its field is marked and keeps the typed text).
    bool lastApplyRefusedOnPage() const { return lastApplyRefusedOnPage_; }
    /// The last `sendConfigExt` found the unit gone and sent nothing.
    bool lastApplyUnitMissing() const { return lastApplyUnitMissing_; }
    /// The box text of an APPLY refused on the page: why, and each refused
    /// factory field with its reason.
    std::string pageRefusalText() const;
    /// After the page shows the unit again: marks the fields whose values
    /// the unit did not take, shows them in the note above the page and
    /// returns the box text naming them (empty when the unit took all).
    std::string showUnitRefusals();
    /// The note above the factory page (hidden when there is none).
    wxStaticText* refusalNote() const { return refusalNote_; }
    void showAdvancedSettings(bool advanced);
    bool isNetworkConfigModified();
    bool isCommunicationModeChanged();
    int getCommunicationModeSelection() const;
    bool setCommunicationMode(IConnectionManager* manager, std::uint32_t elementId, std::uint8_t mode);
    void onDhcpSwitchChanged();
    bool isDhcpChanged() const;
    int getDhcpSwitchValue() const;
    bool setDHCPState(IConnectionManager* manager, std::uint32_t elementId, bool on);
    std::string getReportedIpAddress() const;
    void setReportedIpAddress(std::string ip);
    std::string getIpAddress() const { return shownIpAddress_; }
    void updateIpMaskRow();
    void dropTextFocus();
    void applyModelDefaults();
    void applyLedPatternDefaults();
    /// What the user reads when the unit did not take the last default
    /// setting applied; empty when it did.
    const std::string& defaultsNotTaken() const { return defaultsNotTaken_; }
    void updateReceivedValueLabels();
    void setUptimeText(std::string text);
    void updateCalibrationButton();

    /// The editors of the unit configuration engine.
    UnitEditorSet& editors() const { return *editors_; }
    /// The face of the editors' drop-down texts: "Manrope" when the system
    /// makes that face, else "Noto Sans SemiCondensed" (asked once).
    static wxString fieldFontFace();

    /// How restarts made here wait for the unit (tests shorten the tick).
    void setReconnection(int seconds, const ReconnectionTiming& timing);

    /// The index a stereo-link or slot box carries; -1 for another window.
    static int switchIndexOf(const wxObject* box);

    // The controls (the page, tests and the gallery reach them).
    PropertyDataMain* statusPanel() const { return statusPanel_; }
    JOXCustomTextCtrl* idField() const { return idField_; }
    JOXCustomTextCtrl* ipField() const { return ipField_; }
    JOXCustomTextCtrl* ipMaskField() const { return ipMaskField_; }
    JOXCustomTextCtrl* macField() const { return macField_; }
    JOXCustomTextCtrl* udpPortField() const { return udpPortField_; }
    JOXToggleSwitch* dhcpSwitch() const { return dhcpSwitch_; }
    JOXCustomDropdown* communicationModeChoice() const { return modeChoice_; }
    JOXCustomCheckBox* stereoLinkBox(std::size_t i) const { return stereoLinkBoxes_.at(i); }
    JOXCustomCheckBox* slotBox(std::size_t i) const { return slotBoxes_.at(i); }
    wxPanel* defaultPanel() const { return defaultPanel_; }
    wxPanel* advancedPanel() const { return advancedPanel_; }
    const std::vector<FieldRow>& rows() const { return rows_; }
    std::uint32_t shownElementId() const { return shownElementId_; }
    std::uint8_t dhcpState() const { return dhcpState_; }

private:
    class ChangeHost;

    wxSizer* buildContent(IConnectionManager* manager);
    /// The steps of buildContent, in their order.
    void createFieldPanels();
    void createFields();
    void createSwitchGrids();
    JOXCustomCheckBox* makeSwitchBox(int id, const wxString& label, std::size_t index);
    void createCard();
    void createDefaultEditors();
    void buildFactoryPages(IConnectionManager* manager);
    /// Applies the connected units' switch list to the chassis boxes.
    void showSwitchStates(IConnectionManager* manager, std::uint32_t id);
    wxStaticText* makeLabel(const wxString& text);
    /// The steps of Update: the status card, then a networked unit's rows.
    void showUnitStatus(IConnectionManager* manager, std::uint32_t id, const std::shared_ptr<ConnectionEntry>& entry);
    void showNetworkSettings(IConnectionManager* manager, const ConnectionEntry& entry);
    void updateScrollBars();
    void onSize(wxSizeEvent& event);
    void onPlixSetDefault(wxCommandEvent& event);
    /// A factory field refused a key past its length: the note says so.
    void onFieldTooLong(wxCommandEvent& event);
    /// "NAME, channel C: reason" per field the editors refused on the page
    /// (or, with `byUnit`, that the unit did not take).
    std::vector<std::string> refusalLines(bool byUnit) const;
    void showRefusalNote(const std::vector<std::string>& lines);
    void applyShownUnitsEditor(DefaultSettingsConfig* editor);

    IConnectionManager* connectionManager_;
    bool adminMode_;
    bool hiddenAdminMode_;
    bool pageBuilt_ = false;
    bool layoutInProgress_ = false;

    PropertyDataMain* statusPanel_ = nullptr;
    wxPanel* advancedPanel_ = nullptr;
    wxPanel* defaultPanel_ = nullptr;
    wxPanel* cardPanel_ = nullptr;
    JOXCustomScrollBar* verticalBar_ = nullptr;
    JOXCustomScrollBar* horizontalBar_ = nullptr;

    wxStaticText* idLabel_ = nullptr;
    wxStaticText* ipLabel_ = nullptr;
    wxStaticText* ipMaskLabel_ = nullptr;
    wxStaticText* macLabel_ = nullptr;
    wxStaticText* udpPortLabel_ = nullptr;
    wxStaticText* modeLabel_ = nullptr;
    wxStaticText* dhcpLabel_ = nullptr;
    wxStaticText* linksLabel_ = nullptr;
    wxStaticText* slotsLabel_ = nullptr;
    JOXCustomTextCtrl* idField_ = nullptr;
    JOXCustomTextCtrl* ipField_ = nullptr;
    JOXCustomTextCtrl* ipMaskField_ = nullptr;
    JOXCustomTextCtrl* macField_ = nullptr;
    JOXCustomTextCtrl* udpPortField_ = nullptr;
    JOXToggleSwitch* dhcpSwitch_ = nullptr;
    JOXCustomDropdown* modeChoice_ = nullptr;
    std::array<JOXCustomCheckBox*, 9> stereoLinkBoxes_{};
    std::array<JOXCustomCheckBox*, 8> slotBoxes_{};
    wxFlexGridSizer* linksGrid_ = nullptr;
    wxFlexGridSizer* slotsGrid_ = nullptr;

    std::vector<FieldRow> rows_;
    std::vector<bool> rowVisibility_;

    std::string elementIdText_;
    std::string shownIpAddress_;
    std::string shownIpMask_;
    bool ioVariant_ = false;
    std::uint8_t communicationMode_ = 0;
    std::uint32_t shownElementId_ = 65530;
    std::uint8_t dhcpState_ = 255;
    mutable std::mutex reportedIpMutex_;
    std::string reportedIpAddress_;
    bool lastApplyFailed_ = false;
    bool lastApplyRefusedOnPage_ = false;
    bool lastApplyUnitMissing_ = false;
    bool networkFieldsMarked_ = false;
    wxStaticText* refusalNote_ = nullptr;
    std::string defaultsNotTaken_;

    std::unique_ptr<UnitEditorSet> editors_;

    int reconnectSeconds_ = 30;
    ReconnectionTiming reconnectTiming_;
};

} // namespace JOX
