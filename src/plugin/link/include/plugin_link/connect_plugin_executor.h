#pragma once

#include <plugin_link/audio_stream.h>
#include <plugin_link/link_constants.h>
#include <plugin_model/param_change_bean.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace JOX {

class IConnectionManager;
class IUnitProxy;

/// One block of one channel's samples for `sendAudio`.
struct AudioBlock {
    std::int32_t numSamples = 0;
    const float* samples = nullptr;
};

class IPlugin {
public:
    virtual ~IPlugin() = default;
    /// The instance's element id toward the connection manager.
    virtual std::uint32_t getId() const = 0;
};

/// What a plug-in writes to its unit. (Masters and servants each have an
/// `initialize` of their own; it is not part of this interface.)
class IConnectPluginExecutor : public IPlugin {
public:
    virtual bool paramsChange(const std::vector<ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag) = 0;
    /// True when the record went to the unit (or its address is ignored);
    /// false when it was not sent: not connected, no proxy, or the proxy
    /// refused or threw. The caller must not count a refused value as sent.
    [[nodiscard]] virtual bool paramChange(const ParamChangeBean& change, std::uint8_t vid, bool typeFlag) = 0;
    virtual bool writeParams(std::uint8_t activeSetup, const std::map<std::uint8_t, std::vector<ParamChangeBean>>& setups,
                             std::uint8_t vid) = 0;
    virtual bool paramEvent(std::uint8_t address, std::uint16_t code, std::uint8_t vid) = 0;
    virtual void sendAudio(const AudioBlock& block) = 0;
    virtual void addIgnoredParam(std::uint8_t address) = 0;
    virtual void setActiveSetup(std::uint8_t setup, std::uint8_t vid) = 0;
};

/// The audio rate and side-chain settings the format adapter asks for.
class IConnectPluginConfigurator {
public:
    virtual ~IConnectPluginConfigurator() = default;
    virtual std::uint16_t setSampleRate(float hostRate) = 0;
    virtual bool isSideChainAvailable() = 0;
    virtual bool hasSampleRateParam() = 0;
    virtual std::uint8_t getSideChainParamId() = 0;
    virtual std::uint8_t getSampleRateParamId() = 0;
};

/// An optional product bean ("JOX_GLOBAL_SAMPLE_RATE_CONVERTER_ID").
class ISampleRateConverter {
public:
    virtual ~ISampleRateConverter() = default;
    virtual std::uint16_t convertSampleRate(float hostRate) = 0;
};

/// The common base of master and servant: holds the unit proxy with the
/// identity of the instance and of the unit, and writes to the unit.
///
/// Threads: parameter writes come from the thread of the parameter path,
/// `sendAudio` and `setSampleRate` from the audio thread; the subclass opens
/// and closes the proxy from a third. The proxy is held as an atomic shared
/// pointer: every write loads it once and keeps it alive for the write, so
/// no write ever goes through a released proxy. The identity fields the
/// audio thread reads are atomics. No call waits for the unit.
class ConnectPluginExecutor : public IConnectPluginExecutor, public IConnectPluginConfigurator {
public:
    ConnectPluginExecutor();
    ~ConnectPluginExecutor() override;

    ConnectPluginExecutor(const ConnectPluginExecutor&) = delete;
    ConnectPluginExecutor& operator=(const ConnectPluginExecutor&) = delete;

    bool paramsChange(const std::vector<ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag) override;
    [[nodiscard]] bool paramChange(const ParamChangeBean& change, std::uint8_t vid, bool typeFlag) override;
    bool writeParams(std::uint8_t activeSetup, const std::map<std::uint8_t, std::vector<ParamChangeBean>>& setups,
                     std::uint8_t vid) override;
    bool paramEvent(std::uint8_t address, std::uint16_t code, std::uint8_t vid) override;
    void sendAudio(const AudioBlock& block) override;
    void addIgnoredParam(std::uint8_t address) override;
    void setActiveSetup(std::uint8_t setup, std::uint8_t vid) override;

    /// Never lets an exception out (the audio thread calls it): a failed
    /// configuration read is logged and answers 0.
    std::uint16_t setSampleRate(float hostRate) override;
    bool isSideChainAvailable() override;
    bool hasSampleRateParam() override { return sampleRateParamPresent_; }
    std::uint8_t getSideChainParamId() override { return scParamTag_; }
    std::uint8_t getSampleRateParamId() override { return sampleRateParamTag_; }

    std::uint32_t getId() const override { return id_.load(); }
    std::uint32_t getConnectionIdValue() const { return connectionId_.load(); }
    std::uint8_t getSlotId() const { return slotId_.load(); }
    bool isConnected() const { return connected_.load(); }
    std::uint16_t getHWType() const { return hwType_.load(); }
    std::uint16_t getHWVersion() const { return hwVersion_.load(); }
    std::shared_ptr<IUnitProxy> getProxy() const { return proxy_.load(); }

    float getUnitSampleRate() const { return unitSampleRate_.load(); }
    std::uint16_t getSampleRateId() const { return sampleRateId_.load(); }
    std::uint32_t getDecimationRatio() const { return decimation_.load(); }
    std::uint32_t getAudioSamples() const { return audioSamples_.load(); }
    std::uint32_t getMaxConversionValue() const { return maxConversion_.load(); }

    /// The per-unit configuration key of a value name.
    static std::string unitConfigKey(std::uint16_t hwType, std::uint16_t hwVersion, const char* name);

protected:
    void setProxy(std::shared_ptr<IUnitProxy> proxy) { proxy_.store(std::move(proxy)); }
    /// Reads a per-unit integer value of the connected unit (0 when absent).
    int readUnitValue(const char* name) const;

    std::atomic<std::uint32_t> id_{LinkIds::None};
    std::atomic<std::uint32_t> connectionId_{LinkIds::None};
    std::atomic<std::uint8_t> slotId_{LinkIds::NoSlot};
    IConnectionManager* manager_ = nullptr;
    std::atomic<std::uint16_t> hwVersion_{0};
    std::atomic<std::uint16_t> hwType_{0};
    std::atomic<bool> connected_{false};

private:
    AudioStreamFactory factory_;
    std::vector<std::unique_ptr<AudioStreamLowMsg_v2>> audioMessages_;
    std::atomic<float> unitSampleRate_{0.0f};
    std::atomic<float> hostSampleRate_{0.0f};
    std::atomic<std::uint16_t> sampleRateId_{0};
    std::atomic<std::uint32_t> decimation_{0};
    std::atomic<std::uint32_t> audioSamples_{0};
    std::atomic<std::uint32_t> maxConversion_{65535};
    ISampleRateConverter* converter_ = nullptr;
    std::uint8_t scParamTag_ = LinkIds::NoTag;
    bool scParamPresent_ = false;
    std::uint8_t sampleRateParamTag_ = LinkIds::NoTag;
    bool sampleRateParamPresent_ = false;
    std::vector<std::uint8_t> ignored_;
    std::atomic<std::shared_ptr<IUnitProxy>> proxy_;
    /// A refused audio block is logged once until the rate settings change.
    bool audioRefusalLogged_ = false;
};

} // namespace JOX
