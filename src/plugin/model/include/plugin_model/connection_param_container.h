#pragma once

#include <plugin_model/param_container.h>

namespace JOX {

/// The container of connected plug-ins: its constructor registers the
/// plug-in-wide parameters that describe the pairing of the instance with its
/// unit (plug-in and connection ids, slots, states, start-up and tip flags).
/// Threading as `IParamContainer`.
class ConnectionParamContainer : public ParamContainer {
public:
    /// `virtualChannel` adds the virtual channel id (119), `meters` the meter
    /// switches (125, 126) and the client mode (127): the 16-channel product
    /// passes (true, false, true), the other (false, false, false).
    /// `reserved` has no effect.
    ConnectionParamContainer(bool virtualChannel, bool reserved, bool meters);
    /// As above with `bankCount` config banks (see `ParamContainer`).
    ConnectionParamContainer(bool virtualChannel, bool reserved, bool meters, std::uint32_t bankCount);
    ConnectionParamContainer(const ConnectionParamContainer&) = default;
    ~ConnectionParamContainer() override;

    /// Stored but not read by the plug-in core.
    std::uint8_t connectionFlag() const { return connectionFlag_; }

private:
    void registerConnectionParameters(bool virtualChannel, bool meters);

    std::uint8_t connectionFlag_ = 0;
};

} // namespace JOX
