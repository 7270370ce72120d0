#pragma once
// A plug-in build for the edit-controller tests (container with connection
// parameters and a few host parameters, masters, generic settings, preset
// holder), and the controller with the core operations that the controller
// core does not supply yet answered by the test: it records what the
// adapter asks of them.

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
#include <plugin_presets/presets_cache.h>

#include <functional>
#include <map>
#include <memory>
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

/// The edit controller with the test's answers to the core operations the
/// core leaves open; `setParams` hands the values on as the core does
/// (through the adapter's host hook) and records the start-up flag (116)
/// it saw.
class TestController : public JOX::Vst::VST3ControllerCon {
public:
    explicit TestController(int type) : VST3ControllerCon(type) {}

    std::vector<std::string> calls;
    std::vector<double> startUpSeenBySetParams;
    /// Run inside setParams (to act as the core would during a restore).
    std::function<void()> duringSetParams;

    void setParams(std::vector<std::uint32_t> ids, bool flag) override
    {
        calls.push_back("setParams " + std::to_string(ids.size()) + " " + std::to_string(flag));
        if (auto* container = getParamContainer()) {
            startUpSeenBySetParams.push_back(container->getParameterValue(116));
            for (const auto id : ids)
                applyParamFromCore(id, container->getParameterValue(id));
        }
        if (duringSetParams)
            duringSetParams();
    }
    void guiInitCurrentParams() override { calls.push_back("guiInit"); }
    void updateGUIValue(std::uint32_t id, double normalized) override
    {
        (void)normalized;
        calls.push_back("gui " + std::to_string(id));
    }
    bool getParameterConfig(std::uint32_t tag, JOX::DefaultParameterConfig& out) override
    {
        return getParamContainer() != nullptr && getParamContainer()->getParameterConfig(tag, out);
    }
    void beginEditDefault(std::uint32_t tag, bool) override { calls.push_back("beginDefault " + std::to_string(tag)); }
    void endEditDefault(std::uint32_t tag, bool) override { calls.push_back("endDefault " + std::to_string(tag)); }

    // Not used by the adapter.
    bool applyParamValue(std::uint32_t, double) override { return {}; }
    bool checkLinkGroup(int) override { return {}; }
    bool getParamStringByValue(std::uint32_t, double, std::string&) override { return {}; }
    bool getParamValueByString(std::uint32_t, const std::string&, double&) override { return {}; }
    bool hasCopiedPreset() override { return {}; }
    bool setParamNormalizedOnHost(std::uint32_t, double, bool, bool) override { return {}; }
    double getParamPlain(std::uint32_t) override { return {}; }
    int canSavePreset(std::string, std::string) override { return {}; }
    int onMenuItemSelected(std::uint32_t, bool) override { return {}; }
    int savePreset(std::string, std::string, std::string, std::string) override { return {}; }
    std::map<std::int32_t, std::uint32_t> getGainModes() override { return {}; }
    std::map<std::string, std::vector<JOX::PluginConnectionInfo>> getAvailableConnections(std::uint16_t, bool) override { return {}; }
    std::shared_ptr<JOX::PresetsCache> createPresetsCache() override { return {}; }
    std::string getChannelName(std::uint32_t) override { return {}; }
    std::string getParamName(std::uint32_t) override { return {}; }
    std::uint8_t setCEXTClientMode(bool) override { return {}; }
    std::vector<JOX::ConfigBankParam> getConfigBankParams() override { return {}; }
    std::vector<JOX::MenuItem> getMenuItems(bool) override { return {}; }
    void addNotificationListener(int, JOX::INotificationListener*) override {}
    void beginGroupEditEntry() override {}
    void copyChannelsRequested(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void copySetup(std::uint8_t, int) override {}
    void deletePreset(std::string, std::string, bool) override {}
    void endGroupEditEntry() override {}
    void getCurrentPreset(std::string&, std::string&) override {}
    void getCurrentPresetInfo(std::string&, std::string&, std::string&, std::string&) override {}
    void guiAttached() override {}
    void pushNotification(std::shared_ptr<JOX::INotification>) override {}
    void queueLocalNotification(std::shared_ptr<JOX::INotification>) override {}
    void refreshGUIParam(std::uint32_t) override {}
    void refreshNotifyManager() override {}
    void registerGUIUpdater(JOX::IGUIUpdater*) override {}
    void registerNotifyManager(JOX::INotifyManager*) override {}
    void removeNotificationListener(int, JOX::INotificationListener*) override {}
    void saveCurrentPreset() override {}
    void savePresetAs() override {}
    void selectConnection(std::uint32_t, std::uint8_t, std::uint8_t) override {}
    void sendPresetState() override {}
    void sendUnitEvent(std::uint32_t, std::uint16_t) override {}
    void setChannelLink(std::uint32_t, int) override {}
    void setChannelName(std::uint32_t, std::string) override {}
    void setConfigBankParam(std::uint32_t, bool) override {}
    void setCurrentPreset(std::string, std::string) override {}
    void setEditing(std::uint32_t, bool) override {}
    void setGUIParamHumanValue(std::uint32_t, double) override {}
    void unitModeChanged(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void unpair(std::uint32_t) override {}
    void unregisterGUIUpdater() override {}
    void unregisterNotifyManager() override {}
    void updateGUIParam(std::uint32_t, double, bool) override {}
    void updateGUIParamInteger(std::uint32_t, double, bool) override {}
    void updateGUIParamState(std::uint32_t, int) override {}
    void updateGUIStatus(std::int64_t) override {}
};

} // namespace vexo::test
