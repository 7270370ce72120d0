#pragma once
// The VST3 edit controller of a plug-in instance. Adapter .cpp files and
// this library's tests only: it includes the format kit.

#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_controller/default_plugin_controller.h>

#include <vst3/kit/edit_controller.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace JOX::Vst {

class RunLoopTimerBackend;

/// The kit's edit controller with its three entries whose names the
/// controller core uses with other results (`setParamNormalized`,
/// `beginEdit`, `endEdit`) sent on under names of their own, so that one
/// object can be both.
class EditControllerBridge : public Steinberg::Vst::EditController {
public:
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) final
    {
        return hostSetParamNormalized(id, value);
    }
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) final { return hostBeginEdit(id); }
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) final { return hostEndEdit(id); }

protected:
    virtual Steinberg::tresult hostSetParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) = 0;
    virtual Steinberg::tresult hostBeginEdit(Steinberg::Vst::ParamID id) = 0;
    virtual Steinberg::tresult hostEndEdit(Steinberg::Vst::ParamID id) = 0;
};

/// The edit-controller half and the VST3 face of the controller core:
/// parameter values, state save and restore and the editor request from the
/// host go into the core; edits, the dirty flag and the restart after a
/// restore go from the core to the host; the processor is reached through
/// messages.
///
/// Threads: every host call on the host's UI thread (the core's main
/// thread); `notify` also from the processor's messenger thread, where it
/// only queues work for the core's main-thread updater. No lock of its own.
class VST3ControllerCon : public EditControllerBridge, public DefaultPluginController {
public:
    explicit VST3ControllerCon(int pluginType);
    ~VST3ControllerCon() override;

    /// Also answers JOX::pluginControllerIid with the controller core, for
    /// hosts in another module (the manager's plug-in host).
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // IPluginBase
    /// Takes the run loop the host offers with `context` (Linux hosts do) as
    /// the timer service's backend, so that the core's updater and every
    /// host call it makes run on the host's UI thread; without one they run
    /// on the service's own thread (logged once per process). Then brings up
    /// the core, then the host parameters. Once the core is up the core's
    /// unit link is marked ready, also when a later step fails.
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    /// Answers kResultFalse when the chunk did not load; nothing else happens
    /// then (a refused chunk changes nothing). Otherwise the values reach
    /// host, editor, processor and unit, and the host gets a restart.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    /// The core container's value (also the core's own entry).
    double getParamNormalized(std::uint32_t tag) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;

    // The host operations the core leaves to its format adapter.
    bool hostCheck() override { return false; }
    bool beginEditHost(std::uint32_t id) override;
    bool endEditHost(std::uint32_t id) override;
    bool performEditHost(std::uint32_t id, double normalized) override;
    void setParamNormalizedHost(std::uint32_t id, double normalized, bool flag) override;
    bool applyParamNormalizedHost(std::uint32_t id, double normalized) override;
    /// The core's entry for a host-style change: `setParamNormalizedEntry`
    /// with (true, true, false).
    bool setParamNormalizedLinked(std::uint32_t tag, double value) override;
    /// Reported to the host unless a state is being restored.
    void setDirty(bool dirty) override;
    using EditControllerBridge::setDirty; // the kit's form, which reports directly

    /// Brings a value the core set in its container to the host parameter
    /// object and the editor; the processor gets the parameters it follows.
    bool applyParamFromCore(std::uint32_t tag, double value);
    /// Republishes the container's current values of its published ids.
    void applyAllParameters();
    bool isRestoringState() const { return restoringState_.load(); }

protected:
    /// The editor of this layout; null when the product has none (the
    /// product layer supplies it).
    virtual Steinberg::IPlugView* makeEditorView() { return nullptr; }

private:
    /// Refuses (kResultFalse) a value that is no finite number and an id
    /// that neither the core's container nor a host parameter has; other
    /// values are clamped into 0..1.
    Steinberg::tresult hostSetParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    bool isKnownParameter(Steinberg::Vst::ParamID id);
    Steinberg::tresult hostBeginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult hostEndEdit(Steinberg::Vst::ParamID id) override;
    void registerParameters(IParamContainer& container, IParamContainer* constants);
    void takeHostRunLoop(Steinberg::FUnknown* context);
    /// Hands the running timers back to the previous backend.
    void dropHostRunLoop();
    void sendParamMessage(std::uint32_t tag, double value);
    void sendIdMessage(const char* identifier, std::uint32_t id);

    const int pluginType_;
    VST3PresetManager presetManager_;
    std::atomic<bool> restoringState_{false};
    std::unique_ptr<RunLoopTimerBackend> runLoopTimers_;
};

} // namespace JOX::Vst
