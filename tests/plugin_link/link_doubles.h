/*
 * Gives tests in-memory partners for the link code, so that what it sends can be compared as plain
 * values without a unit. A test fills the public fields first, hands the doubles to the code under
 * test and reads the recorded lists afterwards; the lists keep arrival order, so the order of
 * calls is part of the comparison. The manager is the way to the raw proxy and to a unit's entry,
 * while the master, queue and notify doubles take the higher-level traffic. The container builder
 * and the normalizing helper supply the parameter side, where tests speak in plain values and the
 * container stores normalized ones.
 */
#pragma once
// Recording doubles of what the unit link's entries talk to: a master, the
// editor's notify manager and the controller's notification queue, and a
// product-like container.

#include "recording_proxy.h"

#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/param_conversions.h>
#include <runtime/iconnection_manager.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

/// A connection manager with one unit: its proxy and its entry.
class OneUnitManager : public JOX::IConnectionManager {
public:
    // The one id that the lookups below answer. A test that wants the entry to find the proxy
    // copies it into the master's connectionId; with the master's default of 65530 both lookups
    // fail.
    std::uint32_t unitId = 2002;
    std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
    std::shared_ptr<JOX::ConnectionEntry> entry = std::make_shared<JOX::ConnectionEntry>();

    bool setup(std::uint32_t, std::uint32_t, const char*, std::uint32_t) override { return true; }
    bool start() override { return true; }
    void release() override {}
    int getConnectionType() const override { return JOX::ConnectionType::Direct; }
    void getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>&, std::uint32_t, std::uint16_t, std::uint16_t,
                           std::uint16_t& count) override
    {
        count = 0;
    }
    void getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>&, std::uint16_t& count, std::uint16_t) override
    {
        count = 0;
    }
    bool getConnectionEntry(std::shared_ptr<JOX::ConnectionEntry>& out, std::uint32_t id) override
    {
        // An unknown id also clears the caller's pointer, so the result of an earlier lookup
        // cannot be taken for this one.
        out = id == unitId ? entry : nullptr;
        return out != nullptr;
    }
    bool getProxy(std::shared_ptr<JOX::IUnitProxy>& out, std::uint32_t id) override
    {
        out = id == unitId ? proxy : nullptr;
        return out != nullptr;
    }
    bool getElement(std::shared_ptr<JOX::IUnitElement>&, std::uint32_t) override { return false; }
    void addUpdateListener(JOX::IUpdateListener*) override {}
    void removeUpdateListener(JOX::IUpdateListener*) override {}
    bool applyConnectionSettings() override { return true; }
};


/// One call a master received, in a comparable form.
struct MasterCall {
    std::string op;
    // Flags, bytes and ids all widen to int, so one vector can hold the arguments of any method.
    // Ids need an explicit cast, because braces do not allow narrowing from unsigned 32 bits.
    std::vector<int> args;
    friend bool operator==(const MasterCall&, const MasterCall&) = default;
};

// Lives in the namespace of MasterCall so that GoogleTest finds it by argument-dependent lookup
// and prints a failed comparison readably, for example paramChange(1,0,1,50,0).
inline std::ostream& operator<<(std::ostream& out, const MasterCall& call)
{
    out << call.op << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i)
        out << (i ? "," : "") << call.args[i];
    return out << ")";
}

/// A master that records its calls. Records become (address, value, high)
/// triples; lists of a write are flattened behind the configuration index.
class RecordingMaster : public JOX::IConnectPluginMaster {
public:
    std::vector<MasterCall> calls;
    // Not the active state: tests of the unit state write set 0 here first, since the entry writes
    // nothing at 5.
    std::int32_t state = 5;
    std::uint32_t connectionId = 65530;
    // Null until a test sets it, as is modeSetup. The getters ignore the virtual id, so every
    // channel is given the same object.
    std::shared_ptr<JOX::IParametersState> parametersState;
    std::shared_ptr<JOX::IUnitModeSetup> modeSetup;
    std::vector<std::map<std::uint8_t, std::string>> channelInfos;

    static void append(std::vector<int>& out, const JOX::ParamChangeBean& r)
    {
        // Exactly three ints per record. The unit state test steps through a write in threes, so a
        // fourth field here would break its parsing.
        out.insert(out.end(), {r.getParamId(), r.getValue(), r.isHighParam() ? 1 : 0});
    }

