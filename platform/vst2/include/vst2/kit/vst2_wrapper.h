#pragma once
// Presents the VST3 classes of a module to a VST2 host: one wrapper per
// VST2 instance holds the component, its processor and its edit controller
// (connected directly), maps the dispatcher's opcodes onto them, and keeps
// the state as a chunk of both halves' states:
//   int64 C (component state size), int64 K (controller state size),
//   C bytes, K bytes; sizes little-endian.
// Dispatcher and parameter calls come on the host's UI thread; processing
// on its audio thread.

#include <vst2/aeffect.h>

#include <vst3/iaudio_processor.h>
#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg {
class IPlugView;
}

namespace vst2 {

/// What the product learns from a wrapper (each may be null).
struct WrapperHooks {
    /// Called last when the host closes the instance (effClose).
    void (*closed)() = nullptr;
    /// Told about a chunk that setChunk refused, with the reason.
    void (*refusedChunk)(const char* why) = nullptr;
};

class Vst2Wrapper {
public:
    using Hooks = WrapperHooks;

    /// Creates the wrapper for the component class `componentClassId` of
    /// `factory` (one reference of the factory is taken and kept). Null when
    /// the host callback is missing or either half cannot be created or
    /// initialized (the hooks are not called then).
    static Vst2Wrapper* create(Steinberg::IPluginFactory* factory, const Steinberg::TUID componentClassId,
                               int32_t uniqueId, HostCallback host, Hooks hooks = {});
    ~Vst2Wrapper();
    Vst2Wrapper(const Vst2Wrapper&) = delete;
    Vst2Wrapper& operator=(const Vst2Wrapper&) = delete;

    AEffect* effect() { return &effect_; }
    static Vst2Wrapper* fromEffect(AEffect* effect);

    /// Restores a chunk of the layout above. A chunk shorter than 16 bytes,
    /// a negative size or sizes that reach past the chunk change nothing and
    /// answer 0 (Hooks::refusedChunk tells why); otherwise the component's state,
    /// then the controller's component state and state, and the answer is 0
    /// too (the interface's answer for a restore).
    intptr_t setChunk(const void* data, intptr_t size);
    /// Writes the chunk into the wrapper's own buffer; `*data` points to it
    /// until the next call. Answers its size, 0 when a half's state failed.
    intptr_t getChunk(void** data);

private:
    Vst2Wrapper() = default;
    friend class WrapperHost;

    struct Impl;

    static intptr_t dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
    static void processEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames);
    static void setParameterEntry(AEffect* effect, int32_t index, float value);
    static float getParameterEntry(AEffect* effect, int32_t index);

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool init(Steinberg::IPluginFactory* factory, const Steinberg::TUID componentClassId, int32_t uniqueId,
              HostCallback host);
    void process(float** inputs, float** outputs, int32_t frames);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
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
