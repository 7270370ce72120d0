#pragma once
// The unit status panel: the top block of the unit properties panel.

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class wxStaticText;

namespace JOX {

class ConnectionEntry;
class JOXCardPanel;
class JOXCustomMenuNavigationButton;
class JOXScalableImage;

/// For the shown unit: a "DEVICE STATUS" card (firmware version and
/// software state, device status with an optional message, hardware
/// version, connection, uptime, SERVICE ID), a card with the model's
/// picture, and the command buttons BOOTLOADER (6074), UPGRADE FPGA (6072),
/// REBOOT (6073), UPGRADE WITH (6071), UPGRADE (6066) and START / STOP
/// CALIBRATION (6075), whose events travel up to the configuration page.
/// Reads nothing from the unit; the calibration button reads the
/// calibration state file. UI thread only.
class PropertyDataMain : public wxPanel {
public:
    static constexpr int UpgradeId = 6066;
    static constexpr int UpgradeWithId = 6071;
    static constexpr int UpgradeFpgaId = 6072;
    static constexpr int RebootId = 6073;
    static constexpr int BootloaderId = 6074;
    static constexpr int CalibrationId = 6075;

    PropertyDataMain(wxWindow* parent, wxWindowID id, bool adminMode, bool calibrationEnabled);
    ~PropertyDataMain() override;

    /// Shows the unit (never null).
    void updateUnit(std::shared_ptr<ConnectionEntry> unit);
    void setUptimeText(std::string text);
    /// Shows the SERVICE ID row for 1 to 0xFFFFFFFE, hides it otherwise.
    void setServiceId(std::uint32_t serviceId);
    void showStatusMessage(std::string text, bool highlight);
    /// Shows no unit.
    void clear();
    /// Labels and colours the calibration button from the state file.
    void updateCalibrationButton();
    /// Rebuilds the button grid (2 x 3 for six buttons, else one row).
    void layoutButtons();

    /// Read by the next `updateUnit`.
    bool adminMode;

    // What the panel shows (tests and the gallery read it).
    wxString firmwareText() const;
    wxString softwareStateText() const;
    wxString deviceStatus() const;
    wxColour deviceStatusColour() const;
    wxString statusMessage() const;
    bool statusMessageShown() const;
    wxColour statusMessageColour() const;
    wxString hwVersionText() const;
    wxString connectionText() const;
    wxString uptimeText() const;
    wxString serviceIdText() const;
    bool serviceIdShown() const;
    JOXCustomMenuNavigationButton* button(int id) const;
    int buttonRows() const { return buttonRows_; }
    std::uint32_t shownElementId() const { return shownElementId_; }
    /// The model picture shown; -1 when none.
    int shownImageType() const;

    static const wxColour okColour;
    static const wxColour alertColour;

private:
    /// The parts built by the constructor, in their order.
    void createStatusCard();
    wxPanel* createFirmwareRow();
    wxPanel* createStatusRow();
    void createImageCard();
    void createButtons();
    wxPanel* createInfoRow(wxWindow* card, const wxString& caption, wxStaticText*& value);

    JOXCardPanel* statusCard_ = nullptr;
    JOXCardPanel* imageCard_ = nullptr;
    wxPanel* buttonPanel_ = nullptr;
    wxStaticText* firmwareValue_ = nullptr;
    wxStaticText* softwareStateText_ = nullptr;
    wxStaticText* statusMessageText_ = nullptr;
    wxStaticText* deviceStatusText_ = nullptr;
    wxStaticText* hwVersionValue_ = nullptr;
    wxStaticText* connectionValue_ = nullptr;
    wxStaticText* uptimeValue_ = nullptr;
    wxStaticText* serviceIdValue_ = nullptr;
    wxPanel* serviceIdRow_ = nullptr;
    std::map<int, JOXScalableImage*> modelImages_;
    JOXCustomMenuNavigationButton* upgradeButton_ = nullptr;
    JOXCustomMenuNavigationButton* upgradeWithButton_ = nullptr;
    JOXCustomMenuNavigationButton* upgradeFpgaButton_ = nullptr;
    JOXCustomMenuNavigationButton* rebootButton_ = nullptr;
    JOXCustomMenuNavigationButton* bootloaderButton_ = nullptr;
    JOXCustomMenuNavigationButton* calibrationButton_ = nullptr;
    bool calibrationEnabled_;
    bool layoutBusy_ = false;
    int buttonRows_ = 1;
    std::uint32_t shownElementId_ = 0;
};

} // namespace JOX
