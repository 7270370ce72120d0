#pragma once

#include <plugin_editor/abstract_jox_plugin_control.h>
#include <plugin_editor/default_gui_editor.h>

#include <frame_view/ijox_gui_listeners.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class DefaultParameterConfig;
class IJOXDisplayManager;
class IJOXGUIControl;
class IJOXMeterListener;

/// The product's bridge between its editor window and the controller core:
/// the window names each control of a channel strip by (channel, control),
/// the core by host parameter id (channel × 2000 + row). Besides the plain
/// controls it runs two grouped ones: the master fader (control 40), which
/// moves the Level (or, in unit mode, the Volume Trim) of every member
/// channel, and the output link (control 14), which moves Iron Output and
/// Iron Pad together.
///
/// Made with a controller it registers with it at once; made without one
/// (the AAX editor factory) it registers nothing until `attachController`.
/// Attached to the window's controls by `initializeGUIControl`, detached and
/// unregistered by `releaseGUIControl` or destruction. UI thread only.
class RMeldraWidgetProxy : public AbstractJOXPluginControl,
                           public DefaultGUIEditor,
                           public IJOXGUIParamDisplayDecorator,
                           public IJOXGUIParamConverter {
public:
    /// No parameter.
    static constexpr std::uint32_t NoParam = 99;
    /// Controls without a parameter of their own.
    static constexpr std::uint32_t OutputLink = 14;
    static constexpr std::uint32_t MasterFader = 40;
    /// Channels the master-fader tables hold.
    static constexpr std::uint32_t FaderChannels = 16;

    /// `controller` (not owned) may be null.
    explicit RMeldraWidgetProxy(IPluginController* controller);
    ~RMeldraWidgetProxy() override;

    // The window's (channel, control) and the host parameter ids.
    /// The parameter of a control; false for a control without one.
    static bool controlToParamId(std::uint32_t control, std::uint32_t channel, std::uint32_t& id);
    /// The control of a row (id modulo 2000); false for a row without one.
    static bool paramIdToControl(std::uint32_t row, std::uint32_t& control);
    /// Whether wheel steps on the control accelerate.
    static bool hasStepAcceleration(std::uint32_t control);
    /// A meter reading (0..80) as a position 0..1 on a meter of `kind`
    /// (0, 1 or 6; any other kind gives 0).
    static float meterToDisplay(double reading, std::uint32_t kind);

    // AbstractJOXPluginControl
    /// Level wheel steps count 20 unit steps, Volume Trim ones 4.
    void onMouseEvent(std::uint32_t channel, std::uint32_t control, float delta, bool withEdit) override;
    bool resolveParam(std::uint32_t control, std::uint32_t channel, std::uint32_t& paramId) override;
    void onUnresolved(std::uint32_t channel, std::uint32_t control, float value) override;
    bool accelerates(std::uint32_t control) override { return hasStepAcceleration(control); }
    // IJOXControlProxy
    void initializeGUIControl(std::shared_ptr<IJOXGUIControl> control, std::shared_ptr<IJOXGUIWindow> window) override;
    void releaseGUIControl() override;
    void storeWindowSize(float width, float height) override { AbstractJOXPluginControl::storeWindowSize(width, height); }
    void setMonoLayout(bool mono) override { AbstractJOXPluginControl::setMonoLayout(mono); }
    /// Detaches the window's controls only; the controller stays.
    void dropGUIControl();
    // IJOXGUIControlListener
    void setHostParam(std::uint32_t channel, std::uint32_t control, float value) override;
    bool notifyHostParamEdit(std::uint32_t channel, std::uint32_t control, bool editing) override;
    // DefaultGUIEditor
    void attachController(IPluginController* controller) override;
    // INotifyManager
    void setParamEditState(std::uint32_t tag, bool editing) override;
    // IGUIUpdater
    void updateValue(std::uint32_t tag, double normalized) override { updateGUIParameter(tag, normalized); }
    void refreshValue(std::uint32_t tag) override { refreshGUIParameter(tag); }
    void updateGUIParameter(std::uint32_t tag, double normalized);
    void refreshGUIParameter(std::uint32_t tag);
    // IJOXGUIParamDisplayDecorator
    /// Two decimals; THD, Width and Channel Color none; Level "MUTE" at its
    /// minimum; Iron Pad the given (already plain) value.
    bool getValueText(std::uint32_t channel, std::uint32_t control, double normalized, std::string& text) override;
    bool getNormalized(std::uint32_t channel, std::uint32_t control, double plain, float& normalized) override;
    // IJOXGUIParamConverter
    std::uint32_t toParamId(std::uint32_t channel, std::uint32_t control) override;

    bool attached() const { return control_ != nullptr; }
    /// Channels the master fader works on: the container's count, at most
    /// the tables' 16.
    std::uint32_t faderChannels() const;
    std::uint32_t channelCount() const { return channelCount_; }
    bool isFaderMember(std::uint32_t channel) const { return channel < FaderChannels && members_[channel]; }

private:
    /// The fader's target row and range: Level, or Volume Trim in unit mode.
    struct FaderTarget {
        std::uint32_t row;
        double step, max, min;
    };

    IPluginController* controller() const { return DefaultGUIEditor::getController(); }
    bool describe(std::uint32_t id, DefaultParameterConfig& description) const;
    void send(std::uint32_t id, double normalized);
    void sendPlain(std::uint32_t id, double plain);
    FaderTarget faderTarget() const;
    void moveOutputLink(float value);
    void moveMasterFader(float value);
    bool editMasterFader(bool editing);
    void sendMeters(std::uint32_t row, std::uint32_t channel, double plain);
    void clearMasterMeters();
    void detachControls();

    std::shared_ptr<IJOXGUIControl> control_;
    std::shared_ptr<IJOXMeterListener> meterListener_;
    std::shared_ptr<IJOXDisplayManager> displayManager_;
    std::uint32_t channelCount_ = FaderChannels;
    std::array<double, FaderChannels> faderValues_{};
    std::array<bool, FaderChannels> members_{};
};

} // namespace JOX
