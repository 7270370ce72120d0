/*
 * Adapts the VST3 processor interfaces to the processor core, which does the work. Host calls and
 * controller messages go down into core_; linked values and spectra come back through the peer
 * interface and leave as messages under sendMutex_. initialize brings up the core before the base
 * class and the buses. The bus order set there, main first and aux second, is what activateBus and
 * process rely on when they take input 1 as the aux.
 */
#include "vst3_processor_p.h"

#include "attribute_reader_p.h"

#include <plugin_vst3/param_message.h>
#include <plugin_vst3/vst3_classes.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/link_constants.h>

#include <vst3/imessage.h>
#include <vst3/kit/fuid.h>

#include <cstring>

namespace JOX::Vst {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Text that does not parse gives sixteen zero bytes and no other sign of failure, so a caller that
// must tell the difference has to check the text itself.
std::array<std::uint8_t, 16> fuidFromString(const std::string& text)
{
    std::array<std::uint8_t, 16> id{};
    Steinberg::FUID parsed;
    if (!parsed.fromString(text.c_str()))
        return id;
    std::memcpy(id.data(), parsed.data(), id.size());
    return id;
}

// The cast names IAudioProcessor because the class reaches FUnknown through several interface
// bases, which makes a direct conversion ambiguous. The new object is handed to the caller;
// nothing here keeps a pointer to it.
FUnknown* createProcessor(int pluginType, const std::string& controllerClass)
{
    auto* processor = new VST3ProcessorCon(pluginType, controllerClass.c_str());
    return static_cast<IAudioProcessor*>(processor);
}

FUnknown* createProcessor(int pluginType, const std::array<std::uint8_t, 16>& controllerClass)
{
    // The null text makes the constructor skip its parsing; the binary id is set below instead.
    auto* processor = new VST3ProcessorCon(pluginType, nullptr);
    TUID uid;
    std::memcpy(uid, controllerClass.data(), sizeof uid);
    processor->setControllerClass(FUID(uid));
    return static_cast<IAudioProcessor*>(processor);
}

VST3ProcessorCon::VST3ProcessorCon(int pluginType, const char* controllerClass)
    : core_(pluginType)
{
    if (controllerClass != nullptr) {
        const auto bytes = fuidFromString(controllerClass);
        TUID uid;
        std::memcpy(uid, bytes.data(), sizeof uid);
        setControllerClass(FUID(uid));
    }
}

// Members are destroyed in reverse order, sendMutex_ before core_. Ending the core in the body
// means this happens while the mutex and the base class, which the send callbacks use, still
// exist. After a host terminate this is the second call, so the core's terminate has to accept
// being repeated.
VST3ProcessorCon::~VST3ProcessorCon()
{
    core_.terminate();
}

tresult PLUGIN_API VST3ProcessorCon::initialize(FUnknown* context)
{
    // The core gets this object as its peer for sendLinkedParam and sendSpectrum. If the base
    // class fails afterwards the core stays up until terminate or the destructor ends it.
    const bool made = core_.initialize(this);
    if (!made)
        return kResultFalse;
    const tresult base = AudioEffect::initialize(context);
    if (base != kResultOk)
        return kResultFalse;
    addLayoutBuses();
    return kResultOk;
}

// The quad-channel layout gets no buses at all, so setActive, which asks for output 0, answers
// kResultFalse for it. The other layouts get a stereo pair, and with side chain enabled a second
// input: mono for the Mono and StereoSingle types, stereo for the rest.
void VST3ProcessorCon::addLayoutBuses()
{
    const auto type = static_cast<std::uint32_t>(core_.pluginType());
    if (type == PluginTypes::QuadChannel)
        return;
    addAudioInput(u"AudioInput", SpeakerArr::kStereo);
    addAudioOutput(u"AudioOutput", SpeakerArr::kStereo);
    if (!core_.isSideChainEnabled())
        return;
    const bool monoAux = type == PluginTypes::Mono || type == PluginTypes::StereoSingle;
    // The last argument, flags 0, leaves out the default-active flag: the aux stays off until the
    // host activates it, which activateBus passes on to the core.
    if (monoAux)
        addAudioInput(u"Mono Aux In", SpeakerArr::kMono, kAux, 0);
    else
        addAudioInput(u"Stereo Aux In", SpeakerArr::kStereo, kAux, 0);
}

tresult PLUGIN_API VST3ProcessorCon::terminate()
{
    // The base's own termination is not run: the host context stays, so a
    // second initialize on this object is refused.
    core_.terminate();
    return kResultOk;
}

tresult PLUGIN_API VST3ProcessorCon::disconnect(IConnectionPoint* other)
{
    std::lock_guard<std::mutex> guard(sendMutex_);
    return AudioEffect::disconnect(other);
}

// Sorts a message by its id and gives its content to the core. Handled and unknown messages alike
// then go on to the base class, whose result is the answer; only a null message and a plug-in id
// that is missing or refused by the core return early.
tresult PLUGIN_API VST3ProcessorCon::notify(Steinberg::Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    const char* id = message->getMessageID();
    if (id == nullptr)
        return AudioEffect::notify(message);
    IAttributeList* attributes = message->getAttributes();
    const detail::AttributeReader reader(attributes);
    switch (classifyProcessorMessage(id)) {
    case ProcessorMessage::PluginId:
    case ProcessorMessage::PluginIdStereo: {
        std::int64_t value = 0;
        const bool stereo = classifyProcessorMessage(id) == ProcessorMessage::PluginIdStereo;
        if (!reader.getInt(MessageAttr::Id, value) || !core_.onPluginId(stereo, value))
            return kResultFalse;
        break;
    }
    case ProcessorMessage::UnitMode:
    case ProcessorMessage::DrawEqPlot: {
        double value = 0.0;
        // Stays empty when the attribute cannot be read. The core is still called, and can tell a
        // missing value from a real 0.0.
        std::optional<double> read;
        if (reader.getFloat(MessageAttr::Value, value))
            read = value;
        else
            JOX_LOG(LogLevel::Warning, "Something went wrong during message decoding of VST3 of param: " << id);
        if (classifyProcessorMessage(id) == ProcessorMessage::UnitMode)
            core_.onUnitMode(read);
        else
            core_.onDrawEqPlot(read);
        break;
    }
    case ProcessorMessage::Other: {
        ParamMessage param;
        // An id that is no parameter message is not an error here; it just passes on to the base
        // class.
        if (decodeParamMessage(id, &reader, param))
            core_.onParam(param.tag, param.value);
        break;
    }
    }
    return AudioEffect::notify(message);
}

tresult PLUGIN_API VST3ProcessorCon::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    const tresult result = AudioEffect::activateBus(type, dir, index, state);
    // Input 1 is the aux bus. The core hears of the change only after the base class accepted it,
    // so a refused request leaves its aux state alone.
    if (result == kResultTrue && type == kAudio && dir == kInput && index == 1)
        core_.setAuxActive(state != 0);
    return result;
}

