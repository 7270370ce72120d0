#pragma once
// The project's VST3 test host: loads a bundle with dlopen, creates the
// component and the edit controller of a class, connects them through
// connection proxies as hosts do, sets up processing and runs `process` on
// its own audio thread. All other calls are made on the thread that owns
// the instance (the test's, standing for the host's UI thread).

#include <test_support_vst3/host_objects.h>

#include <test_support_threads/job_thread.h>

#include <os/shared_library.h>

#include <vst3/iaudio_processor.h>
#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test::vst3 {

/// The shared object inside a bundle: <bundle>/Contents/x86_64-linux/<name>.so
/// where <name> is the bundle folder's name without ".vst3".
std::string bundleBinaryPath(const std::string& bundlePath);

/// A loaded bundle: ModuleEntry on open, the factory, ModuleExit and
/// dlclose on destruction (after the factory's release).
class Vst3Module {
public:
    /// Loads the bundle (a ".vst3" folder) or a shared object path. Check
    /// loaded() and error().
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool loaded() const { return factory_ != nullptr; }
    const std::string& error() const { return error_; }
    IPluginFactory* factory() const { return factory_; }
    /// An exported symbol of the shared object (null when not exported).
    void* symbol(const std::string& name);
    /// The class id of the first class of `category`; none when missing.
    std::optional<std::vector<int8>> classIdOf(const char* category) const;

private:
    os::SharedLibrary library_;
    IPluginFactory* factory_ = nullptr;
    bool entered_ = false;
    std::string error_;
};

/// The host's audio thread.
using AudioThread = vexo::test::JobThread;

/// Samples of the channels of one bus.
using BusSamples = std::vector<std::vector<float>>;

/// One block for process: the inputs per input bus (missing buses and
/// channels are given silent buffers), their silence flags, and the
/// parameter changes (all at sample offset 0).
struct BlockInput {
    std::vector<BusSamples> buses;
    std::vector<uint64_t> silenceFlags;
    std::vector<std::pair<Vst::ParamID, double>> parameterChanges;
};

/// What one process call left.
struct BlockOutput {
    tresult result = kResultFalse;
    std::vector<BusSamples> buses;
    std::vector<uint64_t> silenceFlags;
    /// The points the plug-in wrote to the output parameter changes.
    std::vector<std::pair<Vst::ParamID, double>> parameterChanges;
};

/// One plug-in instance: component, processor and controller (separate
/// objects, or one object answering both), connected through proxies.
class PluginInstance {
public:
    /// Creates the component of `classId` (16 bytes) and its controller,
    /// initializes both with this host's context, sets the component
    /// handler, connects them and hands the component state to the
    /// controller. Check ready() and error().
    /// `runLoop` (when given) is offered with the host context.
    PluginInstance(Vst3Module& module, const std::vector<int8>& classId, Linux::IRunLoop* runLoop = nullptr);
    /// Stops processing, disconnects, terminates and releases both halves.
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    Vst::IComponent* component() const { return component_; }
    Vst::IAudioProcessor* processor() const { return processor_; }
    Vst::IEditController* controller() const { return controller_; }
    TestHostApplication& host() { return *host_; }
    RecordingComponentHandler& handler() { return *handler_; }
    /// The proxy the component talks through (it forwards to the
    /// controller), and the controller's.
    ConnectionProxy* componentProxy() const { return componentProxy_; }
    ConnectionProxy* controllerProxy() const { return controllerProxy_; }
    bool separateController() const { return separateController_; }

    /// setupProcessing (32-bit samples), then setActive(true) and
    /// setProcessing(true). `arrangements` (when given) go to
    /// setBusArrangements first: inputs then outputs.
    tresult activate(double sampleRate, int32 maxBlockSize,
                     std::optional<std::pair<std::vector<Vst::SpeakerArrangement>, std::vector<Vst::SpeakerArrangement>>>
                         arrangements = std::nullopt);
    /// setProcessing(false), setActive(false).
    void deactivate();
    bool active() const { return active_; }

    /// Runs one block on the audio thread; the buffers are prepared here.
    /// The output buses have the channel counts of the processor's
    /// arrangements; outputs start as NaNs so that untouched samples show.
    BlockOutput process(const BlockInput& input, int32 numSamples);
    AudioThread& audioThread() { return audioThread_; }

    /// The component's getState bytes (none on failure).
    std::optional<std::vector<uint8_t>> componentState();
    std::optional<std::vector<uint8_t>> controllerState();
    tresult setComponentState(const std::vector<uint8_t>& bytes);
    tresult setControllerState(const std::vector<uint8_t>& bytes);

private:
    void fail(const std::string& text);
    int32 channelsOf(Vst::BusDirection dir, int32 bus) const;

    TestHostApplication* host_;
    RecordingComponentHandler* handler_;
    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IEditController* controller_ = nullptr;
    bool separateController_ = false;
    bool controllerInitialized_ = false;
    bool componentInitialized_ = false;
    ConnectionProxy* componentProxy_ = nullptr;
    ConnectionProxy* controllerProxy_ = nullptr;
    Vst::IConnectionPoint* componentPoint_ = nullptr;
    Vst::IConnectionPoint* controllerPoint_ = nullptr;
    bool active_ = false;
    ParameterChanges inputChanges_;
    ParameterChanges outputChanges_;
    AudioThread audioThread_;
    std::string error_;
};

} // namespace vexo::test::vst3
