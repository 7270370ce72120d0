/*
 * Supplies both ends of a ProcessorCore under test. registerProcessorBeans fills the global
 * registry, which has to happen before the core is initialised; the servants made from it read
 * their answers from a ServantScript and write their counts back to it. Because they hold a
 * reference, the script must outlive the registered beans and the core. AudioBlockBuffers provides
 * what a process call reads and writes, and RecordingPeer collects what the core sends towards the
 * controller. The peer can be called from a delivering thread, so it guards its lists with a
 * mutex.
 */
#pragma once
// A plug-in build for the processor tests: a container with connection
// parameters and the two unit parameters the processor sets itself, the
// product's generic settings, and servants whose sample-rate answers the
// test scripts and whose streamed audio it counts.

#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_processor/processor_core.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexo::test {

// The same two numbers serve as rows of the container, as the default tags in the settings and as
// the ids the servants report. They have to agree for a rate or side-chain write to find its
// parameter.
inline constexpr std::uint8_t SideChainTag = 30;
inline constexpr std::uint8_t SampleRateTag = 31;

/// What the test servants were told and asked, shared with the test.
struct ServantScript {
    /// Answers of setSampleRate, in order; the last one repeats (0 when empty).
    std::deque<std::uint16_t> modes;
    bool sideChain = false;
    bool sampleRateParam = true;
    // The counters are atomic because process may run on a separate audio thread while the test
    // thread holds the script. The answers are not, so change them while no block is being
    // processed.
    std::atomic<int> rateQueries{0};
    std::atomic<int> audioBlocks{0};
    // Doubles as the source of servant indices: the first one made gets 0, the next 1.
    std::atomic<int> made{0};
    std::vector<std::uint32_t> ids; // per servant: last setId
    std::atomic<int> opened{0};
};

// Stands in for the link to one unit. It keeps no state of its own besides its index; everything
// observable goes into the shared script.
class ScriptedServant : public JOX::IConnectPluginServant {
public:
    ScriptedServant(ServantScript& script, int index)
        : script_(script)
        , index_(index)
    {
    }
    void initialize(JOX::IConnectionManager*) override {}
    // The factory makes room for this index before it creates the servant. Without that slot, at()
    // would throw std::out_of_range.
    void setId(std::uint32_t id) override { script_.ids.at(static_cast<std::size_t>(index_)) = id; }
    void setSlotId(std::uint8_t) override {}
    bool openConnection(std::uint32_t) override
    {
        ++script_.opened;
        return true;
    }
    bool closeConnection() override { return true; }
    std::uint16_t setSampleRate(float) override
    {
        // Counted before the empty check, so a query that gets no answer is seen too.
        ++script_.rateQueries;
        if (script_.modes.empty())
            return 0;
        const std::uint16_t mode = script_.modes.front();
        // The last answer stays in place: {0, 0, 0, 6} yields 0, 0, 0, 6, 6 and so on. A script
        // with one entry is never popped, which keeps deque changes out of the steady-state
        // measurement.
        if (script_.modes.size() > 1)
            script_.modes.pop_front();
        return mode;
    }
    bool isSideChainAvailable() override { return script_.sideChain; }
    bool hasSampleRateParam() override { return script_.sampleRateParam; }
    // Fixed, whatever tags the ProcessorBuild asks for. A test can therefore make the settings
    // differ from what the servant reports.
    std::uint8_t getSideChainParamId() override { return SideChainTag; }
    std::uint8_t getSampleRateParamId() override { return SampleRateTag; }
    void sendAudio(const JOX::AudioBlock& block) override
    {
        // Counts blocks that carry samples; empty ones do not pass for streaming.
        if (block.numSamples > 0 && block.samples != nullptr)
            ++script_.audioBlocks;
    }

private:
    ServantScript& script_;
    int index_;
};

// Each create hands out a new servant that shares this factory's script.
class ScriptedServantFactory : public JOX::IFactory<JOX::IConnectPluginServant> {
public:
    explicit ScriptedServantFactory(ServantScript& script) : script_(script) {}
    std::unique_ptr<JOX::IConnectPluginServant> create() override
    {
        const int index = script_.made++;
        // Growing the list keeps the ids of earlier servants and starts the new one at 0, which is
        // what a test reads until setId is called.
        script_.ids.resize(static_cast<std::size_t>(index) + 1, 0);
        return std::make_unique<ScriptedServant>(script_, index);
    }

private:
    ServantScript& script_;
};

// Parameter A is the side chain and B the sample rate. The value 255 means there is no such
// parameter, as for both gain modes here.
class TestGenericSettings : public JOX::IPluginGenericParamConfig {
public:
    TestGenericSettings(std::uint8_t sideChain, std::uint8_t sampleRate) : a_(sideChain), b_(sampleRate) {}
    std::uint8_t getProcessingParamA() const override { return a_; }
    std::uint8_t getProcessingParamB() const override { return b_; }
    std::uint8_t isMultiChannelUnit() const override { return 0; }
    std::uint8_t getGainModeParamA() const override { return 255; }
    std::uint8_t getForwardMetersToHost() const override { return 0; }
    std::uint8_t getGainModeParamB() const override { return 255; }
    std::uint8_t getSetting7() const override { return 0; }

private:
    std::uint8_t a_;
    std::uint8_t b_;
};

