#pragma once

#include <core/connection/connection_entry.h>
#include <runtime/iunit_element.h>
#include <runtime/iunit_proxy.h>
#include <runtime/iupdate_listener.h>

#include <cstdint>
#include <memory>

namespace JOX {

/// How the runtime reaches its units (`getConnectionType`).
namespace ConnectionType {
inline constexpr int None = 0;    ///< no units reachable
inline constexpr int Direct = 1;  ///< units simulated in this process
inline constexpr int Service = 2; ///< units hosted by the local service
} // namespace ConnectionType

/// Filter values of `getConnectedUnits` that match anything.
namespace UnitFilter {
inline constexpr std::uint32_t AnyVendor = 0xFFFE;      ///< also 0xFFFF
inline constexpr std::uint16_t AnyHwType = 255;         ///< also 0xFFFE, 0xFFFF
inline constexpr std::uint16_t AnyHwVersion = 0xFFFF;   ///< also 0xFFFE
} // namespace UnitFilter

/// The unit connection manager of the runtime: finds units and carries their
/// traffic. Obtained from `VexoContext::getConnectionManager`; never owned by
/// its users.
///
/// One name per operation; others that callers use:
/// - `setup`             also: initialize
/// - `release`           also: shutdown
/// - `getConnectedUnits` also: queryEntries, queryUnits
/// - `getProxy`          also: getUnitProxy
/// - `getConnectionEntry` also: the proxy's getDescription
///
/// Lifecycle: `setup` and `release` are counted (the manager program and
/// every hosted plug-in set it up); the first `setup` + `start` connects, the
/// last `release` disconnects. Lookups before `start` find nothing.
///
/// Threads: every operation may be called from any thread except the
/// runtime's own (where only the non-blocking ones may be used). Listener
/// callbacks arrive on the runtime's own thread, one at a time; a listener
/// that was removed receives nothing after the removal returned.
class IConnectionManager {
public:
    virtual ~IConnectionManager() = default;

    /// Counts one user in. `clientName` ("sa", "host", "upgrade" or null for
    /// a plug-in) names the first user; the other arguments are reserved (0).
    [[nodiscard]] virtual bool setup(std::uint32_t reservedA, std::uint32_t reservedB, const char* clientName,
                       std::uint32_t reservedC) = 0;
    /// Connects when not yet connected: to the local service when one
    /// answers, else to units simulated in this process. True when connected
    /// (also when already started). Blocks up to the connect time-out.
    [[nodiscard]] virtual bool start() = 0;
    /// Counts one user out; the last one disconnects and stops the runtime's
    /// thread (listeners must have been removed by then).
    virtual void release() = 0;

    /// `ConnectionType` value.
    virtual int getConnectionType() const = 0;

    /// Copies of the entries of the connected units that match the filters,
    /// a chassis before its modules: `vendorId` (0xFFFE or 0xFFFF: any),
    /// `hwType` (255, 0xFFFE or 0xFFFF: any), `hwVersion` (0xFFFE or 0xFFFF:
    /// any). `count` receives the number of entries; `units` is empty when
    /// there are none. The caller owns the array.
    virtual void getConnectedUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint32_t vendorId,
                                   std::uint16_t hwType, std::uint16_t hwVersion, std::uint16_t& count) = 0;

    /// Connected units of `vendorId` (0xFFFE: any) whose firmware does not
    /// fit this software (`JOXConfigManager::isUnitVersionValid`, wildcards
    /// allowed) or that run their bootloader.
    virtual void getIncompatibleUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint16_t& count,
                                      std::uint16_t vendorId) = 0;

    /// A copy of one unit's entry; false (and `entry` empty) when not connected.
    [[nodiscard]] virtual bool getConnectionEntry(std::shared_ptr<ConnectionEntry>& entry, std::uint32_t elementId) = 0;

    /// The unit's proxy; false (and `proxy` empty) when the unit cannot be
    /// reached, in which case the caller sends nothing.
    [[nodiscard]] virtual bool getProxy(std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId) = 0;

    /// The unit's element; false (and `element` empty) when the unit is
    /// unknown.
    [[nodiscard]] virtual bool getElement(std::shared_ptr<IUnitElement>& element, std::uint32_t elementId) = 0;

    /// `update` is called on any change of the units until removed. Removal
    /// waits for a call already running (unless made from it).
    virtual void addUpdateListener(IUpdateListener* listener) = 0;
    virtual void removeUpdateListener(IUpdateListener* listener) = 0;

    /// Re-reads "core/protocols/udp" and "core/protocols/usb" and applies
    /// them; true when the runtime is connected afterwards.
    [[nodiscard]] virtual bool applyConnectionSettings() = 0;
};

} // namespace JOX
