// A pass-through effect with one parameter, built only for tests: a real
// host loads it, and the project's test host drives it.
#include "pass_through_ids.h"

#include <test_support_vst3/test_plugin_factory.h>

#include <vst3/iparameter_changes.h>
#include <vst3/kit/audio_effect.h>
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/editor_view.h>
#include <vst3/kit/module.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace ids = vexo::test::pass_through;

// The result of fromString is not passed on, so the text has to be 32 valid hexadecimal digits, as
// the constants in the ids header are.
FUID classId(const char* text)
{
    FUID id;
    id.fromString(text);
    return id;
}

/// Reads the whole processor state; false for anything else.
bool readState(IBStream* stream, bool& mute)
{
    char bytes[ids::kStateSize];
    int32 read = 0;
    // The null test comes first because the read goes through the pointer. A stream that ends
    // before five bytes is refused even if read itself reports success.
    if (stream == nullptr || stream->read(bytes, ids::kStateSize, &read) != kResultOk || read != ids::kStateSize)
        return false;
    if (std::memcmp(bytes, ids::kStateMagic, 4) != 0 || (bytes[4] != 0 && bytes[4] != 1))
        return false;
    // Written after all checks have passed, so a refused stream leaves the caller's value alone.
    mute = bytes[4] == 1;
    return true;
}

// Copies or silences audio according to mute_, which both setState and the parameter changes in
// process write. Activation starts a short exchange with the controller: setActive sends the
// channel count, and notify takes the acknowledgement.
class PassThroughProcessor : public AudioEffect {
public:
    PassThroughProcessor() { setControllerClass(classId(ids::kControllerClassId)); }

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        // The base goes first, and buses are added only once it has succeeded.
        const tresult result = AudioEffect::initialize(context);
        if (result != kResultOk)
            return result;
        addAudioInput(u"Input", SpeakerArr::kStereo);
        addAudioOutput(u"Output", SpeakerArr::kStereo);
        return kResultOk;
    }

    /// Accepts one input and one output of the same arrangement.
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) override
    {
        // The counts and pointers are tested before the first elements are read. Mono to mono
        // passes although the buses start as stereo; stereo to mono does not, and neither does an
        // arrangement without channels.
        if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr || inputs[0] != outputs[0] ||
            SpeakerArr::getChannelCount(inputs[0]) == 0)
            return kResultFalse;
        return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
    }

    // Tells the controller the output's current channel count, 2 for stereo, before the base class
    // is activated. If no message can be allocated, activation goes on without it.
    tresult PLUGIN_API setActive(TBool state) override
    {
        if (state != 0) {
            if (IMessage* message = allocateMessage()) {
                SpeakerArrangement arr = 0;
                getBusArrangement(kOutput, 0, arr);
                message->setMessageID(ids::kActivatedMessage);
                message->getAttributes()->setInt(ids::kChannelsAttr, SpeakerArr::getChannelCount(arr));
                sendMessage(message);
                // The message from allocateMessage belongs to this method, so it is released once
                // sent.
                message->release();
            }
        }
        return AudioEffect::setActive(state);
    }

    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }

    tresult PLUGIN_API notify(IMessage* message) override
    {
        if (message == nullptr)
            return kInvalidArgument;
        const char* id = message->getMessageID();
        if (id != nullptr && std::strcmp(id, ids::kAcknowledgedMessage) == 0) {
            acknowledged_.store(true);
            return kResultOk;
        }
        return AudioEffect::notify(message);
    }

    tresult PLUGIN_API setState(IBStream* state) override
    {
        // Read into a local first, so a bad state leaves the current mute value in force.
        bool mute = false;
        if (!readState(state, mute))
            return kResultFalse;
        mute_.store(mute);
        return kResultOk;
    }

    // Writes what readState accepts: a muted processor gives "VXPT" followed by the byte 1. A
    // short write counts as a failure.
    tresult PLUGIN_API getState(IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;
        char bytes[ids::kStateSize];
        std::memcpy(bytes, ids::kStateMagic, 4);
        bytes[4] = mute_.load() ? 1 : 0;
        int32 written = 0;
        if (state->write(bytes, ids::kStateSize, &written) != kResultOk || written != ids::kStateSize)
            return kResultFalse;
        return kResultOk;
    }

    tresult PLUGIN_API process(ProcessData& data) override
    {
        // Parameter changes are taken before the buffers are looked at, so a call without audio
        // still updates mute.
        if (IParameterChanges* changes = data.inputParameterChanges) {
            const int32 count = changes->getParameterCount();
            for (int32 i = 0; i < count; ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                if (queue == nullptr || queue->getParameterId() != ids::kMuteParamId)
                    continue;
                int32 offset = 0;
                ParamValue value = 0;
                const int32 points = queue->getPointCount();
                // Just the last point counts, and its offset is ignored: with 1.0 at sample 0 and
                // 0.0 at sample 300, the whole block plays unmuted. Exactly 0.5 means off.
                if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk)
                    mute_.store(value > 0.5);
            }
        }
        if (data.numInputs < 1 || data.numOutputs < 1 || data.inputs == nullptr || data.outputs == nullptr)
            return kResultOk;
        const AudioBusBuffers& in = data.inputs[0];
        AudioBusBuffers& out = data.outputs[0];
        if (in.channelBuffers32 == nullptr || out.channelBuffers32 == nullptr)
            return kResultOk;
        // A negative count would turn into a huge unsigned length, so it is raised to 0.
        const auto samples = static_cast<std::size_t>(std::max(0, data.numSamples));
        // Loaded once per block, so the silence flags and all channels agree even if setState
        // changes the value meanwhile.
        const bool mute = mute_.load();
        // One bit per channel: mute sets them all, otherwise the input's flags hold for the copied
        // samples.
        out.silenceFlags = mute ? ~uint64(0) : in.silenceFlags;
        for (int32 c = 0; c < out.numChannels; ++c) {
            Sample32* dst = out.channelBuffers32[c];
            // An output channel with no matching input has no source. With one input and two
            // output channels, channel 1 is filled with zeros and gets flag bit 1 below.
            const Sample32* src = c < in.numChannels ? in.channelBuffers32[c] : nullptr;
            if (dst == nullptr)
                continue;
            if (mute || src == nullptr)
                std::fill_n(dst, samples, 0.f);
            else if (src != dst)
                std::copy_n(src, samples, dst);
            if (src == nullptr)
                out.silenceFlags |= uint64(1) << c;
        }
        return kResultOk;
    }

