/*
 * Passes main audio from input to output, feeds the spectrum calculator and streams the aux input
 * to one or two servants. `process` runs `unitWork`, then `passThrough`. What they have for the
 * controller goes into the outbox and comes back through the `deliver...` methods on whichever
 * thread empties it. Controller messages enter through the `on...` methods, and connection states
 * reach the audio thread as atomic copies. `terminate` must not overlap processing, because it
 * destroys the servants that `unitWork` uses.
 */
#include <plugin_processor/processor_core.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/app_context.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace JOX::Processing {

namespace {

constexpr int StereoType = 1;

std::unique_ptr<IConnectPluginServant> makeServant()
{
    auto* factory = AppContext::get().getBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant);
    return factory != nullptr ? factory->create() : nullptr;
}

// Answers nullopt for `NoParamTag` and for a tag the container refuses; `setUnitParam` then
// answers false for that tag.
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

bool ProcessorCore::isStereoPair() const
{
    return pluginType_ == StereoType && !multichannel_;
}

// A failure is remembered, not returned at once, so the peer is stored and the messenger started
// even when the answer is false.
bool ProcessorCore::initialize(IProcessorPeer* peer)
{
    JOX_TRACE_SCOPE("ProcessorCore::initialize", LogLevel::Info);
    // The calculator's consumer runs on the audio thread: a copy into the
    // hand-off, no message is built there.
    spectrum_.setCallback([this](std::uint64_t channel, const float* levels, std::uint64_t count) {
        outbox_.pushSpectrum(channel, levels, count);
    });
    // Wipes the state of a former run: aux audio waits until `sampleRateSet_` turns true again,
    // and a `unitSampleRateMode_` of 0 marks a servant without an accepted rate.
    sideChainStreaming_.store(false);
    sampleRate_.store(0.0f);
    sampleRateChanged_.store(false);
    sampleRateSet_.store(false);
    multichannel_ = PluginHelper::isMultichannelPlugin();
    servantEntry_.setPluginType(pluginType_, multichannel_);
    servants_ = {};
    unitSampleRateMode_ = {};
    everOpen_ = {};
    // Seeds the copies the audio thread reads, since `noteConnections` runs only after a parameter
    // arrives.
    for (std::size_t i = 0; i < unitAway_.size(); ++i) {
        unitAway_[i].store(false);
        channelOpen_[i].store(servantEntry_.channel(static_cast<int>(i)).open);
    }

    try {
        auto* settings = AppContext::get().getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams);
        sideChainParamTag_ = settings->getProcessingParamA();
        sampleRateParamTag_ = settings->getProcessingParamB();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
        // Both tags are reset together, even if the first was already read. With 255 in both,
        // `process` only passes audio through; one other value is enough to enable the unit work.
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
            // Looked up once here, so the audio thread can convert values without touching the
            // container.
            sideChainParam_ = describe(*container_, sideChainParamTag_);
            sampleRateParam_ = describe(*container_, sampleRateParamTag_);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
        failed = true;
    }
    // Stored before the messenger starts, so its first delivery finds the peer. Without an own
    // messenger, `deliverPending` has to be called, or the rings fill up and pushes fail.
    peer_.store(peer, std::memory_order_release);
    if (ownMessenger_)
        outbox_.startMessenger(*this);
    JOX_LOG(LogLevel::Info, "Processor core initialized");
    return !failed;
}

// The messenger is joined before the container goes, because `deliverLinkedParam` uses
// `container_` on that thread. With `ownMessenger_` false nothing is joined, so the caller must
// keep `deliverPending` from overlapping this.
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

