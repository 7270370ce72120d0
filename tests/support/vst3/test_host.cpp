/*
 * Plays the host for a VST3 plug-in: it loads the module, builds and connects the component and
 * controller, and passes audio blocks and state through them. Vst3Module must outlive each
 * PluginInstance made from it, because the plug-in's code lives in the loaded library. Set-up
 * stops at the first failure and leaves its text in the error, while flags and null pointers
 * record how far it came. The destructors read these to undo just what was done. Blocks run on the
 * audio thread with buffers prepared by the caller's thread.
 */
#include <test_support_vst3/test_host.h>

#include <vst3/kit/memory_stream.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vexo::test::vst3 {

namespace {

using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// The parameter decays to a pointer, so the length of 16 has to be spelled out.
std::vector<int8> toBytes(const TUID id)
{
    return std::vector<int8>(id, id + 16);
}

} // namespace

// For example "/tmp/Gain.vst3/" becomes "/tmp/Gain.vst3/Contents/x86_64-linux/Gain.so". A path
// without the suffix is taken as the shared object itself and comes back unchanged.
std::string bundleBinaryPath(const std::string& bundlePath)
{
    std::string folder = bundlePath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
    // leaf.
    const std::string leaf = folder.substr(folder.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    // "<=" also turns away a folder called just ".vst3", which would leave an empty name.
    if (leaf.size() <= suffix.size() || leaf.compare(leaf.size() - suffix.size(), suffix.size(), suffix) != 0)
        return bundlePath;
    const std::string name = leaf.substr(0, leaf.size() - suffix.size());
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

// --- Vst3Module ------------------------------------------------------------------

Vst3Module::Vst3Module(const std::string& path) : library_(os::SharedLibrary::open(bundleBinaryPath(path)))
{
    if (!library_.loaded()) {
        error_ = "dlopen: " + library_.error();
        return;
    }
    auto entry = library_.function<bool(void*)>("ModuleEntry");
    auto getFactory = library_.function<IPluginFactory*()>("GetPluginFactory");
    // ModuleExit is looked up before ModuleEntry runs, so that a module is not entered when it has
    // no way to be left.
    if (entry == nullptr || getFactory == nullptr || library_.symbol("ModuleExit") == nullptr) {
        error_ = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        return;
    }
    if (!entry(library_.nativeHandle())) {
        error_ = "ModuleEntry failed";
        return;
    }
    // Set before the factory is fetched: a null factory still needs the matching ModuleExit.
    entered_ = true;
    factory_ = getFactory();
    if (factory_ == nullptr)
        error_ = "GetPluginFactory answered null";
}

Vst3Module::~Vst3Module()
{
    // The factory's code is in the library, so it goes before ModuleExit. The library member is
    // destroyed after this body, hence last.
    if (factory_ != nullptr)
        factory_->release();
    if (entered_) {
        if (auto exitProc = library_.function<bool()>("ModuleExit"))
            exitProc();
    }
}

void* Vst3Module::symbol(const std::string& name)
{
    return library_.symbol(name);
}

std::optional<std::vector<int8>> Vst3Module::classIdOf(const char* category) const
{
    if (factory_ == nullptr)
        return std::nullopt;
    const int32 count = factory_->countClasses();
    for (int32 i = 0; i < count; ++i) {
        PClassInfo info{};
        // The comparison is bounded by the field's size, so it does not depend on a terminator in
        // a completely filled category.
        if (factory_->getClassInfo(i, &info) == kResultOk &&
            std::strncmp(info.category, category, sizeof(info.category)) == 0)
            return toBytes(info.cid);
    }
    return std::nullopt;
}

// --- PluginInstance --------------------------------------------------------------------

PluginInstance::PluginInstance(Vst3Module& module, const std::vector<int8>& classId, Linux::IRunLoop* runLoop)
    : host_(new TestHostApplication(runLoop)), handler_(new RecordingComponentHandler)
{
    // An early return leaves the object valid but not ready; the destructor then releases whatever
    // had been made.
    IPluginFactory* factory = module.factory();
    if (factory == nullptr || classId.size() != 16) {
        fail("no factory or no class id");
        return;
    }
    void* obj = nullptr;
    if (factory->createInstance(classId.data(), Vst::IComponent::iid, &obj) != kResultOk || obj == nullptr) {
        fail("the factory made no component");
        return;
    }
    component_ = static_cast<Vst::IComponent*>(obj);
    if (component_->initialize(static_cast<Vst::IHostApplication*>(host_)) != kResultOk) {
        fail("component initialize failed");
        return;
    }
    // Set only after success, so terminate is later paired with an initialize that worked.
    componentInitialized_ = true;

    TUID controllerCid;
    // obj still points to the component here and must be cleared before it serves as the next out
    // parameter.
    obj = nullptr;
    if (component_->getControllerClassId(controllerCid) == kResultOk &&
        factory->createInstance(controllerCid, Vst::IEditController::iid, &obj) == kResultOk && obj != nullptr) {
        controller_ = static_cast<Vst::IEditController*>(obj);
        separateController_ = true;
        if (controller_->initialize(static_cast<Vst::IHostApplication*>(host_)) != kResultOk) {
            fail("controller initialize failed");
            return;
        }
        controllerInitialized_ = true;
    } else if (component_->queryInterface(Vst::IEditController::iid, &obj) == kResultOk) {
        // The component answers as its own controller. controllerInitialized_ stays false, so the
        // destructor does not terminate the same object twice, but this pointer has its own
        // reference to release.
        controller_ = static_cast<Vst::IEditController*>(obj);
    } else {
        fail("no edit controller");
        return;
    }
    controller_->setComponentHandler(handler_);

    // A combined object needs no connection to itself and already has its state.
    if (separateController_) {
        obj = nullptr;
        if (component_->queryInterface(Vst::IConnectionPoint::iid, &obj) == kResultOk)
            componentPoint_ = static_cast<Vst::IConnectionPoint*>(obj);
        obj = nullptr;
        if (controller_->queryInterface(Vst::IConnectionPoint::iid, &obj) == kResultOk)
            controllerPoint_ = static_cast<Vst::IConnectionPoint*>(obj);
        // Connection points are optional: when either half lacks one, the instance goes on
        // unconnected.
        if (componentPoint_ != nullptr && controllerPoint_ != nullptr) {
            // Each proxy wraps one half and is connected to the other half's point; the destructor
            // passes the same points to disconnect.
            componentProxy_ = new ConnectionProxy(componentPoint_);
            controllerProxy_ = new ConnectionProxy(controllerPoint_);
            if (componentProxy_->connect(controllerPoint_) != kResultOk ||
                controllerProxy_->connect(componentPoint_) != kResultOk) {
                fail("connecting the two halves failed");
                return;
            }
        }
        // Hosts hand the component's state to the controller at once.
        if (auto state = componentState())
            setComponentState(*state);
    }

    obj = nullptr;
    if (component_->queryInterface(Vst::IAudioProcessor::iid, &obj) != kResultOk || obj == nullptr) {
        fail("the component is no audio processor");
        return;
    }
    processor_ = static_cast<Vst::IAudioProcessor*>(obj);
}

PluginInstance::~PluginInstance()
{
    // Processing has to stop while the processor and component pointers are still held.
    deactivate();
    if (componentProxy_ != nullptr) {
        componentProxy_->disconnect(controllerPoint_);
        componentProxy_->release();
    }
    if (controllerProxy_ != nullptr) {
        controllerProxy_->disconnect(componentPoint_);
        controllerProxy_->release();
    }
    if (componentPoint_ != nullptr)
        componentPoint_->release();
    if (controllerPoint_ != nullptr)
        controllerPoint_->release();
    if (processor_ != nullptr)
        processor_->release();
    if (controller_ != nullptr) {
        // The handler is withdrawn before terminate, and the host objects are released last, so
        // the plug-in can still reach them while it shuts down.
        controller_->setComponentHandler(nullptr);
        if (controllerInitialized_)
            controller_->terminate();
        controller_->release();
    }
    if (component_ != nullptr) {
        if (componentInitialized_)
            component_->terminate();
        component_->release();
    }
    handler_->release();
    host_->release();
}

void PluginInstance::fail(const std::string& text)
{
    // The first failure is kept, as later ones tend to follow from it.
    if (error_.empty())
        error_ = text;
}

tresult PluginInstance::activate(
    double sampleRate, int32 maxBlockSize,
    std::optional<std::pair<std::vector<Vst::SpeakerArrangement>, std::vector<Vst::SpeakerArrangement>>> arrangements)
{
    if (processor_ == nullptr)
        return kNotInitialized;
    if (arrangements) {
        auto& [ins, outs] = *arrangements;
        // Arrangements are settled before setupProcessing and activation; a refusal goes back to
        // the caller with the instance still inactive.
        const tresult result = processor_->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                              static_cast<int32>(outs.size()));
        if (result != kResultOk)
            return result;
    }
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};
    tresult result = processor_->setupProcessing(setup);
    if (result != kResultOk)
        return result;
    result = component_->setActive(1);
    if (result != kResultOk)
        return result;
    // From here on deactivate has something to undo. It is set after setActive succeeded, so a
    // failed activation is not reversed.
    active_ = true;
    // setProcessing may answer kNotImplemented: hosts go on.
    processor_->setProcessing(1);
    return kResultOk;
}

