#pragma once
// The default-settings editors per model and the LED touch-mode editor. One
// table-driven class carries the rows (drop-down or switch, parameter, what
// an unknown or missing value does); the named classes fix their rows.

#include <manager_pages/unit_editors/abstract_hw_config.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWindow;

namespace JOX {

class JOXCustomDropdown;

/// One row of a default-settings editor.
struct DefaultRow {
    enum class Kind { List, Led, Switch, Linking };
    /// A switch's reaction to a value other than 0 and 1.
    enum class OnInvalid { ShowOn, Keep };

    Kind kind = Kind::Switch;
    std::uint8_t param = 0;
    const char* label = "";
    const char* help = "";
    std::vector<const char*> entries; ///< List and Led
    bool initialOn = false;           ///< Switch
    OnInvalid onInvalid = OnInvalid::ShowOn;
    /// A switch whose parameter the unit did not report shows on.
    bool onWhenMissing = false;
    /// ERROR text for a value that is not in the list / no switch state.
    const char* errorText = "HW Config received from unit is not correct, value: ";
};

/// A default-settings editor from its rows. The LED editor (`Kind::Led`)
/// restarts the unit after a change and waits for it with `reconnectWait`.
class DefaultSettingsConfig : public AbstractHWConfig, public AutoParameterLinking {
public:
    using ReconnectWait = std::function<void(wxWindow* parent, IConnectionManager*, std::uint32_t elementId)>;

    DefaultSettingsConfig(std::uint16_t hwType, std::uint8_t channels, bool wide, int windowId,
                          std::vector<DefaultRow> rows);

    void reset() override;
    void attach(IConnectionManager* manager, std::uint32_t elementId) override;
    void createControls(wxWindow* parent) override;
    wxWindow* getControl(int row, int column) override;
    int getRowCount() override { return static_cast<int>(rows_.size()); }
    void apply() override;

    std::uint16_t hwType() const { return hwType_; }
    bool isLedEditor() const;
    std::string settingNames() const override;
    void setReconnectWait(ReconnectWait wait) { reconnectWait_ = std::move(wait); }
    /// The row's drop-down or switch (tests and the gallery).
    JOXCustomDropdown* dropdown(int row) const;
    JOXToggleSwitch* toggle(int row) const;

private:
    struct RowControls {
        wxStaticText* label = nullptr;
        JOXCustomDropdown* list = nullptr;
        JOXToggleSwitch* toggle = nullptr;
    };
    void enableRows(bool enable);
    void readUnit(IConnectionManager* manager, std::uint32_t elementId);
    void showValue(std::size_t row, std::int32_t value);
    std::int32_t controlValue(std::size_t row) const;

    std::uint16_t hwType_;
    int windowId_;
    std::vector<DefaultRow> rows_;
    std::vector<RowControls> controls_;
    wxWindow* parent_ = nullptr;
    ReconnectWait reconnectWait_;
};

/// The editors the properties panel holds, by name.
namespace DefaultEditors {
std::unique_ptr<DefaultSettingsConfig> led(std::uint16_t hwType, std::uint8_t channels, bool wide,
                                           std::uint8_t param);
std::unique_ptr<DefaultSettingsConfig> jorrel();
std::unique_ptr<DefaultSettingsConfig> vtPoskal();
/// vt54 (parameter 127) and Ombrel (1): the linking row alone.
std::unique_ptr<DefaultSettingsConfig> vt54();
std::unique_ptr<DefaultSettingsConfig> ombrel();
std::unique_ptr<DefaultSettingsConfig> plix();
std::unique_ptr<DefaultSettingsConfig> vtMeldra();
std::unique_ptr<DefaultSettingsConfig> vtRandel();
/// vt52 (37), Tolvi (57), vtLuvern (23), Zarnet (6): the linking row alone.
std::unique_ptr<DefaultSettingsConfig> linkingOnly(std::uint16_t hwType, std::uint8_t param);
} // namespace DefaultEditors

} // namespace JOX