// The requested state is ignored: switching on and off get the same answer, which depends only on
// output 0 having at least one channel. The arrangement starts as kEmpty, which counts zero
// channels.
tresult PLUGIN_API VST3ProcessorCon::setActive(TBool)
{
    SpeakerArrangement arrangement = SpeakerArr::kEmpty;
    if (getBusArrangement(kOutput, 0, arrangement) != kResultOk || SpeakerArr::getChannelCount(arrangement) < 1)
        return kResultFalse;
    return kResultOk;
}

tresult PLUGIN_API VST3ProcessorCon::setState(IBStream*)
{
    JOX_TRACE_SCOPE("VST3ProcessorCon::setState", LogLevel::Debug);
    return kResultOk;
}

tresult PLUGIN_API VST3ProcessorCon::getState(IBStream*)
{
    JOX_TRACE_SCOPE("VST3ProcessorCon::getState", LogLevel::Debug);
    return kResultOk;
}

// Only the first input is compared with the output; an aux arrangement is not looked at. Stereo
// main plus mono aux into stereo is accepted, mono main into stereo is refused, and so is a
// request without inputs.
tresult PLUGIN_API VST3ProcessorCon::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                        SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 1 || numIns > 2 || numOuts != 1 || inputs == nullptr || outputs == nullptr)
        return kResultFalse;
    return inputs[0] == outputs[0] ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3ProcessorCon::setupProcessing(ProcessSetup& setup)
{
    // The core needs only the sample rate; the base class takes the whole setup and gives the
    // answer.
    core_.setupProcessing(setup.sampleRate);
    return AudioEffect::setupProcessing(setup);
}