void PluginInstance::deactivate()
{
    // Makes repeated calls harmless, and covers an instance without a processor, since active_ is
    // set only when there is one.
    if (!active_)
        return;
    processor_->setProcessing(0);
    component_->setActive(0);
    active_ = false;
}

int32 PluginInstance::channelsOf(Vst::BusDirection dir, int32 bus) const
{
    Vst::SpeakerArrangement arr = 0;
    // A bus whose arrangement can't be read counts as having no channels, so process gives it an
    // empty pointer list.
    if (processor_->getBusArrangement(dir, bus, arr) != kResultOk)
        return 0;
    return Vst::SpeakerArr::getChannelCount(arr);
}

BlockOutput PluginInstance::process(const BlockInput& input, int32 numSamples)
{
    BlockOutput output;
    // The result keeps its initial kResultFalse and no buses are filled.
    if (processor_ == nullptr || numSamples < 0)
        return output;
    const auto samples = static_cast<std::size_t>(numSamples);
    const int32 numIns = component_->getBusCount(Vst::kAudio, Vst::kInput);
    const int32 numOuts = component_->getBusCount(Vst::kAudio, Vst::kOutput);

    // Every buffer is made here, before the audio thread runs.
    std::vector<BusSamples> inputs(static_cast<std::size_t>(numIns));
    std::vector<std::vector<float*>> inputPointers(inputs.size());
    std::vector<Vst::AudioBusBuffers> inputBuses(inputs.size());
    for (int32 b = 0; b < numIns; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const int32 channels = channelsOf(Vst::kInput, b);
        inputs[bi].assign(static_cast<std::size_t>(channels), std::vector<float>(samples, 0.f));
        for (int32 c = 0; c < channels; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            // Missing data stays silent. With two channels, eight samples and an input of one
            // channel with three values, channel 0 gets those three and five zeros, and channel 1
            // eight zeros.
            if (bi < input.buses.size() && ci < input.buses[bi].size())
                for (std::size_t s = 0; s < samples && s < input.buses[bi][ci].size(); ++s)
                    inputs[bi][ci][s] = input.buses[bi][ci][s];
            inputPointers[bi].push_back(inputs[bi][ci].data());
        }
        inputBuses[bi].numChannels = channels;
        // The flags are passed on as given and not compared with the samples, so a test can set
        // them independently.
        inputBuses[bi].silenceFlags = bi < input.silenceFlags.size() ? input.silenceFlags[bi] : 0;
        // Taken after the last push_back for this bus, since growing the list could move it.
        inputBuses[bi].channelBuffers32 = inputPointers[bi].data();
    }
    output.buses.resize(static_cast<std::size_t>(numOuts));
    std::vector<std::vector<float*>> outputPointers(output.buses.size());
    std::vector<Vst::AudioBusBuffers> outputBuses(output.buses.size());
    for (int32 b = 0; b < numOuts; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const int32 channels = channelsOf(Vst::kOutput, b);
        output.buses[bi].assign(static_cast<std::size_t>(channels),
                                std::vector<float>(samples, std::numeric_limits<float>::quiet_NaN()));
        // The pointers lead straight into the returned result, so the plug-in's samples need no
        // copy afterwards.
        for (auto& channel : output.buses[bi])
            outputPointers[bi].push_back(channel.data());
        outputBuses[bi].numChannels = channels;
        outputBuses[bi].silenceFlags = 0;
        outputBuses[bi].channelBuffers32 = outputPointers[bi].data();
    }
    // Both change lists are members reused between blocks; without clearing, the last block's
    // points would show up again.
    inputChanges_.clear();
    outputChanges_.clear();
    for (const auto& [id, value] : input.parameterChanges) {
        int32 index = 0;
        if (Vst::IParamValueQueue* queue = inputChanges_.addParameterData(id, index))
            queue->addPoint(0, value, index);
    }

    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = numIns;
    data.numOutputs = numOuts;
    data.inputs = inputBuses.empty() ? nullptr : inputBuses.data();
    data.outputs = outputBuses.empty() ? nullptr : outputBuses.data();
    data.inputParameterChanges = &inputChanges_;
    data.outputParameterChanges = &outputChanges_;
    // The lambda refers to locals, and the results are read right below, so this relies on run
    // returning only when the block is done.
    audioThread_.run([&] { output.result = processor_->process(data); });

    // The plug-in writes its silence flags into the bus structures, from where they are copied
    // out.
    for (const auto& bus : outputBuses)
        output.silenceFlags.push_back(bus.silenceFlags);
    for (int32 i = 0; i < outputChanges_.getParameterCount(); ++i) {
        Vst::IParamValueQueue* queue = outputChanges_.getParameterData(i);
        // A queue with several points gives several pairs with the same id, in queue order; the
        // sample offsets are dropped.
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            if (queue->getPoint(p, offset, value) == kResultOk)
                output.parameterChanges.emplace_back(queue->getParameterId(), value);
        }
    }
    return output;
}

