// One VST2 chunk of arbitrary content handed by a host (effSetChunk) to the
// products' VST2 wrapper, with two host parameter changes queued before it.
// The wrapped plug-in's processor keeps its state's bytes and its controller
// loads its state into a parameter container through the preset bridge.
// Checked: the processor and the controller see exactly the chunk's two
// states when the chunk is whole and nothing at all when it is not, and
// whatever was loaded is in range.
#include <plugin_vst2/vst2_adapter.h>

#include <plugin_vst3/istate_stream.h>
#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>

#include <vst2/kit/vst2_wrapper.h>

#include <vst3/kit/audio_effect.h>
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/parameter.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The same two texts serve the factory registration and the processor's link to its controller
// class, so a change to one of them has to reach both uses.
const char* const kProcessorId = "5645584F4655535A50524F4353535230";
const char* const kControllerId = "5645584F4655535A435452454C523030";
constexpr std::uint32_t kParamCount = 4;

/// What the halves of the instance under test saw.
struct Seen {
    std::unique_ptr<JOX::IParamContainer> container;
    // One entry per call, so the checks can tell a state delivered twice, or an empty one, from
    // none at all.
    std::vector<std::vector<std::uint8_t>> processorStates;
    std::vector<std::vector<std::uint8_t>> controllerComponentStates;
    std::vector<std::vector<std::uint8_t>> controllerStates;
};

// Global because the factory creates the two halves without passing them any context. It is
// replaced at the start of each input.
Seen seen;

// Collects a stream to its end in pieces of at most 512 bytes, stopping at a failed read or one
// that gives no bytes. A null stream gives an empty result.
std::vector<std::uint8_t> readAll(IBStream* stream)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[512];
    int32 read = 0;
    while (stream != nullptr && stream->read(buffer, sizeof buffer, &read) == kResultOk && read > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    return bytes;
}

