#pragma once

#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/connect_plugin_executor.h>
#include <plugin_model/ifactory.h>

#include <cstdint>

namespace JOX {

class IParamContainer;

class IConnectPluginServant : public ConnectPluginExecutor {
public:
    virtual void initialize(IConnectionManager* manager) = 0;
    virtual void setId(std::uint32_t id) = 0;
    virtual void setSlotId(std::uint8_t slot) = 0;
    virtual bool openConnection(std::uint32_t connectionId) = 0;
    virtual bool closeConnection() = 0;
};

/// The processor's link to the unit: an executor that learns its ids from
/// the controller's hidden parameters and opens the unit proxy when told the
/// link is up. No discovery, no pairing.
class ConnectPluginServant : public IConnectPluginServant {
public:
    ConnectPluginServant() = default;
    ~ConnectPluginServant() override;

    void initialize(IConnectionManager* manager) override;
    void setId(std::uint32_t id) override;
    void setSlotId(std::uint8_t slot) override;
    /// False without an element id or a proxy for the unit. A proxy without a
    /// connection entry leaves the servant unconnected (false).
    bool openConnection(std::uint32_t connectionId) override;
    /// Releases the proxy; ids and the connected flag stay. Always true.
    bool closeConnection() override;
};

class ConnectPluginServantFactory : public IFactory<IConnectPluginServant> {
public:
    /// A servant initialised with the runtime's connection manager.
    std::unique_ptr<IConnectPluginServant> create() override;
};

/// The processor's receiver of the hidden connection parameters: opens and
/// closes its servants' proxies as the controller reports the link. Called
/// on the processor's message thread.
class ConnectPluginServantEntry : public ConnectPluginEntry {
public:
    /// Channels start in state 5 (none): a connection id alone opens nothing,
    /// the proxy opens on the first reported state 0.
    struct ServantChannel {
        std::uint32_t connectionId = LinkIds::None;
        std::uint16_t connectionState = 5;
        bool open = false;
        IConnectPluginServant* servant = nullptr;
    };

    void setPluginType(std::int32_t type, bool multichannel);
    void processParam(std::uint32_t id, float value, IConnectPluginServant* servant, IParamContainer* container);
    void processParamStereo(std::uint32_t id, float value, IConnectPluginServant* first, IConnectPluginServant* second,
                            IParamContainer* container);
    void processIdParam(std::uint32_t id, float value, ServantChannel& channel, IParamContainer* container,
                        std::uint32_t connectionIdParam, std::uint32_t stateParam, std::uint32_t pluginIdParam,
                        std::uint32_t slotParam);
    bool isConnected() const;

    const ServantChannel& channel(int index) const { return index == 0 ? channel1_ : channel2_; }

private:
    std::int32_t pluginType_ = 0;
    bool multichannel_ = false;
    ServantChannel channel1_;
    ServantChannel channel2_;
};

} // namespace JOX
