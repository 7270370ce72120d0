/*
 * Stands in for the controller in editor tests and lets a test see both what was called and what
 * was stored. Each recording override turns its name and arguments into one line in the shared
 * call list. Value writes go through one setter into the container when there is one, otherwise
 * into the plain map, and the getters take the same branch, so a test can seed a value, drive the
 * editor and read the result back.
 */
#pragma once
// A controller core for editor tests: parameters live in a real
// configuration container (or, without one, in a map of plain values), and
// the operations the editor calls are recorded as one text per call.

#include "../plugin_controller/inert_controller_ops.h"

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

class FakeController : public InertControllerOps<JOX::IPluginController> {
public:
    /// `withContainer`: the GUI parameters with the given standard sizes as
    /// defaults (stereo w, h, mono w, h, scale).
    explicit FakeController(bool withContainer, JOX::GuiLayoutDefaults standard = {1306, 740, 700, 740, 1.0})
    {
        if (withContainer) {
            // The sizes passed in reach the standard layout only. The classic layout keeps these
            // fixed sizes, and the scale test relies on them: 900 at scale 1.5 gives 1350.
            std::map<int, JOX::GuiLayoutDefaults> layouts{{JOX::ConfigParamContainer::StandardLayout, standard},
                                                          {JOX::ConfigParamContainer::ClassicLayout,
                                                           {900, 650, 500, 650, 0}}};
            container = std::make_unique<JOX::ConfigParamContainer>(JOX::ConnectionParamOptions{}, 3, layouts, 0, 1);
        }
    }

    std::vector<std::string> calls;
    std::map<std::uint32_t, double> plain; // without a container
    std::unique_ptr<JOX::IParamContainer> container;
    // An id without an entry here has no range to convert with, so its normalized value reads as 0
    // and an entry edit of it is recorded but not stored.
    std::map<std::uint32_t, JOX::DefaultParameterConfig> configs; // without a container
    JOX::INotifyManager* notifyManager = nullptr;
    JOX::IGUIUpdater* guiUpdater = nullptr;

    template <class... A>
    void rec(const char* name, const A&... args)
    {
        // Default stream formatting applies: a bool prints as 1 or 0 and the double 1.0 prints as
        // 1. An entry edit of 139 to 1.0 with flags false, true, false therefore becomes "entry
        // 139 1 0 1 0".
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        calls.push_back(s.str());
    }
    // Compares the whole text, arguments included, and says nothing about order or how often the
    // call was made.
    bool called(const std::string& text) const
    {
        for (const auto& c : calls)
            if (c == text)
                return true;
        return false;
    }

    void setPlain(std::uint32_t id, double value)
    {
        // The container's answer is dropped, so a value it refuses goes unnoticed here; read the
        // value back where that matters.
        if (container)
            (void)container->setPlainValue(id, value);
        else
            plain[id] = value;
    }

    double getParamPlain(std::uint32_t id) override
    {
        if (container) {
            // The config is fetched only to learn whether the id is known; an unknown id reads as
            // 0, as it does in the map.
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
        // Recorded before the config lookup, so the call shows up even for an id that has no
        // config and stores nothing.
        rec("entry", t, v, c, p, a);
        JOX::DefaultParameterConfig d;
        if (getParameterConfig(t, d))
            setPlain(t, JOX::normalizedToPlain(d, v, false, false));
        return true;
    }
    // Records the edit without storing the value, unlike the entry call above, so reading the
    // parameter afterwards still gives the old value.
    bool performParamEdit(std::uint32_t t, double v) override { rec("normalized", t, v); return true; }
    bool beginParamEdit(std::uint32_t id) override { rec("beginEdit", id); return true; }
    bool endParamEdit(std::uint32_t id) override { rec("endEdit", id); return true; }
    void setGUIParamHumanValue(std::uint32_t t, double v) override
    {
        rec("human", t, v);
        // The value is already in plain units and is stored without conversion.
        setPlain(t, v);
    }
    void guiAttached() override { rec("guiAttached"); }
    void guiInitCurrentParams() override { rec("guiInitCurrentParams"); }
    void registerGUIUpdater(JOX::IGUIUpdater* u) override { guiUpdater = u; rec("registerGUIUpdater"); }
    void unregisterGUIUpdater() override { guiUpdater = nullptr; rec("unregisterGUIUpdater"); }
    void registerNotifyManager(JOX::INotifyManager* m) override { notifyManager = m; rec("registerNotifyManager"); }
    void unregisterNotifyManager() override { notifyManager = nullptr; rec("unregisterNotifyManager"); }
    void logInfo(std::string m, int, std::string) override { rec("logInfo", m); }
    // Trace lines leave no record, so a test can compare the complete call list before and after a
    // step.
    void logTrace(std::string, int, std::string) override {}

    // The rest, not reached by the editor.
    void setChannelLink(std::uint32_t, int) override {}
    void beginGroupEditEntry() override {}
    void endGroupEditEntry() override {}
    void sendChannelEvent(std::uint8_t) override {}
    void setParamValueLater(std::uint32_t, double, double, double) override {}
    void requestCEXTClientMode(bool) override {}
    void updateGUIParamState(std::uint32_t, int) override {}
    void refreshNotifyManager() override {}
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