// Presents recorded bytes to the preset bridge for reading only. It keeps a reference, not a copy,
// so the vector must outlive the stream and stay unchanged meanwhile.
class SpanStream : public JOX::Vst::IStateStream {
public:
    explicit SpanStream(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool read(std::uint8_t* buffer, std::size_t count) override
    {
        // position_ never passes the size, so the subtraction cannot wrap, whereas position_ +
        // count could. A read that does not fit copies nothing and leaves the position where it
        // was.
        if (count > bytes_.size() - position_)
            return false;
        if (count > 0)
            std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool write(const std::uint8_t*, std::size_t) override { return false; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

FUID classId(const char* text)
{
    FUID id;
    id.fromString(text);
    return id;
}

class Processor : public AudioEffect {
public:
    Processor() { setControllerClass(classId(kControllerId)); }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        seen.processorStates.push_back(readAll(state));
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
};

class Controller : public EditController {
public:
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = EditController::initialize(context);
        // Adds the ids 0 to 3 that the prototype container also holds, and only if the base class
        // initialized.
        for (std::uint32_t id = 0; result == kResultOk && id < kParamCount; ++id)
            parameters.addParameter(new RangeParameter(u"P", id));
        return result;
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        // Host changes reach the container as well as the controller's own parameter, so the final
        // range check covers both queued changes and loaded state.
        seen.container->setParameterValue(id, value);
        return EditController::setParamNormalized(id, value);
    }
    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        seen.controllerComponentStates.push_back(readAll(state));
        return kResultOk;
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        seen.controllerStates.push_back(readAll(state));
        // The stream refers to the entry just appended, which stays in place because nothing more
        // is appended before loadState returns.
        SpanStream stream(seen.controllerStates.back());
        JOX::VST3PresetManager manager;
        return manager.loadState(seen.container.get(), &stream) ? kResultOk : kResultFalse;
    }
};

FUnknown* createProcessor(void*)
{
    // The cast names the interface through which the object is converted to FUnknown.
    return static_cast<IAudioProcessor*>(new Processor);
}

FUnknown* createController(void*)
{
    return static_cast<IEditController*>(new Controller);
}

PClassInfo2 classInfo(const char* cid, const char* category)
{
    return makeClassInfo(classId(cid), category, 0, "Fuzz", nullptr, nullptr);
}

IPluginFactory* makeFactory()
{
    auto* factory = new CPluginFactory(PFactoryInfo{});
    factory->registerClass(classInfo(kProcessorId, kVstAudioEffectClass), createProcessor);
    factory->registerClass(classInfo(kControllerId, kVstComponentControllerClass), createController);
    return factory;
}

std::unique_ptr<JOX::ParamContainer> makePrototype()
{
    auto container = std::make_unique<JOX::ParamContainer>(2);
    container->setParameterChannels(1);
    for (std::uint32_t id = 0; id < kParamCount; ++id)
        (void)container->setParameterConfig(id, JOX::DefaultParameterConfig(0, "P" + std::to_string(id), "", true,
                                                                            static_cast<std::int32_t>(id), 0, 100, 0,
                                                                            1, 0, 0, 100, 0, 1, true));
    container->sortParameters(false);
    container->setChannelCount(1);
    return container;
}

intptr_t hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// Reads eight bytes with the least significant first, on any machine. Bytes 5, 1 and six zeros
// give (1 << 8) | 5 = 261.
std::uint64_t readSize(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// True only if exactly one state was recorded and it matches. An empty state must still have been
// delivered once; its bytes are not compared.
bool same(const std::vector<std::vector<std::uint8_t>>& states, const std::uint8_t* begin, std::uint64_t size)
{
    return states.size() == 1 && states[0].size() == size && (size == 0 || std::memcmp(states[0].data(), begin, size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static IPluginFactory* const factory = makeFactory();
    static const std::unique_ptr<JOX::ParamContainer> prototype = makePrototype();
    // Must come before the wrapper is created, since the controller made during set-up already
    // uses seen.container.
    seen = Seen{prototype->clone(), {}, {}, {}};
    TUID cid;
    classId(kProcessorId).toTUID(cid);
    vst2::Vst2Wrapper* wrapper = JOX::Vst::createVst2Wrapper(factory, cid, 1, &hostCallback, {});
    if (wrapper == nullptr)
        __builtin_trap();
    vst2::AEffect* effect = wrapper->effect();
    // Only this list is cleared: the checks below also demand that set-up gave no state to the
    // processor's list or the controller's own.
    seen.controllerComponentStates.clear(); // the set-up's own
    effect->setParameter(effect, 0, 0.5f);
    // 0.25 is exact as a float, so it can be compared for equality when read back after a refused
    // chunk.
    effect->setParameter(effect, 1, 0.25f);

    // Copied so that a read past the chunk is a read past an allocation.
    std::vector<std::uint8_t> chunk(data, data + size);
    // The answer is 0 for whole and refused chunks alike, so the outcome is judged from what the
    // two halves recorded.
    if (effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(size), chunk.data(), 0.f) != 0)
        __builtin_trap();

    // A whole chunk: two non-negative sizes (the top bit clear) that fit.
    const std::uint64_t room = size >= 16 ? size - 16 : 0;
    // Layout: the component state's size in bytes 0 to 7, the controller state's in 8 to 15, then
    // the two states in that order.
    const std::uint64_t c = size >= 16 ? readSize(chunk.data()) : ~0ull;
    const std::uint64_t k = size >= 16 ? readSize(chunk.data() + 8) : ~0ull;
    // Subtracting instead of adding c and k avoids a sum that wraps. With 30 bytes room is 14: c =
    // 10 and k = 4 are whole, k = 5 is not, and k = 3 is whole with one byte left over.
    const bool whole = size >= 16 && c <= room && k <= room - c;
    if (whole) {
        // The component state goes to both halves, the rest to the controller alone.
        if (!same(seen.processorStates, chunk.data() + 16, c) ||
            !same(seen.controllerComponentStates, chunk.data() + 16, c) ||
            !same(seen.controllerStates, chunk.data() + 16 + c, k))
            __builtin_trap();
    } else if (!seen.processorStates.empty() || !seen.controllerComponentStates.empty() ||
               !seen.controllerStates.empty() || effect->getParameter(effect, 1) != 0.25f) {
        __builtin_trap(); // a refused chunk changes nothing: the host's change is still queued
    }
    // Runs for refused chunks too, and for a controller state that the preset bridge turned down:
    // the container must be in range either way.
    for (const std::uint32_t id : seen.container->getParameterIds()) {
        const double value = seen.container->getParameterValue(id);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            __builtin_trap();
    }
    // Ends this input's instance; neither effect nor wrapper is used after it. The factory and
    // prototype stay for the next input.
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.f);
    return 0;
}
