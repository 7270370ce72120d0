#pragma once
// A plug-in build for the tests: registers the beans a product layer
// registers before the controller's initialisation (container factory,
// constant container, generic settings, master factory, preset holder
// factory; optionally a linker factory), and masters that record the unit
// events they are asked to send.

#include "recording_updater.h"

#include <plugin_controller/default_plugin_controller.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/preset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/plugin_generic_param_config.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vexo::test {

/// Every unit event a test master was asked to send, in order, as
/// "master <n>: <address> <event> <vid>".
struct MasterLog {
    std::mutex lock;
    std::vector<std::string> events;
    std::atomic<int> live{0};
    std::atomic<int> made{0};
    void add(std::string e)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(e));
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(events, {});
    }
};

class RecordingMaster : public JOX::ConnectPluginMaster {
public:
    RecordingMaster(MasterLog& log, int index)
        : JOX::ConnectPluginMaster(24)
        , log_(log)
        , index_(index)
    {
        ++log_.live;
    }
    ~RecordingMaster() override { --log_.live; }
    bool paramEvent(std::uint8_t address, std::uint16_t code, std::uint8_t vid) override
    {
        log_.add("master " + std::to_string(index_) + ": " + std::to_string(address) + " " + std::to_string(code) +
                 " " + std::to_string(vid));
        return true;
    }
    /// "master <n>: change <vid> <address>=<unit value>,...".
    bool paramsChange(const std::vector<JOX::ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag) override
    {
        std::string text = "master " + std::to_string(index_) + ": change " + std::to_string(vid);
        for (std::size_t i = 0; i < changes.size(); ++i)
            text += (i == 0 ? " " : ",") + std::to_string(changes[i].getParamId()) + "=" +
                    std::to_string(changes[i].getValue());
        log_.add(std::move(text));
        (void)typeFlag;
        return true;
    }
    void sendChannelName(std::uint8_t channel, const std::string& name, const std::string& shortName) override
    {
        log_.add("master " + std::to_string(index_) + ": name " + std::to_string(channel) + " '" + name + "' '" +
                 shortName + "'");
    }
    void setPairPriority(std::uint32_t priority, std::uint8_t mode) override
    {
        log_.add("master " + std::to_string(index_) + ": priority " + std::to_string(priority) + " " +
                 std::to_string(mode));
        JOX::ConnectPluginMaster::setPairPriority(priority, mode);
    }

private:
    MasterLog& log_;
    int index_;
};

class RecordingMasterFactory : public JOX::IFactory<JOX::IConnectPluginMaster> {
public:
    explicit RecordingMasterFactory(MasterLog& log) : log_(log) {}
    std::unique_ptr<JOX::IConnectPluginMaster> create() override
    {
        return std::make_unique<RecordingMaster>(log_, log_.made++);
    }

private:
    MasterLog& log_;
};

template <class T>
class NullFactory : public JOX::IFactory<T> {
public:
    std::unique_ptr<T> create() override { return nullptr; }
};

/// A linker factory for a product with an embedded linker; `selected`
/// channels report themselves selected.
class TestLinkerFactory : public JOX::IFactory<JOX::IParamLinker> {
public:
    std::unique_ptr<JOX::IParamLinker> create() override;
};

struct ProductOptions {
    std::uint32_t channels = 2;
    bool multichannelUnit = false; // the container registers the virtual channel (119)
    enum class Holder { Registered, NullFactory, Missing } holder = Holder::Registered;
    enum class Linker { Missing, NullFactory, Embedded } linker = Linker::Missing;
    bool nullMasters = false;
    /// Masters of the unit link (hardware type 24) instead of recording ones.
    bool realMasters = false;
    /// Also registers a meter (10, local, first meter range 10..10) and a
    /// solitary parameter (11).
    bool meterAndSolitary = false;
    /// Registers further descriptions on the prototype before it is sorted.
    std::function<void(JOX::ConfigParamContainer&)> describe;
};

/// Registers the beans on construction and clears the registry on
/// destruction (instances must be gone by then).
class TestProduct {
public:
    explicit TestProduct(ProductOptions options = {});
    ~TestProduct() { JOX::AppContext::get().clear(); }

    MasterLog masters;
};

/// A format adapter: records the host operations and `setDirty`; the
/// controller operations that later work fills in record their calls.
class RecordingHost : public RecordingOps<JOX::DefaultPluginController> {
public:
    using RecordingOps<JOX::DefaultPluginController>::RecordingOps;
    using JOX::DefaultPluginController::_virtualChannel;
    using Ctl = JOX::DefaultPluginController;

    /// As a format adapter does: once the core is up, its unit link is
    /// ready and parameter changes go on to the masters.
    bool initializePlugin(int pluginType) override
    {
        const bool up = Ctl::initializePlugin(pluginType);
        if (up)
            getMasterEntry().setReady(true);
        return up;
    }
    bool hostCheck() override { return false; }
    bool beginEditHost(std::uint32_t id) override { rec("hostBegin", id); return true; }
    bool endEditHost(std::uint32_t id) override { rec("hostEnd", id); return true; }
    bool performEditHost(std::uint32_t id, double v) override { rec("hostPerform", id, v); return true; }
    void setParamNormalizedHost(std::uint32_t id, double v, bool f) override { rec("hostSet", id, v, f); }
    bool applyParamNormalizedHost(std::uint32_t id, double v) override { rec("hostApply", id, v); return true; }
    void setDirty(bool dirty) override { rec("dirty", dirty); }
    void setParams(std::vector<std::uint32_t> ids, bool flag) override { rec("setParams", ids.size(), flag); }
    void updateGUIValue(std::uint32_t id, double v) override { rec("guiValue", id, v); }
    bool setExtParamNormalizedDefault(std::uint32_t t, double v, bool l) override
    {
        rec("extDefault", t, v, l);
        return Ctl::setExtParamNormalizedDefault(t, v, l);
    }

    // The controller's own operations: recorded, then run.
    bool setParamNormalizedEntry(std::uint32_t t, double v, bool c, bool p, bool a) override
    {
        rec("entry", t, v, c, p, a);
        return Ctl::setParamNormalizedEntry(t, v, c, p, a);
    }
    bool performParamEdit(std::uint32_t t, double v) override
    {
        rec("normalized", t, v);
        return Ctl::performParamEdit(t, v);
    }
    void setSetup(std::uint32_t s) override
    {
        rec("setup", s);
        Ctl::setSetup(s);
    }
    void applyUnitEditEvent(std::uint32_t t, bool start) override
    {
        rec("unitEdit", t, start);
        Ctl::applyUnitEditEvent(t, start);
    }
    void setSetupExternal(std::uint32_t s) override
    {
        rec("setupExternal", s);
        Ctl::setSetupExternal(s);
    }
    bool beginParamEdit(std::uint32_t id) override { return Ctl::beginParamEdit(id); }
    bool endParamEdit(std::uint32_t id) override { return Ctl::endParamEdit(id); }
    bool canEdit(std::uint32_t id, double p, double v, double& a, bool n) override { return Ctl::canEdit(id, p, v, a, n); }
    bool getLinkedRange(std::uint32_t id, double& l, double& h, bool f) override { return Ctl::getLinkedRange(id, l, h, f); }
    void invertParam(std::uint32_t id) override { Ctl::invertParam(id); }
    void resetParamToDefault(std::uint32_t id) override { Ctl::resetParamToDefault(id); }

    // Unit reports the controller does not handle yet.
    void unitModeChanged(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void copyChannelsRequested(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void queueLocalNotification(std::shared_ptr<JOX::INotification>) override {}
};

} // namespace vexo::test