// Switching settings or servants off leaves that bean out of the registry, so the core's lookup
// fails. The tags change the settings alone, not the container's rows.
struct ProcessorBuild {
    bool settings = true;
    std::uint8_t sideChainTag = SideChainTag;
    std::uint8_t sampleRateTag = SampleRateTag;
    bool servants = true;
};

/// Registers the beans of a processor build (clearing earlier ones).
inline void registerProcessorBeans(ServantScript& script, const ProcessorBuild& build = {})
{
    auto& beans = JOX::AppContext::get();
    // Beans from an earlier test may refer to a script that is gone, so they are removed before
    // the new ones go in.
    beans.clear();
    // The prototype gets its two rows, 30 and 31, before the factory takes ownership of it. The
    // side chain is a 0 to 1 switch, while the sample rate spans 0 to 10, so mode 6 normalises to
    // 0.6.
    auto prototype = std::make_unique<JOX::ConfigParamContainer>(JOX::ConnectionParamOptions{}, 3,
                                                                   std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    prototype->setParameterChannels(1);
    (void)prototype->setParameterConfig(SideChainTag, JOX::DefaultParameterConfig(0, "SideChain", "", false, SideChainTag,
                                                                                0, 1, 0, 1, 0, 0, 1, 0, 1, true));
    (void)prototype->setParameterConfig(SampleRateTag, JOX::DefaultParameterConfig(0, "SampleRate", "", false,
                                                                                 SampleRateTag, 0, 10, 0, 1, 0, 0, 10,
                                                                                 0, 1, true));
    prototype->sortParameters(false);
    prototype->setChannelCount(1);
    beans.registerBean<JOX::IFactory<JOX::IParamContainer>>(
        JOX::BeanKeys::ParamContainer,
        std::make_unique<JOX::CopyFactory<JOX::IParamContainer, JOX::ConfigParamContainer>>(std::move(prototype)));
    if (build.settings)
        beans.registerBean<JOX::IPluginGenericParamConfig>(
            JOX::BeanKeys::GenericParams, std::make_unique<TestGenericSettings>(build.sideChainTag, build.sampleRateTag));
    if (build.servants)
        beans.registerBean<JOX::IFactory<JOX::IConnectPluginServant>>(JOX::BeanKeys::PluginServant,
                                                                    std::make_unique<ScriptedServantFactory>(script));
}

/// The controller side as the processor's messages reach it.
class RecordingPeer : public JOX::Processing::IProcessorPeer {
public:
    void sendLinkedParam(std::uint32_t tag, float normalized) override
    {
        std::lock_guard<std::mutex> guard(lock);
        linked.emplace_back(tag, normalized);
    }
    void sendSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // The levels are copied, since the pointer belongs to the caller and need not stay valid
        // after the call.
        frames.emplace_back(channel, std::vector<float>(levels, levels + count));
    }
    // Takes the lock, so a test can poll it while another thread is still delivering.
    std::size_t frameCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size();
    }
    std::size_t linkedCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return linked.size();
    }

    // Guards both lists. Tests that read them directly do so after delivering on their own thread;
    // otherwise the count methods are the way in.
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, float>> linked;
    std::vector<std::pair<std::uint64_t, std::vector<float>>> frames;
};

/// Buffers of one process call: a stereo main input and output and an
/// optional mono aux input, with the processor core's block over them.
struct AudioBlockBuffers {
    // Samples start at zero. The block points to the buses, and the buses to the pointer arrays
    // and flags in this same object, so a test can alter a bus or a flag after construction and
    // the next process call sees it.
    explicit AudioBlockBuffers(int samples, bool aux = false)
        : in(2, std::vector<float>(static_cast<std::size_t>(samples)))
        , out(2, std::vector<float>(static_cast<std::size_t>(samples)))
        , auxIn(1, std::vector<float>(static_cast<std::size_t>(samples)))
    {
        for (int c = 0; c < 2; ++c) {
            inPtr[c] = in[static_cast<std::size_t>(c)].data();
            outPtr[c] = out[static_cast<std::size_t>(c)].data();
        }
        auxPtr[0] = auxIn[0].data();
        inBus = {2, inPtr, &inSilence};
        auxBus = {1, auxPtr, &auxSilence};
        outBus = {2, outPtr, &outSilence};
        block.numSamples = samples;
        block.mainIn = &inBus;
        // A null aux bus is how a block without side-chain input looks to the core.
        block.auxIn = aux ? &auxBus : nullptr;
        block.mainOut = &outBus;
    }
    // A copy would keep pointing into the source object's buffers and flags. Deleting the copy
    // constructor also leaves the type without an implicit move.
    AudioBlockBuffers(const AudioBlockBuffers&) = delete;

    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<std::vector<float>> auxIn;
    // These point into the vectors above, so the vectors must not be resized while a block uses
    // them.
    float* inPtr[2]{};
    float* outPtr[2]{};
    float* auxPtr[1]{};
    std::uint64_t inSilence = 0;
    std::uint64_t auxSilence = 0;
    std::uint64_t outSilence = 0;
    JOX::Processing::AudioBusView inBus;
    JOX::Processing::AudioBusView auxBus;
    JOX::Processing::AudioBusView outBus;
    JOX::Processing::ProcessBlock block;
};

} // namespace vexo::test
