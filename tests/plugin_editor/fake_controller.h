#pragma once
// A controller core for editor tests: parameters live in a real
// configuration container (or, without one, in a map of plain values), and
// the operations the editor calls are recorded as one text per call.

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vexo::test {

class FakeController : public JOX::IPluginController {
public:
    /// `withContainer`: the GUI parameters with the given standard sizes as
    /// defaults (stereo w, h, mono w, h, scale).
    explicit FakeController(bool withContainer, JOX::GuiLayoutDefaults standard = {1306, 740, 700, 740, 1.0})
    {
        if (withContainer) {
            std::map<int, JOX::GuiLayoutDefaults> layouts{{JOX::ConfigParamContainer::StandardLayout, standard},
                                                          {JOX::ConfigParamContainer::ClassicLayout,
                                                           {900, 650, 500, 650, 0}}};
            container = std::make_unique<JOX::ConfigParamContainer>(JOX::ConnectionParamOptions{}, 3, layouts, 0, 1);
        }
    }

    std::vector<std::string> calls;
    std::map<std::uint32_t, double> plain; // without a container
    std::unique_ptr<JOX::IParamContainer> container;
    std::map<std::uint32_t, JOX::DefaultParameterConfig> configs; // without a container
    JOX::INotifyManager* notifyManager = nullptr;
    JOX::IGUIUpdater* guiUpdater = nullptr;

    template <class... A>
    void rec(const char* name, const A&... args)
    {
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        calls.push_back(s.str());
    }
    bool called(const std::string& text) const
    {
        for (const auto& c : calls)
            if (c == text)
                return true;
        return false;
    }

    void setPlain(std::uint32_t id, double value)
    {
        if (container)
            (void)container->setPlainValue(id, value);
        else
            plain[id] = value;
    }

    double getParamPlain(std::uint32_t id) override
    {
        if (container) {
            JOX::DefaultParameterConfig d;
            return container->getParameterConfig(id, d) ? container->getPlainValue(id) : 0.0;
        }
        const auto it = plain.find(id);
        return it == plain.end() ? 0.0 : it->second;
    }
    double getParamNormalized(std::uint32_t id) override
    {
        if (container)
            return container->getParameterValue(id);
        JOX::DefaultParameterConfig d;
        return getParameterConfig(id, d) ? JOX::plainToNormalized(d, getParamPlain(id), false) : 0.0;
    }
    bool getParameterConfig(std::uint32_t id, JOX::DefaultParameterConfig& out) override
    {
        if (container)
            return container->getParameterConfig(id, out);
        const auto it = configs.find(id);
        if (it == configs.end())
            return false;
        out = it->second;
        return true;
    }
    JOX::IParamContainer* getParamContainer() override { return container.get(); }

    bool setParamNormalizedEntry(std::uint32_t t, double v, bool c, bool p, bool a) override
    {
        rec("entry", t, v, c, p, a);
        JOX::DefaultParameterConfig d;
        if (getParameterConfig(t, d))
            setPlain(t, JOX::normalizedToPlain(d, v, false, false));
        return true;
    }
    bool performParamEdit(std::uint32_t t, double v) override { rec("normalized", t, v); return true; }
    bool beginParamEdit(std::uint32_t id) override { rec("beginEdit", id); return true; }
    bool endParamEdit(std::uint32_t id) override { rec("endEdit", id); return true; }
    void setGUIParamHumanValue(std::uint32_t t, double v) override
    {
        rec("human", t, v);
        setPlain(t, v);
    }
    void guiAttached() override { rec("guiAttached"); }
    void guiInitCurrentParams() override { rec("guiInitCurrentParams"); }
    void registerGUIUpdater(JOX::IGUIUpdater* u) override { guiUpdater = u; rec("registerGUIUpdater"); }
    void unregisterGUIUpdater() override { guiUpdater = nullptr; rec("unregisterGUIUpdater"); }
    void registerNotifyManager(JOX::INotifyManager* m) override { notifyManager = m; rec("registerNotifyManager"); }
    void unregisterNotifyManager() override { notifyManager = nullptr; rec("unregisterNotifyManager"); }
    void logInfo(std::string m, int, std::string) override { rec("logInfo", m); }
    void logTrace(std::string, int, std::string) override {}

    // The rest, not reached by the editor.
    void setChannelName(std::uint32_t, std::string) override {}
    std::string getChannelName(std::uint32_t) override { return {}; }
    void setChannelLink(std::uint32_t, int) override {}
    void setEditing(std::uint32_t, bool) override {}
    void beginGroupEditEntry() override {}
    void endGroupEditEntry() override {}
    void invertParam(std::uint32_t) override {}
    void resetParamToDefault(std::uint32_t) override {}
    void getCurrentPresetInfo(std::string&, std::string&, std::string&, std::string&) override {}
    void getCurrentPreset(std::string&, std::string&) override {}
    void setCurrentPreset(std::string, std::string) override {}
    void deletePreset(std::string, std::string, bool) override {}
    void savePresetAs() override {}
    void saveCurrentPreset() override {}
    int savePreset(std::string, std::string, std::string, std::string) override { return 0; }
    int canSavePreset(std::string, std::string) override { return 0; }
    bool hasCopiedPreset() override { return false; }
    std::shared_ptr<JOX::PresetsCache> createPresetsCache() override { return nullptr; }
    std::map<std::string, std::vector<JOX::PluginConnectionInfo>> getAvailableConnections(std::uint16_t, bool) override { return {}; }
    void selectConnection(std::uint32_t, std::uint8_t, std::uint8_t) override {}
    void unpair(std::uint32_t) override {}
    std::vector<JOX::MenuItem> getMenuItems(bool) override { return {}; }
    int onMenuItemSelected(std::uint32_t, bool) override { return 0; }
    std::vector<JOX::ConfigBankParam> getConfigBankParams() override { return {}; }
    void setConfigBankParam(std::uint32_t, bool) override {}
    void addNotificationListener(int, JOX::INotificationListener*) override {}
    void removeNotificationListener(int, JOX::INotificationListener*) override {}
    void sendChannelEvent(std::uint8_t) override {}
    bool canEdit(std::uint32_t, double, double, double&, bool) override { return true; }
    bool getLinkedRange(std::uint32_t, double&, double&, bool) override { return false; }
    void setParamValueLater(std::uint32_t, double, double, double) override {}
    std::map<std::int32_t, std::uint32_t> getGainModes() override { return {}; }
    bool checkLinkGroup(int) override { return false; }
    void requestCEXTClientMode(bool) override {}
    bool setParamNormalizedLinked(std::uint32_t, double) override { return false; }
    void sendUnitEvent(std::uint32_t, std::uint16_t) override {}
    void updateGUIParamState(std::uint32_t, int) override {}
    void refreshNotifyManager() override {}
    bool getParamStringByValue(std::uint32_t, double, std::string&) override { return false; }
    bool getParamValueByString(std::uint32_t, const std::string&, double&) override { return false; }
    std::string getParamName(std::uint32_t) override { return {}; }
    void copySetup(std::uint8_t, int) override {}
    void setSetup(std::uint32_t) override {}
    void updateGUIParam(std::uint32_t, double, bool) override {}
    void updateGUIParamInteger(std::uint32_t, double, bool) override {}
    void updateGUIStatus(std::int64_t) override {}
    void refreshGUIParam(std::uint32_t) override {}
    bool applyParamValue(std::uint32_t, double) override { return false; }
    void sendPresetState() override {}
    std::uint8_t setCEXTClientMode(bool) override { return 0; }
    bool setExtParamNormalizedDefault(std::uint32_t, double, bool) override { return false; }
    void beginEditDefault(std::uint32_t, bool) override {}
    void endEditDefault(std::uint32_t, bool) override {}
};

} // namespace vexo::test
