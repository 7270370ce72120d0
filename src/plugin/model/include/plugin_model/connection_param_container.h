#pragma once

#include <plugin_model/param_container.h>

namespace JOX {

/// Which optional pairing parameters a connection container registers: the
/// 16-channel product asks for both, the other product for neither.
struct ConnectionParamOptions {
    /// The virtual channel id (119).
    bool virtualChannel = false;
    /// The meter switches (125, 126) and the client mode (127).
    bool meters = false;
};

/// The container of connected plug-ins: its constructor registers the
/// plug-in-wide parameters that describe the pairing of the instance with its
/// unit (plug-in and connection ids, slots, states, start-up and tip flags).
/// Threading as `IParamContainer`.
class ConnectionParamContainer : public ParamContainer {
public:
    /// Uses `bankCount` config banks (see `ParamContainer`).
    ConnectionParamContainer(ConnectionParamOptions options, std::uint32_t bankCount);
    ConnectionParamContainer(const ConnectionParamContainer&) = default;
    ~ConnectionParamContainer() override;

    /// Stored but not read by the plug-in core.
    std::uint8_t connectionFlag() const { return connectionFlag_; }

private:
    void registerConnectionParameters(ConnectionParamOptions options);

    std::uint8_t connectionFlag_ = 0;
};

} // namespace JOX
