#pragma once
// The recording format adapter with what the configuration, unit-value and
// second-tick tests look at: masters that record the values they send and
// the channel names, a recording notify manager, the controller's own
// second tick, and the seams to the connection and preset parts recorded.

#include "test_clock.h"
#include "test_product.h"

#include <plugin_controller/main_thread.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_linker_emb_wrapper.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <gtest/gtest.h>

#include <sstream>

namespace vexo::test {

/// A master that also records every value it sends ("master <n>: send
/// <address> <unit value> <vid>") and every message of channel names
/// ("master <n>: names <count>"); its unit id is set by the test.
class ValueMaster : public RecordingMaster {
public:
    ValueMaster(MasterLog& log, int index)
        : RecordingMaster(log, index)
        , log_(log)
        , index_(index)
    {
    }
    bool paramChange(const JOX::ParamChangeBean& change, std::uint8_t vid, bool) override
    {
        log_.add("master " + std::to_string(index_) + ": send " + std::to_string(change.getParamId()) + " " +
                 std::to_string(change.getValue()) + " " + std::to_string(vid));
        return true;
    }
    void sendChannelInfo(const std::map<std::uint8_t, std::string>& names,
                         const std::map<std::uint8_t, std::string>&) override
    {
        log_.add("master " + std::to_string(index_) + ": names " + std::to_string(names.size()));
    }
    std::uint32_t getConnectionId() const override { return unitId.load(); }
    std::int32_t getConnectionState() const override { return state.load(); }

    std::atomic<std::uint32_t> unitId{65530};
    /// 0: the link is active and its reports are taken.
    std::atomic<std::int32_t> state{5};

private:
    MasterLog& log_;
    int index_;
};

class ValueMasterFactory : public JOX::IFactory<JOX::IConnectPluginMaster> {
public:
    explicit ValueMasterFactory(MasterLog& log) : log_(log) {}
    std::unique_ptr<JOX::IConnectPluginMaster> create() override
    {
        return std::make_unique<ValueMaster>(log_, log_.made++);
    }

private:
    MasterLog& log_;
};

/// The editor's notify manager: "notify <id>", "redraw", "rescale <f>".
class RecordingNotify : public JOX::INotifyManager {
public:
    std::vector<std::string> calls;
    bool notify(std::uint32_t id, JOX::INotification*) override
    {
        calls.push_back("notify " + std::to_string(id));
        return true;
    }
    void onSetupChanged() override { calls.push_back("redraw"); }
    void rescale(float scale) override
    {
        std::ostringstream s;
        s << "rescale " << scale;
        calls.push_back(s.str());
    }
    std::size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

class ValuesHost : public RecordingHost {
public:
    using RecordingHost::RecordingHost;
    using Ctl::_binaryConverter;
    using Ctl::_gainModeParamA;
    using Ctl::_gainModeParamB;
    using Ctl::_guiReady;
    using Ctl::_mirrorMode;
    using Ctl::_notifyManager;
    using Ctl::processConfigParam;

    /// What the connection seam answers.
    bool connectOnStatus = false;

    void onSecondTick() override
    {
        rec("second");
        Ctl::onSecondTick();
    }
    void setCurrentPreset(std::string name, std::string category) override { rec("loadPreset", category, name); }
    void setParams(std::vector<std::uint32_t> ids, bool flag) override
    {
        std::ostringstream s;
        for (const auto id : ids)
            s << (s.tellp() > 0 ? "," : "") << id;
        rec("setParams", s.str(), flag);
    }
    bool processConnectionStatus(std::uint32_t id, double, std::uint32_t channel, bool& connected) override
    {
        rec("connectionStatus", id, channel);
        connected = connectOnStatus;
        return true;
    }
    void markAllChannelsModified() override { rec("markAll"); }

    ValueMaster* master(std::uint32_t index) { return dynamic_cast<ValueMaster*>(getMaster(index)); }
};

/// A linker over four channels in which the selected channels follow each
/// other (linking by selection needs more than two channels).
class FourChannelLinkerFactory : public JOX::IFactory<JOX::IParamLinker> {
public:
    std::unique_ptr<JOX::IParamLinker> create() override
    {
        return std::make_unique<JOX::ParamLinkerEmbWrapper>(
            2000, 4, 255, 255, 255, 0, 4, [](const JOX::LinkedValuesRequest&) { return true; },
            [](std::uint8_t, std::uint32_t& kind) {
                kind = 3;
                return true;
            });
    }
};

/// An initialised instance of a plug-in type over the manual timer.
class ValuesFixture : public ::testing::Test {
protected:
    void start(int pluginType, ProductOptions options = {})
    {
        (void)JOX::getMainThreadId();
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
        product = std::make_unique<TestProduct>(options);
        JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<ValueMasterFactory>(product->masters));
        if (moreBeans)
            moreBeans();
        host = std::make_unique<ValuesHost>(clock);
        ASSERT_TRUE(host->initializePlugin(pluginType));
        container = host->getParamContainer();
        host->_notifyManager = &notify;
        (void)tick();
        (void)product->masters.take();
        notify.calls.clear();
    }
    void TearDown() override
    {
        host.reset();
        product.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
    }
    /// Runs the queue; the calls made since the last call, the second tick's
    /// marker left out.
    std::vector<std::string> tick()
    {
        EXPECT_TRUE(backend.fire(10));
        return calls();
    }
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (auto& c : host->calls)
            if (c != "second")
                out.push_back(c);
        host->calls.clear();
        return out;
    }
    /// A four-channel instance on a multichannel unit (channel bytes are
    /// the channels) whose channels 0 and 2 are selected for linking.
    void startFourLinkedChannels()
    {
        ProductOptions options;
        options.channels = 4;
        options.multichannelUnit = true;
        moreBeans = [] {
            JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IParamLinker>>(
                JOX::BeanKeys::ParamLinker, std::make_unique<FourChannelLinkerFactory>());
        };
        start(JOX::PluginType::Multichannel, options);
        host->_virtualChannel = 249;
        JOX::IParamLinker& linker = *host->getParamLinker();
        linker.setRelativeLinking(true);
        linker.selectChannel(0, 0, *container, &notify);
        linker.selectChannel(2, 1, *container, &notify);
        ASSERT_TRUE(linker.isChannelSelected(2));
    }
    double normalized(std::uint32_t id, double plain)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(container->getParameterConfig(id, d)) << id;
        return JOX::plainToNormalized(d, plain, true);
    }

    /// Registers further beans before the initialisation.
    std::function<void()> moreBeans;
    SteppedClock clock;
    JOX::ManualTimerBackend backend;
    RecordingNotify notify;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<ValuesHost> host;
    JOX::IParamContainer* container = nullptr;
};

} // namespace vexo::test