namespace {

/// The processor core's view of a VST3 bus (32-bit buffers).
Processing::AudioBusView busView(AudioBusBuffers& bus)
{
    // The view borrows the host's pointers and is good only for the current process call. The
    // silence flags go by address, so the core works on the host's own flags and not on a copy.
    return {bus.numChannels, bus.channelBuffers32, &bus.silenceFlags};
}

} // namespace

tresult PLUGIN_API VST3ProcessorCon::process(ProcessData& data)
{
    // Views on the host's buses, on the stack: the audio thread allocates
    // nothing.
    Processing::AudioBusView in, aux, out;
    // The block points at the three views above, so they must outlive core_.process. A bus the
    // host does not supply leaves its pointer in the block unset, since hosts may call process
    // without audio buses.
    Processing::ProcessBlock block;
    block.numSamples = data.numSamples;
    if (data.inputs != nullptr && data.numInputs >= 1) {
        in = busView(data.inputs[0]);
        block.mainIn = &in;
    }
    // The aux view depends only on the host passing a second input; whether that bus is active
    // reaches the core separately, through activateBus.
    if (data.inputs != nullptr && data.numInputs >= 2) {
        aux = busView(data.inputs[1]);
        block.auxIn = &aux;
    }
    if (data.outputs != nullptr && data.numOutputs >= 1) {
        out = busView(data.outputs[0]);
        block.mainOut = &out;
    }
    core_.process(block);
    return kResultOk;
}

void VST3ProcessorCon::sendLinkedParam(std::uint32_t tag, float normalized)
{
    std::lock_guard<std::mutex> guard(sendMutex_);
    // adopt takes over the reference that allocateMessage returns, without adding one. When no
    // message can be made the value is dropped, not queued.
    IPtr<Steinberg::Vst::IMessage> message = IPtr<Steinberg::Vst::IMessage>::adopt(allocateMessage());
    if (!message)
        return;
    // The id text lives in this stack buffer, which stays valid until after the send.
    ParamMessageIdBuffer id;
    message->setMessageID(formatParamMessageId(tag, true, id));
    if (IAttributeList* attributes = message->getAttributes())
        attributes->setFloat(MessageAttr::Value, static_cast<double>(normalized));
    sendMessage(message.get());
}

void VST3ProcessorCon::sendSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count)
{
    std::lock_guard<std::mutex> guard(sendMutex_);
    IPtr<Steinberg::Vst::IMessage> message = IPtr<Steinberg::Vst::IMessage>::adopt(allocateMessage());
    if (!message)
        return;
    message->setMessageID(MessageId::EqData);
    IAttributeList* attributes = message->getAttributes();
    // Without attributes there is nothing to deliver, so the message is dropped before sending.
    if (attributes == nullptr)
        return;
    attributes->setInt(MessageAttr::Channel, static_cast<std::int64_t>(channel));
    // The size is in bytes while count is in floats: 512 levels make 2048 bytes.
    attributes->setBinary(MessageAttr::EqData, levels, static_cast<uint32>(count * sizeof(float)));
    sendMessage(message.get());
}

} // namespace JOX::Vst