namespace {

// The result argument is the getState call itself, so the stream is already filled when this body
// runs. A successful but empty state gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> readAll(const IPtr<MemoryStream>& stream, tresult result)
{
    if (result != kResultOk)
        return std::nullopt;
    return std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize());
}

} // namespace

std::optional<std::vector<uint8_t>> PluginInstance::componentState()
{
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream);
    return readAll(stream, component_->getState(stream.get()));
}

std::optional<std::vector<uint8_t>> PluginInstance::controllerState()
{
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream);
    return readAll(stream, controller_->getState(stream.get()));
}

tresult PluginInstance::setComponentState(const std::vector<uint8_t>& bytes)
{
    // adopt takes over the reference that the new stream starts with, so the stream is freed when
    // the pointer goes.
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), static_cast<TSize>(bytes.size())));
    const tresult result = component_->setState(stream.get());
    if (result == kResultOk && separateController_) {
        // The component's reading has moved the first stream's position, so the controller gets a
        // fresh one that starts at the beginning. When the component refuses the state, the
        // controller isn't told.
        auto again = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), static_cast<TSize>(bytes.size())));
        return controller_->setComponentState(again.get());
    }
    return result;
}

tresult PluginInstance::setControllerState(const std::vector<uint8_t>& bytes)
{
    // This is the controller's own state, as controllerState returns it; the component is not
    // involved.
    auto stream = IPtr<MemoryStream>::adopt(new MemoryStream(bytes.data(), static_cast<TSize>(bytes.size())));
    return controller_->setState(stream.get());
}

} // namespace vexo::test::vst3
