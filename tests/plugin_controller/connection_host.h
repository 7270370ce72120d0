#pragma once
// A format adapter for the connection tests: the recording host with the
// controller's connection operations running for real, masters whose link
// state a test scripts, and the configuration branch of the status
// parameters that the controller's configuration handling performs.

#include "test_product.h"

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparameters_state.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

class ConnectHost : public RecordingHost {
public:
    using RecordingHost::RecordingHost;
    using Ctl::_connectionManager;
    using Ctl::_multichannel;
    using Ctl::_notifyManager;

    // The status parameters reach the connection handling as the
    // configuration branch of a change passes them on (channel 0: 103,
    // channel 1: 110); every value is then stored normally.
    bool processConfigParam(std::uint32_t id, double value, std::vector<std::uint32_t>&,
                            std::map<std::uint32_t, double>&) override
    {
        bool connected = false;
        if (id == JOX::ParamIds::ConnectionStatus)
            (void)processConnectionStatus(id, value, 0, connected);
        else if (id == JOX::ParamIds::ConnectionStatusStereo)
            (void)processConnectionStatus(id, value, 1, connected);
        if (connected)
            rec("connected", id);
        return true;
    }
    // The editor's plain value: converted and applied like an edit.
    void setGUIParamHumanValue(std::uint32_t tag, double plain) override
    {
        rec("human", tag, plain);
        JOX::DefaultParameterConfig description;
        if (getParamContainer() == nullptr || !getParamContainer()->getParameterConfig(tag, description))
            return;
        setParamNormalizedEntry(tag, JOX::plainToNormalized(description, plain, true), true, true, false);
    }
    bool beginParamEdit(std::uint32_t id) override
    {
        rec("begin", id);
        return Ctl::beginParamEdit(id);
    }
    bool endParamEdit(std::uint32_t id) override
    {
        rec("end", id);
        return Ctl::endParamEdit(id);
    }
    /// Set: a bulk write runs for real after it is recorded (a restored
    /// state on its way to the unit).
    bool bulkWrites = false;
    void setParams(std::vector<std::uint32_t> ids, bool flag) override
    {
        RecordingHost::setParams(ids, flag);
        if (bulkWrites)
            Ctl::setParams(std::move(ids), flag);
    }

    // The connection operations: recorded by the double, run for real.
    void setChannelLink(std::uint32_t c, int s) override
    {
        rec("channelLink", c, s);
        Ctl::setChannelLink(c, s);
    }
    std::uint8_t setCEXTClientMode(bool on) override
    {
        rec("cext", on);
        return Ctl::setCEXTClientMode(on);
    }
    void sendUnitEvent(std::uint32_t tag, std::uint16_t event) override { Ctl::sendUnitEvent(tag, event); }
    void syncFromUnitChannel(std::uint32_t m, int vid) override
    {
        rec("unitSync", m, vid);
        Ctl::syncFromUnitChannel(m, vid);
    }
    void unitModeChanged(std::uint32_t e, std::uint8_t v, std::uint8_t m, std::uint8_t s) override
    {
        Ctl::unitModeChanged(e, v, m, s);
    }
    std::map<std::string, std::vector<JOX::PluginConnectionInfo>> getAvailableConnections(std::uint16_t t,
                                                                                        bool p) override
    {
        return Ctl::getAvailableConnections(t, p);
    }
    void selectConnection(std::uint32_t e, std::uint8_t c, std::uint8_t s) override { Ctl::selectConnection(e, c, s); }
    void unpair(std::uint32_t c) override { Ctl::unpair(c); }

    /// Connection status `status` (0 active ... 5 none) of the first (103)
    /// or second (110) channel as the unit link reports it.
    void reportStatus(std::uint32_t param, int status)
    {
        localParameterChanged(0, 250, param, static_cast<std::uint16_t>(status));
    }
    double statusValue(int status) const { return status / 5.0; }
};

/// A master whose link state, unit id, reported parameter state and DAW
/// awareness the test sets; it records the unit-state writes it is asked for.
class ScriptedMaster : public RecordingMaster {
public:
    ScriptedMaster(MasterLog& log, int index)
        : RecordingMaster(log, index)
        , log_(log)
        , index_(index)
    {
    }
    std::atomic<std::int32_t> state{5};
    std::atomic<std::uint32_t> unitId{65530};
    std::shared_ptr<JOX::IParametersState> parameters;
    std::optional<bool> dawAware;

    std::int32_t getConnectionState() const override { return state; }
    /// Set: changes are refused (and still recorded) while the link is not
    /// active, as the unit link does.
    bool refusesWhileDown = false;
    bool paramsChange(const std::vector<JOX::ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag) override
    {
        const bool taken = RecordingMaster::paramsChange(changes, vid, typeFlag);
        return taken && (!refusesWhileDown || state == 0);
    }
    std::uint32_t getConnectionId() const override { return unitId; }
    void getParametersState(std::shared_ptr<JOX::IParametersState>& out, std::uint8_t vid) override
    {
        log_.add("master " + std::to_string(index_) + ": state query " + std::to_string(vid));
        out = parameters;
    }
    bool getPrimaryPairState(std::uint8_t, bool& out) override
    {
        if (!dawAware)
            return false;
        out = *dawAware;
        return true;
    }
    // Pairing is the unit link's: recorded only.
    void connect(std::uint32_t id, std::uint8_t vid) override
    {
        log_.add("master " + std::to_string(index_) + ": connect " + std::to_string(id) + " " + std::to_string(vid));
    }
    void setConnectionId(std::uint32_t id) override
    {
        log_.add("master " + std::to_string(index_) + ": set id " + std::to_string(id));
    }
    bool writeParams(std::uint8_t active, const std::map<std::uint8_t, std::vector<JOX::ParamChangeBean>>& setups,
                     std::uint8_t vid) override
    {
        log_.add("master " + std::to_string(index_) + ": write state " + std::to_string(active) + " setups " +
                 std::to_string(setups.size()) + " vid " + std::to_string(vid));
        return true;
    }

private:
    MasterLog& log_;
    int index_;
};

class ScriptedMasterFactory : public JOX::IFactory<JOX::IConnectPluginMaster> {
public:
    explicit ScriptedMasterFactory(MasterLog& log) : log_(log) {}
    std::unique_ptr<JOX::IConnectPluginMaster> create() override
    {
        auto master = std::make_unique<ScriptedMaster>(log_, log_.made++);
        made.push_back(master.get());
        return master;
    }
    std::vector<ScriptedMaster*> made;

private:
    MasterLog& log_;
};

} // namespace vexo::test