    bool paramsChange(const std::vector<JOX::ParamChangeBean>& changes, std::uint8_t vid, bool typeFlag) override
    {
        std::vector<int> args{vid, typeFlag};
        for (const auto& r : changes)
            append(args, r);
        calls.push_back({"paramsChange", args});
        return true;
    }
    bool paramChange(const JOX::ParamChangeBean& change, std::uint8_t vid, bool typeFlag) override
    {
        std::vector<int> args{vid, typeFlag};
        append(args, change);
        calls.push_back({"paramChange", args});
        return true;
    }
    bool writeParams(std::uint8_t activeSetup, const std::map<std::uint8_t, std::vector<JOX::ParamChangeBean>>& setups,
                     std::uint8_t vid) override
    {
        std::vector<int> args{activeSetup, vid};
        // A std::map walks its keys in ascending order, so configurations within one write appear
        // lowest first. Only the order of separate writes tells which configuration the entry sent
        // first.
        for (const auto& [configuration, list] : setups) {
            // The shift by one keeps configuration 0 recognisable: 0 becomes -1 and 2 becomes -3.
            // Readers undo it with the same formula and rely on addresses and values not being
            // negative.
            args.push_back(-1 - configuration); // marks where a configuration starts
            for (const auto& r : list)
                append(args, r);
        }
        calls.push_back({"writeParams", args});
        return true;
    }
    bool paramEvent(std::uint8_t address, std::uint16_t code, std::uint8_t vid) override
    {
        calls.push_back({"paramEvent", {address, code, vid}});
        return true;
    }
    void setActiveSetup(std::uint8_t setup, std::uint8_t vid) override { calls.push_back({"setActiveSetup", {setup, vid}}); }

    void initialize(JOX::IConnectionManager*, std::uint32_t) override {}
    void setConnectionId(std::uint32_t id) override { calls.push_back({"setConnectionId", {static_cast<int>(id)}}); }
    std::uint32_t getConnectionId() const override { return connectionId; }
    std::uint8_t getVirtualId() const override { return 250; }
    void connect(std::uint32_t id, std::uint8_t vid) override { calls.push_back({"connect", {static_cast<int>(id), vid}}); }
    void disconnect() override { calls.push_back({"disconnect", {}}); }
    void markAsFailed() override {}
    void setSecondChannel() override {}
    void toggleConnection() override { calls.push_back({"toggleConnection", {}}); }
    void setPairPriority(std::uint32_t, std::uint8_t) override {}
    void getParametersState(std::shared_ptr<JOX::IParametersState>& out, std::uint8_t) override { out = parametersState; }
    void getUnitModeSetup(std::shared_ptr<JOX::IUnitModeSetup>& out, std::uint8_t) override { out = modeSetup; }
    void getCurrentUnitModeSetup(std::shared_ptr<JOX::IUnitModeSetup>& out) override { out = modeSetup; }
    void unitModeSet(std::uint8_t mode, std::uint8_t submode) override { calls.push_back({"unitModeSet", {mode, submode}}); }
    void unitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count) override
    {
        // Both arrays are copied during the call, because only pointers come in. Flags 1,1,1 with
        // modes 1,2,3 become {1,1,1,1,2,3}, twice count entries.
        std::vector<int> args;
        for (std::uint8_t i = 0; i < count; ++i)
            args.push_back(flags[i]);
        for (std::uint8_t i = 0; i < count; ++i)
            args.push_back(modes[i]);
        calls.push_back({"unitModeStatus", args});
    }
    bool setExternalChangeListener(JOX::IParameterExternalChangeListener*) override { return true; }
    std::int32_t getConnectionState() const override { return state; }
    bool setLocalChangeListener(JOX::IParameterLocalChangeListener*) override { return true; }
    void setConfigDelegate(JOX::IParameterConfigDelegate*) override {}
    void setPendingId(std::uint32_t id) override { calls.push_back({"setPendingId", {static_cast<int>(id)}}); }
    void setPendingVirtualId(std::uint8_t vid) override { calls.push_back({"setPendingVirtualId", {vid}}); }
    void performMC(bool connect) override { calls.push_back({"performMC", {connect}}); }
    void setChannelCount(std::uint8_t) override {}
    void sendChannelName(std::uint8_t, const std::string&, const std::string&) override {}
    void sendChannelInfo(const std::map<std::uint8_t, std::string>& names,
                         const std::map<std::uint8_t, std::string>&) override
    {
        channelInfos.push_back(names);
    }
    bool getPrimaryPairState(std::uint8_t, bool&) override { return false; }
};

