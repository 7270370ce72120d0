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

/// The edit-controller half and the VST3 face of the controller core:
/// parameter values, state save and restore and the editor request from the
/// host go into the core; edits, the dirty flag and the restart after a
/// restore go from the core to the host; the processor is reached through
/// messages.
///
/// Threads: every host call on the host's UI thread (the core's main
/// thread); `notify` also from the processor's messenger thread, where it
/// only queues work for the core's main-thread updater. No lock of its own.
class VST3ControllerCon : public Steinberg::Vst::EditController, public DefaultPluginController {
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
    /// host, editor, processor and unit, and the host gets a restart on the
    /// next tick of the controller's timer, after this call has returned.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    /// The core container's value (also the core's own entry).
    double getParamNormalized(std::uint32_t tag) override;
    /// A value the host set: refused (kResultFalse) when it is no finite
    /// number or names a parameter that neither the core's container nor a
    /// host parameter has; other values are clamped into 0..1. It goes one
    /// way down into the core (`takeHostChange`); what the core settles on
    /// for the host's copy is kept here, with no call back from the core.
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // The kit's edit reports of an editor, taken into the core, which
    // decides when the host hears of the edit.
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;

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
    using EditController::setDirty; // the kit's form, which reports directly

    /// Brings a value the core set in its container to the host parameter
    /// object and the editor; the processor gets the parameters it follows.
    bool applyParamFromCore(std::uint32_t tag, double value);
    /// Republishes the container's current values of its published ids.
    void applyAllParameters();
    /// `setParams` of the configuration (extended, not command) parameters.
    void applyConfigParameters();
    bool isRestoringState() const { return restoringState_.load(); }
    /// The core's tick, then a host restart a restore left pending.
    void onTimer() override;

protected:
    /// The editor of this layout; null when the product has none (the
    /// product layer supplies it).
    virtual Steinberg::IPlugView* makeEditorView() { return nullptr; }

private:
    bool isKnownParameter(Steinberg::Vst::ParamID id);
    /// The adapter's own side of a value: the host parameter object, then
    /// the processor for the parameters it follows. True when a parameter
    /// object took the value and the processor needs no copy.
    bool keepParamValue(std::uint32_t tag, double value);
    void registerParameters(IParamContainer& container, IParamContainer* constants);
    void takeHostRunLoop(Steinberg::FUnknown* context);
    /// Hands the running timers back to the previous backend.
    void dropHostRunLoop();
    /// The parameter-values-changed restart after a restore.
    void requestHostRestart();
    void sendParamMessage(std::uint32_t tag, double value);
    void sendIdMessage(const char* identifier, std::uint32_t id);

    const int pluginType_;
    VST3PresetManager presetManager_;
    std::atomic<bool> restoringState_{false};
    /// Set by a restore, taken by the next tick (which may run on the timer
    /// service's thread when the host offers no run loop).
    std::atomic<bool> restartPending_{false};
    std::unique_ptr<RunLoopTimerBackend> runLoopTimers_;
};

} // namespace JOX::Vst
