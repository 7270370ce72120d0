/*
 * Passes the host's audio through on the audio thread while feeding the connected units their
 * sample rate and side-chain audio, and the spectrum its samples. What the audio thread has to
 * tell the controller goes into the outbox; the deliver methods later take it out, update the
 * container and call the peer. Messages from the controller come in through the on... methods,
 * which update the servants and the connection state. Atomics carry the rate, the connection flags
 * and the peer between these paths. Initialize must run before processing, and terminate undoes
 * it.
 */
#include <plugin_vst3/processor_core.h>

#include <plugin_vst3/param_message.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/app_context.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_model/param_conversions.h>

#include <vst3/iaudio_processor.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace JOX::Vst {

namespace {

constexpr int StereoType = 1;

// Returns null when no factory is registered, which initialize reports as a failure.
std::unique_ptr<IConnectPluginServant> makeServant()
{
    auto* factory = AppContext::get().getBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant);
    return factory != nullptr ? factory->create() : nullptr;
}

// Returns a copy of the description, so that setUnitParam can convert values later without asking
// the container. Tag 255 stands for no parameter and gives nothing.
std::optional<DefaultParameterConfig> describe(IParamContainer& container, std::uint8_t tag)
{
    DefaultParameterConfig description;
    if (tag == NoParamTag || !container.getParameterConfig(tag, description))
        return std::nullopt;
    return description;
}

} // namespace

ProcessorCore::ProcessorCore(int pluginType, bool ownMessenger)
    : pluginType_(pluginType)
    , ownMessenger_(ownMessenger)
{
}

ProcessorCore::~ProcessorCore()
{
    terminate();
}

// True only for the stereo layout outside a multichannel build. It decides whether the second
// servant is created and used, and it relies on multichannel_, which initialize sets.
bool ProcessorCore::isStereoPair() const
{
    return pluginType_ == StereoType && !multichannel_;
}

// Resets the state of an earlier run, then creates the servants and the container. A failure is
// only remembered: the peer is still stored and the messenger still started, and the result tells
// the caller.
bool ProcessorCore::initialize(IProcessorPeer* peer)
{
    JOX_TRACE_SCOPE("VST3ProcessorCon::Initialize", LogLevel::Info);
    // The calculator's consumer runs on the audio thread: a copy into the
    // hand-off, no message is built there.
    spectrum_.setCallback([this](std::uint64_t channel, const float* levels, std::uint64_t count) {
        outbox_.pushSpectrum(channel, levels, count);
    });
    sideChainStreaming_.store(false);
    sampleRate_.store(0.0f);
    sampleRateChanged_.store(false);
    sampleRateSet_.store(false);
    multichannel_ = PluginHelper::isMultichannelPlugin();
    servantEntry_.setPluginType(pluginType_, multichannel_);
    servants_ = {};
    unitSampleRateMode_ = {};
    everOpen_ = {};
    // No unit counts as away at the start, even with its channel closed, because it has not been
    // open in this run.
    for (std::size_t i = 0; i < unitAway_.size(); ++i) {
        unitAway_[i].store(false);
        channelOpen_[i].store(servantEntry_.channel(static_cast<int>(i)).open);
    }

    try {
        auto* settings = AppContext::get().getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams);
        sideChainParamTag_ = settings->getProcessingParamA();
        sampleRateParamTag_ = settings->getProcessingParamB();
    } catch (const std::exception& e) {
        // Without the settings both tags become 255, which leaves processing disabled: process
        // then only passes audio through.
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
        sideChainParamTag_ = 255;
        sampleRateParamTag_ = 255;
    }
    processingEnabled_ = sideChainParamTag_ != 255 || sampleRateParamTag_ != 255;
    if (processingEnabled_)
        JOX_LOG(LogLevel::Info, "Processing will be enabled.");

    bool failed = false;
    try {
        servants_[0] = makeServant();
        if (!servants_[0]) {
            JOX_LOG(LogLevel::Error, "Plugin Servant is NULL!");
            failed = true;
        }
        if (isStereoPair()) {
            servants_[1] = makeServant();
            if (!servants_[1]) {
                JOX_LOG(LogLevel::Error, "Plugin Servant 2 is NULL!");
                failed = true;
            }
        }
        auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
        container_ = factory != nullptr ? factory->create() : nullptr;
        if (!container_) {
            JOX_LOG(LogLevel::Error, "_Container is NULL");
            failed = true;
        } else {
            container_->setChannelCount(1);
            sideChainParam_ = describe(*container_, sideChainParamTag_);
            sampleRateParam_ = describe(*container_, sampleRateParamTag_);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
        failed = true;
    }
    // The peer is stored before the messenger starts, so that its first delivery already finds it.
    peer_.store(peer, std::memory_order_release);
    if (ownMessenger_)
        outbox_.startMessenger(*this);
    JOX_LOG(LogLevel::Info, "VST3ProcessorCon initialized");
    return !failed;
}