/// The editor's notify manager: what it was told, copied.
class RecordingNotify : public JOX::INotifyManager {
public:
    struct Entry {
        std::uint32_t id;
        int number; ///< the type number, or the flag of a flag notification
        std::string text;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> entries;

    bool notify(std::uint32_t id, JOX::INotification* notification) override
    {
        // The casts pick the layout: a text keeps its type, a channel name becomes name@channel,
        // and whatever is neither is read as a flag, 1 or 0. The pointer must not be null, since
        // the flag branch reads through it.
        if (auto* text = dynamic_cast<JOX::TextNotif*>(notification))
            entries.push_back({id, text->getType(), text->getText()});
        else if (auto* name = dynamic_cast<JOX::ChannelNameNotif*>(notification))
            entries.push_back({id, name->getType(), name->getName() + "@" + std::to_string(name->getChannel())});
        else
            entries.push_back({id, notification->getValue() ? 1 : 0, ""});
        return true;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RecordingNotify::Entry& e)
{
    return out << "{" << e.id << "," << e.number << ",\"" << e.text << "\"}";
}

/// The controller's queue: keeps what was pushed.
class RecordingQueue : public JOX::INotificationQueue {
public:
    // Shared ownership keeps the notifications alive after the entry is done, so tests can still
    // cast them to their concrete types.
    std::vector<std::shared_ptr<JOX::INotification>> pushed;
    void pushNotification(std::shared_ptr<JOX::INotification> n) override { pushed.push_back(std::move(n)); }
};

/// A product-like container: connection, configuration and command
/// parameters, unit modes 121/122, mode 129, bits 130, and `unitParams` unit
/// parameters per channel (local ids 0.., unit range 0..100, plain 0..100).
inline std::unique_ptr<JOX::ConfigParamContainer> productContainer(std::uint32_t channels, std::uint32_t unitParams,
                                                                   std::uint32_t banks = 4)
{
    // Channels are set before the parameters, and sorting and the channel count follow the last
    // one; the sync test that builds its own container keeps the same order. Tests reach the
    // second channel's parameters at 2000 plus the local id, for example 2001.
    auto c = std::make_unique<JOX::ConfigParamContainer>(JOX::ConnectionParamOptions{true, true}, 3,
                                                         std::map<int, JOX::GuiLayoutDefaults>{}, 0, banks);
    c->setParameterChannels(channels);
    // Local ids count up from 0, so unitParams must stay clear of the hidden connection ids around
    // 100 and of the fixed ids added next. The largest value the tests use is 40, giving 0 to 39.
    for (std::uint32_t i = 0; i < unitParams; ++i)
        (void)c->setParameterConfig(i, JOX::DefaultParameterConfig(0, "P" + std::to_string(i), "", true,
                                                                   static_cast<std::int32_t>(i), 0, 100, 0, 1, 0, 0,
                                                                   100, 0, 1, true));
    // On the range 0..10 a plain mode of 4 is 0.4 normalized. Parameter 130 goes to 1023 instead,
    // the largest ten-bit number, which the entry sends as ten records.
    for (const std::uint32_t id : {121u, 122u, 129u})
        (void)c->setParameterConfig(id, JOX::DefaultParameterConfig(0, "M" + std::to_string(id), "", false,
                                                                    static_cast<std::int32_t>(id), 0, 10, 0, 1, 0, 0,
                                                                    10, 0, 1, true));
    (void)c->setParameterConfig(130, JOX::DefaultParameterConfig(0, "Bits", "", false, 130, 0, 1023, 0, 1, 0, 0, 1023,
                                                                 0, 1, true));
    c->sortParameters(false);
    c->setChannelCount(channels);
    return c;
}

/// The normalized value of a plain value of a parameter the container holds.
inline double normalizedOf(const JOX::IParamContainer& c, std::uint32_t id, double plain)
{
    JOX::DefaultParameterConfig d;
    // An id the container lacks gives 0, which is also the valid value for the lower end of a
    // range, so callers must pass an id that exists. Parameter 129 with plain 3 gives 0.3.
    if (!c.getParameterConfig(id, d))
        return 0;
    return JOX::plainToNormalized(d, plain, false);
}

} // namespace vexo::test
