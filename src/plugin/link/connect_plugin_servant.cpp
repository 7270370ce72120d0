/*
 * Binds a plug-in instance to a unit, driven by parameter changes. The entry writes each change to
 * the container, converts the value to its plain form and lets the parameter id decide which
 * servant call follows. A servant keeps its ids in atomics and holds the unit's proxy, which it
 * looks up through the connection manager when a connection opens. Opening needs three things that
 * arrive as separate parameters: the plug-in id, the connection id and a connection state of 0.
 * The plug-in id has to be there first, as an opening without it is refused.
 */
#include <plugin_link/connect_plugin_servant.h>

#include "link_values_p.h"

#include <plugin_model/iparam_container.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/vexo_context.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

namespace JOX {

ConnectPluginServant::~ConnectPluginServant()
{
    JOX_TRACE_SCOPE("~ConnectPluginServant", LogLevel::Info);
    connectionId_.store(LinkIds::None);
    setProxy(nullptr);
}

void ConnectPluginServant::initialize(IConnectionManager* manager)
{
    JOX_TRACE_SCOPE("ConnectPluginServant::initialize", LogLevel::Info);
    manager_ = manager;
}

// Works before and after opening: with a proxy present the unit learns the new id at once,
// otherwise the id is only stored and openConnection hands it over later.
void ConnectPluginServant::setId(std::uint32_t id)
{
    JOX_LOG(LogLevel::Info, "ConnectPluginServant::setId: " << id);
    id_.store(id);
    if (const auto proxy = getProxy())
        proxy->setClientId(id);
}

void ConnectPluginServant::setSlotId(std::uint8_t slot)
{
    slotId_.store(slot);
}

bool ConnectPluginServant::openConnection(std::uint32_t connectionId)
{
    JOX_TRACE_SCOPE("ConnectPluginServant::openConnection", LogLevel::Info);
    // Checked before anything is stored, so a refused call leaves the previous connection id and
    // proxy as they were.
    if (id_.load() == LinkIds::None) {
        JOX_LOG(LogLevel::Error, "connectionOpen called, but _id isn't set!");
        JOX_LOG(LogLevel::Error, "Problem with openning the connection!");
        return false;
    }
    connectionId_.store(connectionId);
    std::shared_ptr<IUnitProxy> proxy;
    // A missing manager and a failed lookup end the same way, with an empty pointer. Storing that
    // below also drops the proxy of an earlier connection, so setId can no longer reach the old
    // unit.
    if (manager_ == nullptr || !manager_->getProxy(proxy, connectionId))
        proxy.reset();
    setProxy(proxy);
    if (!proxy) {
        JOX_LOG(LogLevel::Error, "Problem with openning the connection!");
        return false;
    }
    proxy->setClientId(id_.load());
    const auto entry = proxy->getConnectionEntry();
    if (!entry) {
        // The unit went away between the lookup and now: stay unconnected.
        JOX_LOG(LogLevel::Error, "Problem with openning the connection!");
        setProxy(nullptr);
        return false;
    }
    // The hardware values are stored ahead of connected_, so on a first opening whoever reads the
    // flag as true finds them filled in.
    hwVersion_.store(entry->getHWVersion());
    hwType_.store(entry->getHWType());
    connected_.store(true);
    return true;
}

bool ConnectPluginServant::closeConnection()
{
    JOX_TRACE_SCOPE("ConnectPluginServant::closeConnection", LogLevel::Info);
    setProxy(nullptr);
    return true;
}

// Never returns null: a standard exception is logged and passed on to the caller.
std::unique_ptr<IConnectPluginServant> ConnectPluginServantFactory::create()
{
    try {
        auto servant = std::make_unique<ConnectPluginServant>();
        servant->initialize(VexoContext::getConnectionManager());
        return servant;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        throw;
    }
}

void ConnectPluginServantEntry::setPluginType(std::int32_t type, bool multichannel)
{
    JOX_LOG(LogLevel::Info, "Setting plugin type: " << type << ", multichannel: " << (multichannel ? 1 : 0));
    pluginType_ = type;
    multichannel_ = multichannel;
}

void ConnectPluginServantEntry::processParam(std::uint32_t id, float value, IConnectPluginServant* servant,
                                             IParamContainer* container)
{
    if (container == nullptr)
        return;
    container->setParameterValue(id, static_cast<double>(value));
    // The channel keeps a plain pointer that is replaced on every call, while its connection id,
    // state and open flag carry over from one parameter to the next.
    channel1_.servant = servant;
    processIdParam(id, value, channel1_, container, 101, 103, 100, 102);
}

void ConnectPluginServantEntry::processParamStereo(std::uint32_t id, float value, IConnectPluginServant* first,
                                                   IConnectPluginServant* second, IParamContainer* container)
{
    if (container == nullptr)
        return;
    container->setParameterValue(id, static_cast<double>(value));
    channel1_.servant = first;
    channel2_.servant = second;
    // The two id sets do not overlap, so a connection parameter drives one channel only: 101 sets
    // the connection id of the first, 108 that of the second.
    processIdParam(id, value, channel1_, container, 101, 103, 100, 102);
    processIdParam(id, value, channel2_, container, 108, 110, 107, 109);
}

void ConnectPluginServantEntry::processIdParam(std::uint32_t id, float value, ServantChannel& channel,
                                               IParamContainer* container, std::uint32_t connectionIdParam,
                                               std::uint32_t stateParam, std::uint32_t pluginIdParam,
                                               std::uint32_t slotParam)
{
    DefaultParameterConfig description;
    // An id for which the container has no configuration ends here, since its value could not be
    // converted.
    if (container == nullptr || !container->getParameterConfig(id, description))
        return;
    const double plain = link::plainOf(description, static_cast<double>(value));
    IConnectPluginServant* servant = channel.servant;
    if (id == connectionIdParam) {
        channel.connectionId = link::toUnsigned<std::uint32_t>(plain);
        JOX_LOG(LogLevel::Info, "Received new connectionID: " << channel.connectionId);
        // State 0 means established. Both orders of arrival work: if the state came first, the
        // connection opens here; if the id came first, it is only kept and the state branch opens
        // with it.
        if (channel.connectionState == 0) {
            JOX_LOG(LogLevel::Info, "Connection ID was received after connection state change");
            if (servant != nullptr && servant->openConnection(channel.connectionId))
                channel.open = true;
        }
    } else if (id == stateParam) {
        channel.connectionState = link::toUnsigned<std::uint16_t>(plain);
        if (channel.connectionState != 0) {
            JOX_LOG(LogLevel::Info, "Connection broken, closing servant.");
            if (servant != nullptr)
                servant->closeConnection();
            channel.open = false;
        } else {
            JOX_LOG(LogLevel::Info, "Connection established, configuring servant.");
            if (servant != nullptr && servant->openConnection(channel.connectionId))
                channel.open = true;
        }
    } else if (id == pluginIdParam) {
        const auto pluginId = link::toUnsigned<std::uint32_t>(plain);
        JOX_LOG(LogLevel::Info, "Received new pluginID: " << pluginId);
        if (servant != nullptr)
            servant->setId(pluginId);
    } else if (id == slotParam) {
        // Only the low byte is kept, so 258 would become slot 2.
        const auto slot = static_cast<std::uint8_t>(link::toUnsigned<std::uint32_t>(plain) & 0xFF);
        JOX_LOG(LogLevel::Info, "Received new SlotID: " << int{slot});
        if (servant != nullptr)
            servant->setSlotId(slot);
    } else if (id == 132) {
        // Compares the value as received, not the plain one. Just the three exact steps count:
        // 0.0, 0.5 and 1.0 select configurations 0, 1 and 2, and a value such as 0.25 is ignored.
        const double v = static_cast<double>(value);
        if (v == 0.0 || v == 0.5 || v == 1.0)
            (void)container->selectConfiguration(static_cast<std::uint8_t>(v * 2), false);
    }
}

bool ConnectPluginServantEntry::isConnected() const
{
    // Type 1 without multichannel counts as connected when either channel is open; in all other
    // cases the second channel is not consulted.
    if (pluginType_ == 1 && !multichannel_)
        return channel1_.open || channel2_.open;
    return channel1_.open;
}

} // namespace JOX