// Calls no servant: `unitWork` applies the rate in a later block and keeps trying while the flag
// is set. The same rate given twice raises the flag again.
void ProcessorCore::setupProcessing(double sampleRate)
{
    JOX_TRACE_SCOPE("JOX::Processing::ProcessorCore::setupProcessing", LogLevel::Info);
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

// For a stereo pair one open channel is enough, so one unit can work while the other is missing.
bool ProcessorCore::connectionReady() const
{
    // The audio thread reads the copies that `noteConnections` keeps, not
    // the servant entry the UI thread writes.
    const bool first = channelOpen_[0].load(std::memory_order_acquire);
    if (isStereoPair())
        return first || channelOpen_[1].load(std::memory_order_acquire);
    return first;
}

// False means that the tag has no description or that the outbox ring is full. Call it only from
// the thread that runs `process`, as the ring allows a single producer.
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

void ProcessorCore::process(const ProcessBlock& block)
{
    if (processingEnabled_ && servants_[0])
        unitWork(block);
    passThrough(block);
}

// A chain of gates: connection, pending rate change, state of the aux input, then the audio. A
// block that handles a pending rate sends no aux audio.
void ProcessorCore::unitWork(const ProcessBlock& data)
{
    IConnectPluginServant& first = *servants_[0];
    const bool sideChain = first.isSideChainAvailable();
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
            // Only the servant that finds the flag still set queues the parameter: if both answer
            // mode 2, the first clears the flag and queues, the second gets false and skips. If
            // both answer 0, the flag stays set and the next block asks again.
            if (unitSampleRateMode_[i] != 0 && sampleRateChanged_.exchange(false, std::memory_order_acq_rel)) {
                if (setUnitParam(servants_[i]->getSampleRateParamId(), unitSampleRateMode_[i], unitSampleRateMode_[i])) {
                    sampleRateSet_.store(true, std::memory_order_release);
                } else {
                    // With the flag raised again, the second servant in this loop or else the next
                    // block retries.
                    outbox_.noteSampleRateRetry();
                    sampleRateChanged_.store(true, std::memory_order_release);
                }
            }
        }
        return;
    }
    if (!sideChain)
        return;
    const bool auxUsable = data.auxIn != nullptr && auxActive_.load(std::memory_order_acquire);
    // No aux audio flows before the rate parameter was queued once. When the aux input drops out,
    // the switch to 0 is tried a single time, because `sideChainStreaming_` is false afterwards.
    if (!auxUsable || !sampleRateSet_.load(std::memory_order_acquire)) {
        if (sideChainStreaming_.load(std::memory_order_acquire)) {
            (void)setUnitParam(first.getSideChainParamId(), 0);
            sideChainStreaming_.store(false, std::memory_order_release);
        }
        return;
    }
    if (!sideChainStreaming_.load(std::memory_order_acquire)) {
        (void)setUnitParam(first.getSideChainParamId(), 1);
        sideChainStreaming_.store(true, std::memory_order_release);
    }
    const AudioBusView& aux = *data.auxIn;
    if (aux.numChannels < 1 || aux.channels == nullptr || aux.channels[0] == nullptr || data.numSamples <= 0)
        return;
    // Catches a servant still without a mode, such as one that was away while the other settled
    // the rate. It gets the rate here without a second parameter being queued.
    for (std::size_t i = 0; i < servants_.size(); ++i)
        if (servants_[i] && unitSampleRateMode_[i] == 0)
            unitSampleRateMode_[i] = servants_[i]->setSampleRate(rate);
    const AudioBlock block{data.numSamples, aux.channels[0]};
    if (unitSampleRateMode_[0] != 0)
        first.sendAudio(block);
    if (isStereoPair() && servants_[1] && unitSampleRateMode_[1] != 0)
        servants_[1]->sendAudio(block);
}

