#pragma once

#include <plugin_editor/ijox_control_proxy.h>

#include <frame_view/ijox_gui_listeners.h>

#include <cstdint>

namespace vexo::os {
class IClock;
}

namespace JOX {

class IPluginController;
class PluginGUIEditManager;

/// The base of every product's widget proxy: turns a wheel or drag step on
/// a control into a parameter change counted in unit-side steps, with step
/// acceleration on the controls that ask for it; stores the window size in
/// the GUI-state parameters. The product resolves controls to parameters.
///
/// Threads: the window's UI thread. The acceleration state (direction and
/// same-direction count) is shared by every instance in the process, as all
/// editors of a process run on one UI thread.
class AbstractJOXPluginControl : public IJOXMouseEventListener,
                                 public IJOXControlProxy,
                                 public IJOXGUIControlListener {
public:
    /// `clock` (steady; must outlive the object) times the acceleration.
    explicit AbstractJOXPluginControl(vexo::os::IClock& clock);
    AbstractJOXPluginControl();
    ~AbstractJOXPluginControl() override;

    void onMouseEvent(std::uint32_t channel, std::uint32_t control, float delta, bool withEdit) override;

    /// The parameter behind a control of a channel; false for none.
    virtual bool resolveParam(std::uint32_t control, std::uint32_t channel, std::uint32_t& paramId) = 0;
    /// A step on a control without a parameter (control 14 and 40 only).
    virtual void onUnresolved(std::uint32_t channel, std::uint32_t control, float value) = 0;
    /// Whether wheel steps on the control accelerate (4 and 13 by default).
    virtual bool accelerates(std::uint32_t control);
    virtual void releaseHook(std::uint32_t a, std::uint32_t b, std::uint32_t c) { (void)a, (void)b, (void)c; }

    void releaseView(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    void storeWindowSize(float width, float height) override;
    void setMonoLayout(bool mono) override { mono_ = mono; }

    /// Moves parameter `id` by `delta` (truncated) times the step, in
    /// unit-side steps, clamped to its unit range.
    void stepParameter(std::uint32_t id, float delta, bool withEdit);
    /// The acceleration: 1, 3, 9, 27 on every second fast event in one
    /// direction; back to 1 after 100 ms or a change of direction.
    void updateStep(float delta);
    /// Parameter id and channel of a tag (channel × 2000 + id).
    static void splitTag(std::uint32_t tag, std::uint32_t& paramId, std::uint32_t& channel);
    void setController(IPluginController* controller) { controller_ = controller; }
    IPluginController* getController() const { return controller_; }
    int getStep() const { return step_; }
    bool isMonoLayout() const { return mono_; }
    /// Forgets the process-wide acceleration state (tests).
    static void resetAcceleration();

protected:
    IPluginController* controller_ = nullptr;
    std::int64_t lastStepNs_ = 0;
    int step_ = 1;
    bool mono_ = false;

private:
    vexo::os::IClock& clock_;
};

/// The base of the proxies of products with an EQ display: the EQ band
/// gestures (edit begin and end through the edit manager, wheel steps that
/// always accelerate) on top of `AbstractJOXPluginControl`. UI thread.
class AbstractJOXEQControl : public IJOXEQControlListener,
                             public IJOXEQParamConverter,
                             public AbstractJOXPluginControl,
                             public IJOXEQMouseEventListener {
public:
    using AbstractJOXPluginControl::AbstractJOXPluginControl;

    /// Forwards unchanged to `setHostParam`.
    void onUnresolved(std::uint32_t channel, std::uint32_t control, float value) override;
    bool onEQEdit(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, bool editing) override;
    void onEQMouseEvent(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float delta,
                        bool withEdit) override;

    /// The parameter of a band's value of one kind; 99 for none.
    virtual std::uint32_t getBandParamId(std::uint32_t band, std::uint32_t kind) = 0;
    virtual void setEditManager(PluginGUIEditManager* manager) { editManager_ = manager; }
    virtual void clearEditManager() { editManager_ = nullptr; }
    PluginGUIEditManager* getEditManager() const { return editManager_; }

protected:
    PluginGUIEditManager* editManager_ = nullptr;
};

} // namespace JOX
