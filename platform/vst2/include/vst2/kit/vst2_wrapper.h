#pragma once
// Presents the VST3 classes of a module to a VST2 host: one wrapper per
// VST2 instance holds the component, its processor and its edit controller
// (connected directly), maps the dispatcher's opcodes onto them, and keeps
// the state as a chunk of both halves' states (vst2/kit/chunk.h).
//
// Parameter values from the host (setParameter, from any thread, the audio
// thread included) reach the two halves without a lock or an allocation:
// the processor takes them at its next block; the controller gets them on
// the host's UI thread, oldest first and the latest value of each
// parameter, when the dispatcher is called for effEditIdle or effIdle and
// before it reads the controller's values (effGetParamDisplay, effGetChunk,
// effEditOpen). Until then getParameter answers the queued value. A host
// that calls no idle (no editor open, a headless session) leaves them
// queued: a product hands them over on its own tick then
// (`hostIdledWithin`, `handControllerChanges`).
//
// What a chunk restore does is the product's: it derives from the wrapper
// and implements setChunk with the protected access below.
// Dispatcher calls come on the host's UI thread; processing on its audio
// thread.

#include <vst2/aeffect.h>

#include <vst3/iaudio_processor.h>
#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>

#include <chrono>
#include <memory>

namespace Steinberg {
class IPlugView;
}

namespace vst2 {

/// What the product learns from a wrapper (each may be null).
struct WrapperHooks {
    /// Called last when the host closes the instance (effClose).
    void (*closed)() = nullptr;
};

class Vst2Wrapper {
public:
    using Hooks = WrapperHooks;

    virtual ~Vst2Wrapper();
    Vst2Wrapper(const Vst2Wrapper&) = delete;
    Vst2Wrapper& operator=(const Vst2Wrapper&) = delete;

    AEffect* effect() { return &effect_; }
    static Vst2Wrapper* fromEffect(AEffect* effect);

    /// Restores a chunk the host hands over (effSetChunk; `isPreset` is the
    /// opcode's index). Answers 0, the interface's answer for a restore.
    /// Host's UI thread.
    virtual intptr_t setChunk(const void* data, intptr_t size, bool isPreset) = 0;
    /// Hands the queued host changes to the controller, then writes the
    /// chunk into the wrapper's own buffer; `*data` points to it until the
    /// next call. Answers its size, 0 when a half's state failed.
    intptr_t getChunk(void** data);

protected:
    Vst2Wrapper();

    /// Sets up `fresh` for the component class `componentClassId` of
    /// `factory` (one reference of the factory is taken and kept) and
    /// answers it, owned by the host from then on (effClose deletes it).
    /// Null, with `fresh` deleted and the hooks never called, when the host
    /// callback is missing or either half cannot be created or initialized.
    static Vst2Wrapper* setUp(std::unique_ptr<Vst2Wrapper> fresh, Steinberg::IPluginFactory* factory,
                              const Steinberg::TUID componentClassId, int32_t uniqueId, HostCallback host,
                              Hooks hooks);

    /// The two halves (never null once set up); the controller is the
    /// component itself when the component has no controller class.
    Steinberg::Vst::IComponent* component() const;
    Steinberg::Vst::IEditController* controller() const;
    /// Gives the host's queued parameter changes to the controller's
    /// setParamNormalized, oldest first, the latest value of each parameter:
    /// everything queued before the call, and at most one change per
    /// parameter, so a host that keeps writing cannot hold the UI thread
    /// here. The processor's pending values are left alone. The host's UI
    /// thread, or a product's own tick while the host calls no idle; two
    /// callers take turns.
    void handControllerChanges();
    /// Whether the host has switched the plug-in on (effMainsChanged). Any
    /// thread.
    bool isActive() const;
    /// Whether the host's dispatcher was called for effEditIdle or effIdle
    /// within the last `window`. Any thread.
    bool hostIdledWithin(std::chrono::milliseconds window) const;

private:
    friend class WrapperHost;

    struct Impl;
    struct Call;
    struct Opcodes;

    static intptr_t dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
    static void processEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames);
    static void setParameterEntry(AEffect* effect, int32_t index, float value);
    static float getParameterEntry(AEffect* effect, int32_t index);

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool init(Steinberg::IPluginFactory* factory, const Steinberg::TUID componentClassId, int32_t uniqueId,
              HostCallback host);
    // The steps of `init`, in order.
    /// Component, processor and controller, initialized; false when one is
    /// missing or refuses.
    bool createHalves(const Steinberg::TUID componentClassId);
    /// The handler, the connection of separate halves and the component's
    /// state for the controller.
    void connectHalves();
    /// The controller's parameters, their queues and the bypass.
    void takeParameters();
    /// Channel counts, vendor, name, kind and version.
    void takeBusesAndClassInfo(const Steinberg::TUID componentClassId);
    void fillEffect(int32_t uniqueId);
    void process(float** inputs, float** outputs, int32_t frames);
    /// Any thread: queues the value for both halves.
    void setParameter(int32_t index, float value);
    /// Any thread: the queued value while the controller has not had it,
    /// else the controller's.
    float getParameter(int32_t index);
    /// Takes the oldest queued change for the controller; false when none.
    bool takeControllerChange(Steinberg::Vst::ParamID& id, Steinberg::Vst::ParamValue& value);
    void setActive(bool active);
    /// The editor view, made when missing; false when there is none for an
    /// X11 parent.
    bool makeView();
    /// Removes the view from its parent (when attached) and releases it.
    void dropView();

    AEffect effect_{};
    std::unique_ptr<Impl> impl_;
};

} // namespace vst2
