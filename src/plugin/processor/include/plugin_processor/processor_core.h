#pragma once

#include <plugin_processor/processor_outbox.h>

#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/fft_calculator.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace JOX {
class IParamContainer;
}

namespace JOX::Processing {

/// The parameter id of no parameter: its description is never looked up.
inline constexpr std::uint32_t NoParamTag = 255;
/// The element id of no unit: the processor refuses it.
inline constexpr std::uint32_t NoElementId = 65530;

/// One audio bus of a processing block, as the format hands it over: 32-bit
/// channel buffers and the bus's silence flags (bit c: channel c is silent),
/// which the processor reads on inputs and writes on outputs.
struct AudioBusView {
    std::int32_t numChannels = 0;
    float** channels = nullptr;
    std::uint64_t* silenceFlags = nullptr;
};

/// One processing call's audio: the main input and output and the
/// side-chain input; a bus the host did not give is null.
struct ProcessBlock {
    std::int32_t numSamples = 0;
    const AudioBusView* mainIn = nullptr;
    const AudioBusView* auxIn = nullptr;
    const AudioBusView* mainOut = nullptr;
};

/// Where the processor's own messages go: the connected edit controller.
/// Called on the messenger thread, never on the audio thread.
class IProcessorPeer {
public:
    virtual ~IProcessorPeer() = default;
    /// "JOX_PARAM_LINKED_" + tag with the normalized value.
    virtual void sendLinkedParam(std::uint32_t tag, float normalized) = 0;
    /// "EQData" with the channel and the levels.
    virtual void sendSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count) = 0;
};

/// The format-neutral part of the audio processor: the processor side of the
/// unit link (one or two servants that stream the side-chain input to the
/// unit and tell it the host's sample rate), a private parameter container
/// for the connection parameters the controller sends, the spectrum feed of
/// the first two input channels, and the bit-exact pass-through of the main
/// bus. Free of any plug-in format: a format's processor class forwards its
/// calls here.
///
/// Threads: `initialize`, `terminate`, `setupProcessing`, `setAuxActive` and
/// the message handlers on the host's UI thread; `process` on the audio
/// thread. `process` never locks or allocates: the values it sets on the
/// unit (`setUnitParam`) and the spectrum frames are handed to the
/// messenger thread (see `ProcessorOutbox`), which stores them in the
/// container and sends them to the peer. The flags the two threads share
/// are atomics.
class ProcessorCore : private IOutboxSink {
public:
    /// `ownMessenger`: deliver hand-offs on a thread of this object (true), or
    /// only when `deliverPending` is called (tests).
    explicit ProcessorCore(int pluginType, bool ownMessenger = true);
    ~ProcessorCore() override;
    ProcessorCore(const ProcessorCore&) = delete;
    ProcessorCore& operator=(const ProcessorCore&) = delete;

    /// Creates the servants and the container from the registered beans and
    /// reads the product's side-chain and sample-rate parameter tags. False
    /// when a bean is missing or made nothing (logged); what was made stays
    /// until `terminate`.
    [[nodiscard]] bool initialize(IProcessorPeer* peer);
    /// Stops the messenger and deletes servants and container.
    void terminate();

    /// Stores the host rate, sets the spectrum's frame interval and marks the
    /// rate for the unit (written while the unit is connected, or, after the
    /// controller has reported the connection broken, once it is back).
    void setupProcessing(double sampleRate);
    /// Whether the host has activated the aux (side-chain) input bus.
    void setAuxActive(bool active) { auxActive_.store(active, std::memory_order_release); }

    /// One block: the unit work (sample rate, side-chain streaming) and the
    /// pass-through with the spectrum feed. Audio thread.
    void process(const ProcessBlock& block);

    // Message handlers (see the message table).
    /// "PluginId" / "PluginIdStereo"; false when the message has no "ID".
    bool onPluginId(bool stereo, std::optional<std::int64_t> id);
    /// "JOX_PARAM_121": the unit mode selects the spectrum's channel mix.
    void onUnitMode(std::optional<double> value);
    /// "JOX_PARAM_139": the spectrum is fed only while the value is 1.
    void onDrawEqPlot(std::optional<double> value);
    /// Any other parameter the controller forwards: connection parameters.
    void onParam(std::uint32_t tag, float value);

    /// Runs the waiting hand-offs on the calling thread.
    void deliverPending();

    /// Servant 1 reports the side chain (the aux bus is offered).
    bool isSideChainEnabled() const;
    bool isStereoPair() const;
    int pluginType() const { return pluginType_; }
    bool isMultichannel() const { return multichannel_; }
    bool isProcessingEnabled() const { return processingEnabled_; }
    bool isSampleRateSet() const { return sampleRateSet_.load(std::memory_order_acquire); }
    bool isSideChainStreaming() const { return sideChainStreaming_.load(std::memory_order_acquire); }
    IParamContainer* container() const { return container_.get(); }
    IConnectPluginServant* servant(int index) const { return servants_[static_cast<std::size_t>(index)].get(); }
    FFTCalculator& spectrum() { return spectrum_; }
    const ProcessorOutbox& outbox() const { return outbox_; }

private:
    /// Hands the unit value of `tag` to the messenger: false when the tag has
    /// no description or the hand-off is full. Audio thread.
    bool setUnitParam(std::uint8_t tag, std::uint16_t unitValue, std::uint16_t sampleRateMode = 0);
    void unitWork(const ProcessBlock& block);
    void passThrough(const ProcessBlock& block);
    bool connectionReady() const;
    /// Follows the servant entry's connections after a controller message.
    void noteConnections();

    void deliverLinkedParam(std::uint32_t tag, double normalized, std::uint16_t unitValue,
                            std::uint16_t sampleRateMode, float hostRate) override;
    void deliverSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count) override;
    void deliverSampleRateRetry() override;

    const int pluginType_;
    const bool ownMessenger_;
    std::array<std::unique_ptr<IConnectPluginServant>, 2> servants_;
    std::array<std::uint16_t, 2> unitSampleRateMode_{};
    std::unique_ptr<IParamContainer> container_;
    ConnectPluginServantEntry servantEntry_;
    std::atomic<float> sampleRate_{0.0f};
    std::atomic<bool> sampleRateChanged_{false};
    std::atomic<bool> sampleRateSet_{false};
    bool multichannel_ = false;
    std::uint8_t sideChainParamTag_ = 255;
    std::uint8_t sampleRateParamTag_ = 255;
    /// The descriptions of the two tags, read at `initialize` so that the
    /// audio thread converts without the container's lock.
    std::optional<DefaultParameterConfig> sideChainParam_;
    std::optional<DefaultParameterConfig> sampleRateParam_;
    std::atomic<bool> sideChainStreaming_{false};
    /// Per channel: its unit connection was up and the controller has
    /// reported it broken (the unit is away). `everOpen_` is the UI thread's.
    std::array<std::atomic<bool>, 2> unitAway_{};
    /// Per channel: the servant entry's connection is open (its copy for the
    /// audio thread).
    std::array<std::atomic<bool>, 2> channelOpen_{};
    std::array<bool, 2> everOpen_{};
    bool processingEnabled_ = false;
    std::atomic<bool> auxActive_{false};
    FFTCalculator spectrum_;
    ProcessorOutbox outbox_;
    std::atomic<IProcessorPeer*> peer_{nullptr};
};

} // namespace JOX::Processing
