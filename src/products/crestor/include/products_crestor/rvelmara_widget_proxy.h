#pragma once

#include <plugin_editor/abstract_jox_plugin_control.h>
#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/meter_ballistics.h>

#include <frame_view/ijox_gui_listeners.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class DefaultParameterConfig;
class IJOXGUIPEQControl;
class IJOXGUIControl;
class IJOXMeterListener;

/// The product's bridge between its editor window and the controller core:
/// the window's control indices, EQ bands and meters on one side, the
/// product's parameters on the other (tables in the .cpp).
///
/// Registers with the controller when made; attached to the window's
/// controls by the editor host (`initializeGUIControl`), detached and
/// unregistered by `releaseGUIControl` or destruction. UI thread only.
class RVelmaraWidgetProxy : public AbstractJOXEQControl,
                            public DefaultGUIEditor,
                            public IJOXEQParamDisplayDecorator,
                            public IJOXGUIParamDisplayDecorator,
                            public IJOXGUIParamConverter {
public:
    /// No parameter.
    static constexpr std::uint32_t NoParam = 99;

    explicit RVelmaraWidgetProxy(IPluginController* controller);
    ~RVelmaraWidgetProxy() override;

    // IJOXEQControlListener
    bool setBandParam(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float value) override;
    bool queryEQState(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    std::uint32_t getBandParamId(std::uint32_t band, std::uint32_t kind) override;
    // IJOXEQParamConverter
    std::uint32_t toParamId(std::uint32_t channel, std::uint32_t band, std::uint32_t kind) override;
    // AbstractJOXPluginControl
    bool resolveParam(std::uint32_t control, std::uint32_t channel, std::uint32_t& paramId) override;
    void onUnresolved(std::uint32_t channel, std::uint32_t control, float value) override;
    bool accelerates(std::uint32_t control) override;
    // IJOXControlProxy
    /// Refuses (one ERROR line, nothing attached) a control that is not the
    /// window's parametric EQ as well; the proxy stays usable for a later
    /// attachment.
    void initializeGUIControl(std::shared_ptr<IJOXGUIControl> control, std::shared_ptr<IJOXGUIWindow> window) override;
    void releaseGUIControl() override;
    void storeWindowSize(float width, float height) override { AbstractJOXPluginControl::storeWindowSize(width, height); }
    void setMonoLayout(bool mono) override { AbstractJOXPluginControl::setMonoLayout(mono); }
    // IJOXGUIControlListener
    void setHostParam(std::uint32_t channel, std::uint32_t control, float value) override;
    bool notifyHostParamEdit(std::uint32_t channel, std::uint32_t control, bool editing) override;
    // INotifyManager
    void setParamEditState(std::uint32_t tag, bool editing) override;
    // IGUIUpdater
    void updateValue(std::uint32_t tag, double normalized) override { updateGUIParameter(tag, normalized); }
    void refreshValue(std::uint32_t tag) override { refreshParameter(tag); }
    void updateGUIParameter(std::uint32_t tag, double normalized);
    void refreshParameter(std::uint32_t tag);
    // IGUIMeterUpdater
    void updateMeters() override;
    // IJOXEQParamDisplayDecorator
    bool getBandValueText(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, double normalized,
                          std::string& text) override;
    bool getBandNormalized(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, double plain,
                           float& normalized) override;
    // IJOXGUIParamDisplayDecorator
    bool getValueText(std::uint32_t channel, std::uint32_t control, double normalized, std::string& text) override;
    bool getNormalized(std::uint32_t channel, std::uint32_t control, double plain, float& normalized) override;
    // IJOXGUIParamConverter
    std::uint32_t toParamId(std::uint32_t channel, std::uint32_t control) override;

    /// The control index of a parameter; NoParam when it has none.
    static std::uint32_t controlOf(std::uint32_t paramId);
    /// The step index (0..7) nearest to `hertz` on `band` (0 low, 1 high);
    /// ties go to the lower index.
    static std::uint32_t nearestFrequencyIndex(std::uint32_t band, double hertz);
    /// The frequency of step `index` of `band`; 0 outside 0..7.
    static double frequencyOf(std::uint32_t band, std::int64_t index);
    /// The gain-reduction meter's scale position of the plain reading.
    static float gainReductionPosition(double plain);

    bool attached() const { return eqControl_ != nullptr; }

private:
    bool describe(std::uint32_t id, DefaultParameterConfig& description);
    void send(std::uint32_t id, double normalized);
    void sendMeters(std::uint32_t id, double normalized, double plain);

    std::shared_ptr<IJOXGUIPEQControl> eqControl_;
    std::shared_ptr<IJOXGUIControl> control_;
    std::shared_ptr<IJOXMeterListener> meterListener_;
    MeterBallistics ballistics_;
};

} // namespace JOX