// Undoes initialize in an order that matters: the spectrum callback and the messenger stop first,
// because deliveries use the peer and the container released after them. The destructor calls this
// too, so it has to cope with members that are already empty.
void ProcessorCore::terminate()
{
    spectrum_.setCallback(nullptr);
    outbox_.stopMessenger();
    peer_.store(nullptr, std::memory_order_release);
    container_.reset();
    servants_[0].reset();
    servants_[1].reset();
    sideChainParam_.reset();
    sampleRateParam_.reset();
}

// Only records the rate and raises the flag. The servants get the rate from unitWork in a later
// process call.
void ProcessorCore::setupProcessing(double sampleRate)
{
    JOX_TRACE_SCOPE("JOX::Vst::VST3ProcessorCon::setupProcessing", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Marking sample rate as changed.");
    const auto rate = static_cast<float>(sampleRate);
    sampleRate_.store(rate, std::memory_order_release);
    spectrum_.setFrameInterval(rate);
    sampleRateChanged_.store(true, std::memory_order_release);
}

bool ProcessorCore::isSideChainEnabled() const
{
    return servants_[0] && servants_[0]->isSideChainAvailable();
}

// For a stereo pair one open channel is enough: channel 1 closed and channel 2 open still gives
// true.
bool ProcessorCore::connectionReady() const
{
    // The audio thread reads the copies that `noteConnections` keeps, not
    // the servant entry the UI thread writes.
    const bool first = channelOpen_[0].load(std::memory_order_acquire);
    if (isStereoPair())
        return first || channelOpen_[1].load(std::memory_order_acquire);
    return first;
}

// Queues a value for the controller, for the sample rate and side-chain parameters only; another
// tag, or one whose description was not found, gives false. The unit's plain value is normalized
// for the controller and the plain one goes along for the log. A sampleRateMode other than 0 marks
// a sample rate change.
bool ProcessorCore::setUnitParam(std::uint8_t tag, std::uint16_t unitValue, std::uint16_t sampleRateMode)
{
    const DefaultParameterConfig* description = nullptr;
    if (tag == sampleRateParamTag_ && sampleRateParam_)
        description = &*sampleRateParam_;
    else if (tag == sideChainParamTag_ && sideChainParam_)
        description = &*sideChainParam_;
    if (description == nullptr)
        return false;
    const double normalized = plainToNormalized(*description, static_cast<double>(unitValue), false);
    return outbox_.pushLinkedParam(tag, normalized, unitValue, sampleRateMode, sampleRate_.load());
}

void ProcessorCore::process(Steinberg::Vst::ProcessData& data)
{
    if (processingEnabled_ && servants_[0])
        unitWork(data);
    passThrough(data);
}

// Works in stages, each of which can end the call: connection, sample rate, side-chain switch,
// then audio. A block that handles a rate change sends no audio, so the units get the new rate
// before more samples.
void ProcessorCore::unitWork(Steinberg::Vst::ProcessData& data)
{
    IConnectPluginServant& first = *servants_[0];
    const bool sideChain = first.isSideChainAvailable();
    // An open connection is demanded only when the side chain is available; otherwise the rate
    // stage runs without one.
    if (sideChain && !connectionReady())
        return;
    if (!first.hasSampleRateParam())
        return;
    const float rate = sampleRate_.load(std::memory_order_acquire);
    if (sampleRateChanged_.load(std::memory_order_acquire)) {
        for (std::size_t i = 0; i < servants_.size(); ++i) {
            // While its unit is away the rate waits: the controller's master
            // would drop the write and, holding the value as sent, not write
            // it again when the unit returns.
            if (!servants_[i] || unitAway_[i].load(std::memory_order_acquire))
                continue;
            unitSampleRateMode_[i] = servants_[i]->setSampleRate(rate);
            // Both servants are given the rate, but the exchange lets one successful write queue
            // the parameter for the pair. A mode of 0 leaves the flag raised, so the next block
            // tries again.
            if (unitSampleRateMode_[i] != 0 && sampleRateChanged_.exchange(false, std::memory_order_acq_rel)) {
                if (setUnitParam(servants_[i]->getSampleRateParamId(), unitSampleRateMode_[i], unitSampleRateMode_[i])) {
                    sampleRateSet_.store(true, std::memory_order_release);
                } else {
                    // Raising the flag again makes a later pass repeat the write that could not be
                    // queued.
                    outbox_.noteSampleRateRetry();
                    sampleRateChanged_.store(true, std::memory_order_release);
                }
            }
        }
        return;
    }
    if (!sideChain)
        return;
    const bool auxUsable = data.numInputs >= 2 && data.inputs != nullptr && auxActive_.load(std::memory_order_acquire);
    // Side-chain audio needs a second input bus that is active, and a sample rate already queued
    // for the controller.
    if (!auxUsable || !sampleRateSet_.load(std::memory_order_acquire)) {
        // The flag makes the switch-off a single message when streaming ends, not one for each
        // block.
        if (sideChainStreaming_.load(std::memory_order_acquire)) {
            (void)setUnitParam(first.getSideChainParamId(), 0);
            sideChainStreaming_.store(false, std::memory_order_release);
        }
        return;
    }
    // The switch-on value 1 is likewise queued once, at the first usable block.
    if (!sideChainStreaming_.load(std::memory_order_acquire)) {
        (void)setUnitParam(first.getSideChainParamId(), 1);
        sideChainStreaming_.store(true, std::memory_order_release);
    }
    // The bus can be present without buffers or samples, so its first channel is checked before
    // use. Only that channel is sent to the units.
    const auto& aux = data.inputs[1];
    if (aux.numChannels < 1 || aux.channelBuffers32 == nullptr || aux.channelBuffers32[0] == nullptr ||
        data.numSamples <= 0)
        return;
    // A servant whose mode is still 0 has not taken the rate, so it is asked again. Until it
    // answers with another mode it gets no audio.
    for (std::size_t i = 0; i < servants_.size(); ++i)
        if (servants_[i] && unitSampleRateMode_[i] == 0)
            unitSampleRateMode_[i] = servants_[i]->setSampleRate(rate);
    // The block points straight into the host's buffer; the samples are not copied here.
    const AudioBlock block{data.numSamples, aux.channelBuffers32[0]};
    if (unitSampleRateMode_[0] != 0)
        first.sendAudio(block);
    if (isStereoPair() && servants_[1] && unitSampleRateMode_[1] != 0)
        servants_[1]->sendAudio(block);
}

// Copies the main input bus to the main output bus and feeds the spectrum. Channels that share one
// buffer for input and output need no copy.
void ProcessorCore::passThrough(Steinberg::Vst::ProcessData& data)
{
    if (data.numInputs < 1 || data.numOutputs < 1 || data.inputs == nullptr || data.outputs == nullptr ||
        data.numSamples <= 0)
        return;
    auto& in = data.inputs[0];
    auto& out = data.outputs[0];
    if (in.channelBuffers32 == nullptr || out.channelBuffers32 == nullptr)
        return;
    // The input's channel count rules; an output with fewer channels gets
    // only those it has.
    const int channels = std::min(in.numChannels, out.numChannels);
    const auto samples = static_cast<std::size_t>(data.numSamples);
    const std::size_t bytes = samples * sizeof(float);
    // One flagged channel is enough to take this path. With flags 2 and two channels, channel 0 is
    // copied and channel 1 is zeroed. The spectrum gets no samples from such a block.
    if (in.silenceFlags != 0) {
        out.silenceFlags = in.silenceFlags;
        for (int c = 0; c < channels; ++c) {
            float* src = in.channelBuffers32[c];
            float* dst = out.channelBuffers32[c];
            if (src == dst || dst == nullptr)
                continue;
            // The flags have 64 bits, and a shift by 64 or more would be undefined, so higher
            // channels are simply copied.
            if (c < 64 && (in.silenceFlags >> c) & 1u)
                std::memset(dst, 0, bytes);
            else if (src != nullptr)
                std::memcpy(dst, src, bytes);
        }
        return;
    }
    // The output's flags must be cleared, or the host could take these channels for silent.
    out.silenceFlags = 0;
    for (int c = 0; c < channels; ++c) {
        float* src = in.channelBuffers32[c];
        float* dst = out.channelBuffers32[c];
        if (src == nullptr)
            continue;
        if (dst != nullptr && src != dst)
            std::memcpy(dst, src, bytes);
        // Only the first two channels feed the spectrum, and they do so even when the output has
        // no buffer for them.
        if (c < 2)
            spectrum_.addSamples(static_cast<std::uint64_t>(c), src, samples);
    }
    spectrum_.drain();
}

// False means only that the message had no id. A refused id or a missing servant is logged and
// still answered with true, as the message was recognized.
bool ProcessorCore::onPluginId(bool stereo, std::optional<std::int64_t> id)
{
    if (!id)
        return false;
    if (*id == NoElementId) {
        JOX_LOG(LogLevel::Error, "Controller sent wrong ID!");
        return true;
    }
    auto& servant = servants_[stereo ? 1 : 0];
    if (servant)
        servant->setId(static_cast<std::uint32_t>(*id));
    else
        JOX_LOG(LogLevel::Error, "Can't set PluginID because processor isn't yet initialized!");
    return true;
}

// A missing value leaves the spectrum's unit mode as it was.
void ProcessorCore::onUnitMode(std::optional<double> value)
{
    if (!value) {
        JOX_LOG(LogLevel::Warning, "Something went wrong during message decoding of VST3 of param: "
                                       << MessageId::UnitModeParam);
        return;
    }
    spectrum_.setUnitMode(static_cast<float>(*value));
}

void ProcessorCore::onDrawEqPlot(std::optional<double> value)
{
    if (!value) {
        JOX_LOG(LogLevel::Warning, "Something went wrong during message decoding of VST3 of param: "
                                       << MessageId::DrawEqPlotParam);
        return;
    }
    spectrum_.setDrawEqPlot(static_cast<float>(*value));
}

// A stereo pair handles the parameter only when both servants exist; the other layouts use the
// first alone. The connection copies are refreshed afterwards, because the parameter may have
// opened or closed a channel.
void ProcessorCore::onParam(const ParamMessage& message)
{
    JOX_LOG(LogLevel::Info, "VST3 Processor received param: " << message.tag << ", value: " << message.value);
    if (isStereoPair()) {
        if (servants_[0] && servants_[1])
            servantEntry_.processParamStereo(message.tag, message.value, servants_[0].get(), servants_[1].get(),
                                             container_.get());
    } else if (servants_[0]) {
        servantEntry_.processParam(message.tag, message.value, servants_[0].get(), container_.get());
    }
    noteConnections();
}

// Publishes the channel states for the audio thread. A unit is away only if it was open before and
// is closed now: closed from the start gives false, open and then closed gives true, and reopening
// gives false again.
void ProcessorCore::noteConnections()
{
    for (std::size_t i = 0; i < unitAway_.size(); ++i) {
        const bool open = servantEntry_.channel(static_cast<int>(i)).open;
        channelOpen_[i].store(open, std::memory_order_release);
        everOpen_[i] = everOpen_[i] || open;
        unitAway_[i].store(everOpen_[i] && !open, std::memory_order_release);
    }
}

// Hands the queued items to the deliver methods below, on the caller's thread.
void ProcessorCore::deliverPending()
{
    outbox_.deliver(*this);
}

// Completes what setUnitParam queued. The container is updated even when there is no peer, and the
// peer gets the normalized value as a 32-bit float.
void ProcessorCore::deliverLinkedParam(std::uint32_t tag, double normalized, std::uint16_t unitValue,
                                       std::uint16_t sampleRateMode, float hostRate)
{
    JOX_LOG(LogLevel::Info, "Param value changed tag: " << tag << ", value: " << unitValue);
    if (container_)
        container_->setParameterValue(tag, normalized);
    if (sampleRateMode != 0)
        JOX_LOG(LogLevel::Info, "Sample rate " << sampleRateMode << " for : " << hostRate << " SET!");
    if (auto* peer = peer_.load(std::memory_order_acquire))
        peer->sendLinkedParam(tag, static_cast<float>(normalized));
}

// Without a peer the frame is dropped.
void ProcessorCore::deliverSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count)
{
    if (auto* peer = peer_.load(std::memory_order_acquire))
        peer->sendSpectrum(channel, levels, count);
}

// Only logs: unitWork has already raised the flag that repeats the attempt.
void ProcessorCore::deliverSampleRateRetry()
{
    JOX_LOG(LogLevel::Debug, "Can't set sample rate, re-trigger...");
}

} // namespace JOX::Vst