// Only a block without silence flags feeds the spectrum; a single flagged channel is enough to
// skip both adding samples and draining.
void ProcessorCore::passThrough(const ProcessBlock& data)
{
    if (data.mainIn == nullptr || data.mainOut == nullptr || data.numSamples <= 0)
        return;
    const AudioBusView& in = *data.mainIn;
    const AudioBusView& out = *data.mainOut;
    if (in.channels == nullptr || out.channels == nullptr)
        return;
    const std::uint64_t inSilence = in.silenceFlags != nullptr ? *in.silenceFlags : 0;
    // The input's channel count rules; an output with fewer channels gets
    // only those it has.
    const int channels = std::min(in.numChannels, out.numChannels);
    const auto samples = static_cast<std::size_t>(data.numSamples);
    const std::size_t bytes = samples * sizeof(float);
    if (inSilence != 0) {
        if (out.silenceFlags != nullptr)
            *out.silenceFlags = inSilence;
        for (int c = 0; c < channels; ++c) {
            float* src = in.channels[c];
            float* dst = out.channels[c];
            // An in-place channel already holds its output, and `memcpy` must not be given
            // overlapping buffers.
            if (src == dst || dst == nullptr)
                continue;
            // With flags 0b10, channel 0 is copied and channel 1 is zeroed. The `c < 64` test
            // comes first because shifting a 64-bit value by 64 or more is undefined; later
            // channels count as not silent.
            if (c < 64 && (inSilence >> c) & 1u)
                std::memset(dst, 0, bytes);
            else if (src != nullptr)
                std::memcpy(dst, src, bytes);
        }
        return;
    }
    if (out.silenceFlags != nullptr)
        *out.silenceFlags = 0;
    for (int c = 0; c < channels; ++c) {
        float* src = in.channels[c];
        float* dst = out.channels[c];
        if (src == nullptr)
            continue;
        if (dst != nullptr && src != dst)
            std::memcpy(dst, src, bytes);
        if (c < 2)
            spectrum_.addSamples(static_cast<std::uint64_t>(c), src, samples);
    }
    spectrum_.drain();
}

// The answer tells whether the message carried an ID, not whether it was used: a wrong ID or a
// missing servant still gives true.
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

void ProcessorCore::onUnitMode(std::optional<double> value)
{
    if (!value) {
        JOX_LOG(LogLevel::Warning, "Unit mode (121) without a value, ignored");
        return;
    }
    spectrum_.setUnitMode(static_cast<float>(*value));
}

void ProcessorCore::onDrawEqPlot(std::optional<double> value)
{
    if (!value) {
        JOX_LOG(LogLevel::Warning, "Spectrum switch (139) without a value, ignored");
        return;
    }
    spectrum_.setDrawEqPlot(static_cast<float>(*value));
}

// A stereo pair needs both servants; with one missing the parameter is not processed.
void ProcessorCore::onParam(std::uint32_t tag, float value)
{
    JOX_LOG(LogLevel::Info, "Processor received param: " << tag << ", value: " << value);
    if (isStereoPair()) {
        if (servants_[0] && servants_[1])
            servantEntry_.processParamStereo(tag, value, servants_[0].get(), servants_[1].get(), container_.get());
    } else if (servants_[0]) {
        servantEntry_.processParam(tag, value, servants_[0].get(), container_.get());
    }
    noteConnections();
}

// Away means seen open before and closed now. The sequence closed, open, closed gives false,
// false, true, so a unit that has not connected yet is still offered the sample rate.
void ProcessorCore::noteConnections()
{
    for (std::size_t i = 0; i < unitAway_.size(); ++i) {
        const bool open = servantEntry_.channel(static_cast<int>(i)).open;
        channelOpen_[i].store(open, std::memory_order_release);
        everOpen_[i] = everOpen_[i] || open;
        unitAway_[i].store(everOpen_[i] && !open, std::memory_order_release);
    }
}

// Must not run beside the own messenger: each ring allows one consumer.
void ProcessorCore::deliverPending()
{
    outbox_.deliver(*this);
}

// The container is updated before the peer hears of the change and gets the full double, the peer
// a float. A nonzero `sampleRateMode` only adds a log line.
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

// `levels` points into a ring slot that is freed once this returns, so the peer must not keep the
// pointer.
void ProcessorCore::deliverSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count)
{
    if (auto* peer = peer_.load(std::memory_order_acquire))
        peer->sendSpectrum(channel, levels, count);
}

void ProcessorCore::deliverSampleRateRetry()
{
    JOX_LOG(LogLevel::Debug, "Can't set sample rate, re-trigger...");
}

} // namespace JOX::Processing