private:
    // Atomic because state calls and process may come from different threads.
    std::atomic<bool> mute_{false};
    std::atomic<bool> acknowledged_{false};
};

/// An editor that draws nothing: it takes an X11 parent and has a size,
/// which is what hosts check.
class PassThroughView : public EditorView {
public:
    // The base constructor gets the address of a static rectangle, which exists before any member
    // of this object does.
    explicit PassThroughView(EditController* controller) : EditorView(controller, &kRect) {}

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                        : kInvalidArgument;
    }
    tresult PLUGIN_API attached(void* parent, FIDString type) override
    {
        // Refused here, before the base class records the parent.
        if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
            return kResultFalse;
        return EditorView::attached(parent, type);
    }

    static constexpr ViewRect kRect{0, 0, ids::kEditorWidth, ids::kEditorHeight};
};

// Holds the host's view of Mute. It learns the value from the processor's state through
// setComponentState and answers the processor's activation message in notify.
class PassThroughController : public EditController {
public:
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0)
            return nullptr;
        return new PassThroughView(this);
    }

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = EditController::initialize(context);
        if (result != kResultOk)
            return result;
        // One step between 0 and 1 gives the two positions, and over this range plain and
        // normalized values are the same.
        parameters.addParameter(new RangeParameter(u"Mute", ids::kMuteParamId, nullptr, 0., 1., 0., 1));
        return kResultOk;
    }

    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        bool mute = false;
        if (!readState(state, mute))
            return kResultFalse;
        // Uses the same reader as the processor, so both sides accept exactly the same states.
        return setParamNormalized(ids::kMuteParamId, mute ? 1. : 0.);
    }

    // Mute is saved with the processor, so the controller accepts the calls and has nothing of its
    // own to store.
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }

    tresult PLUGIN_API notify(IMessage* message) override
    {
        if (message == nullptr)
            return kInvalidArgument;
        const char* id = message->getMessageID();
        if (id == nullptr || std::strcmp(id, ids::kActivatedMessage) != 0)
            return EditController::notify(message);
        // The answer is sent from inside notify, so over a direct connection it reaches the
        // processor while its setActive is still running.
        if (IMessage* answer = allocateMessage()) {
            answer->setMessageID(ids::kAcknowledgedMessage);
            sendMessage(answer);
            answer->release();
        }
        return kResultOk;
    }
};

FUnknown* createProcessor(void*)
{
    // FUnknown is a base of several interfaces of this class; the cast picks one path and makes
    // the conversion unambiguous.
    return static_cast<IAudioProcessor*>(new PassThroughProcessor);
}

FUnknown* createController(void*)
{
    return static_cast<IEditController*>(new PassThroughController);
}

} // namespace

namespace Steinberg::Module {

// The controller id registered here has to be the one the processor's constructor sets, or a host
// could not find the controller that belongs to it.
CPluginFactory* createFactory()
{
    return vexo::test::vst3::makeTestPluginFactory(ids::kName, VEXO_TEST_PLUGIN_VERSION, ids::kProcessorClassId,
                                                   createProcessor, ids::kControllerClassId, createController);
}

bool initModule()
{
    return true;
}

bool deinitModule()
{
    return true;
}

} // namespace Steinberg::Module
