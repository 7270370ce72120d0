#pragma once
// A plug-in build for the edit-controller tests (container with connection
// parameters and a few host parameters, masters, generic settings, preset
// holder), and the edit controller over the real controller core with the
// observers the tests read.

#include "../../src/plugin/vst3/vst3_controller_p.h"

#include <plugin_controller/iplugin_controller.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/preset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/plugin_generic_param_config.h>
#include <plugin_model/simple_log_param_mapper.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexo::test {

class TestMaster : public JOX::ConnectPluginMaster {
public:
    TestMaster() : JOX::ConnectPluginMaster(24) {}
};

class TestMasterFactory : public JOX::IFactory<JOX::IConnectPluginMaster> {
public:
    std::unique_ptr<JOX::IConnectPluginMaster> create() override { return std::make_unique<TestMaster>(); }
};

/// Host-visible parameters of the test build.
enum ControllerParam : std::uint32_t {
    Gain = 0,   ///< range -12..12 dB
    Mode = 1,   ///< list of three entries, default entry 2
    Freq = 2,   ///< 20..20000 Hz through a log mapper
    Hidden = 3, ///< neither automatable nor shown
    Bypass = 4, ///< the bypass switch
};

inline void registerControllerBeans(std::uint32_t channels = 1)
{
    auto& beans = JOX::AppContext::get();
    beans.clear();
    auto c = std::make_unique<JOX::ConfigParamContainer>(JOX::ConnectionParamOptions{}, 3,
                                                           std::map<int, JOX::GuiLayoutDefaults>{}, 0, 2);
    c->setParameterChannels(channels);
    (void)c->setParameterConfig(Gain, JOX::DefaultParameterConfig(0, "Gain", "dB", true, Gain, -12, 12, 0, 0.5, 1, 0,
                                                                   48, 24, 1, true));
    JOX::DefaultParameterConfig mode(1, "Mode", "", true, Mode, 0, 2, 2, 1, 0, 0, 2, 2, 1, true);
    mode.setValueNames({"A", "B", "C"});
    (void)c->setParameterConfig(Mode, mode);
    JOX::DefaultParameterConfig freq(0, "Freq", "Hz", true, Freq, 20, 20000, 1000, 1, 0, 0, 100, 0, 1, true);
    freq.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(freq));
    (void)c->setParameterConfig(Freq, freq);
    (void)c->setParameterConfig(Hidden, JOX::DefaultParameterConfig(0, "Hidden", "", false, Hidden, 0, 1, 0, 1, 0, 0,
                                                                     1, 0, 1, true));
    JOX::DefaultParameterConfig bypass(0, "Bypass", "", true, Bypass, 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
    bypass.setBypass();
    bypass.setStepCount(1);
    (void)c->setParameterConfig(Bypass, bypass);
    c->sortParameters(false);
    c->setChannelCount(channels);
    beans.registerBean<JOX::IFactory<JOX::IParamContainer>>(
        JOX::BeanKeys::ParamContainer,
        std::make_unique<JOX::CopyFactory<JOX::IParamContainer, JOX::ConfigParamContainer>>(std::move(c)));
    beans.registerBean<JOX::IPluginGenericParamConfig>(JOX::BeanKeys::GenericParams,
                                                       std::make_unique<JOX::PluginGenericParamConfig>());
    beans.registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(JOX::BeanKeys::PluginMaster,
                                                                std::make_unique<TestMasterFactory>());
    beans.registerBean<JOX::IFactory<JOX::IPresetHolder>>(JOX::BeanKeys::PresetHolder,
                                                          std::make_unique<JOX::PresetHolderFactory>());
}

/// The edit controller as a product builds it, over the real controller
/// core, with two observers: the bulk applications (`setParams`: the ids'
/// count and the flag, and the start-up flag (116) each one saw) and the
/// editor's first values (`guiInitCurrentParams`) are recorded, then the
/// core's own operation runs.
class TestController : public JOX::Vst::VST3ControllerCon {
public:
    explicit TestController(int type) : VST3ControllerCon(type) {}

    std::vector<std::string> calls;
    std::vector<double> startUpSeenBySetParams;
    /// Run inside setParams, after the core's own (to act while a restore
    /// applies its values).
    std::function<void()> duringSetParams;

    /// The ids of the last setParams.
    std::vector<std::uint32_t> lastSetParams;

    void setParams(std::vector<std::uint32_t> ids, bool flag) override
    {
        calls.push_back("setParams " + std::to_string(ids.size()) + " " + std::to_string(flag));
        lastSetParams = ids;
        if (auto* container = getParamContainer())
            startUpSeenBySetParams.push_back(container->getParameterValue(116));
        VST3ControllerCon::setParams(std::move(ids), flag);
        if (duringSetParams)
            duringSetParams();
    }
    void guiInitCurrentParams() override
    {
        calls.push_back("guiInit");
        VST3ControllerCon::guiInitCurrentParams();
    }

    /// The core's calls of the adapter's host store, and the values the
    /// editor was given, in order (the core's tick may record them from the
    /// timer's thread).
    std::vector<std::uint32_t> hostStores() const
    {
        const std::lock_guard<std::mutex> lock(recordMutex_);
        return hostStores_;
    }
    std::vector<std::pair<std::uint32_t, double>> editorValues() const
    {
        const std::lock_guard<std::mutex> lock(recordMutex_);
        return editorValues_;
    }
    void clearRecords()
    {
        const std::lock_guard<std::mutex> lock(recordMutex_);
        hostStores_.clear();
        editorValues_.clear();
    }
    void setParamNormalizedHost(std::uint32_t id, double normalized, bool flag) override
    {
        {
            const std::lock_guard<std::mutex> lock(recordMutex_);
            hostStores_.push_back(id);
        }
        VST3ControllerCon::setParamNormalizedHost(id, normalized, flag);
    }
    void updateGUIValue(std::uint32_t id, double normalized) override
    {
        {
            const std::lock_guard<std::mutex> lock(recordMutex_);
            editorValues_.emplace_back(id, normalized);
        }
        VST3ControllerCon::updateGUIValue(id, normalized);
    }

private:
    mutable std::mutex recordMutex_;
    std::vector<std::uint32_t> hostStores_;
    std::vector<std::pair<std::uint32_t, double>> editorValues_;
};

} // namespace vexo::test
