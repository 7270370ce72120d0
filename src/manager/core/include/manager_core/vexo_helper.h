#pragma once
// Reads and changes of the small per-unit settings that units expose as
// extended configuration blocks ("config-ext": element ID, addresses, UDP
// port, DHCP state, uptime, communication mode, SERVICE ID), and the read
// of a unit's hardware configuration. Plain functions without state; each
// works through the connection manager and addresses a unit by its element
// ID. A null manager fails like an unknown unit.
//
// Threads: any thread that may call the connection manager (never the
// runtime's own). Reads block for as long as the runtime waits for the
// unit; a set waits for its reply at most 1000 ms (SERVICE ID) or 250 ms
// (UDP port). Nothing is thrown by these functions themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class HWConfigReply;
class IConnectionManager;
class IUnitExecutor;

namespace VexoHelper {

/// Config-ext block indices, with their widths in bytes.
namespace ConfigExt {
inline constexpr std::uint8_t ElementId = 0;         ///< 4
inline constexpr std::uint8_t Ip = 1;                ///< 4, dotted order
inline constexpr std::uint8_t Mac = 2;               ///< 6
inline constexpr std::uint8_t UdpPort = 3;           ///< 2
inline constexpr std::uint8_t DhcpState = 4;         ///< 1: 0 static, other DHCP on
inline constexpr std::uint8_t IpDhcp = 5;            ///< 4
inline constexpr std::uint8_t Uptime = 6;            ///< 4, minutes
inline constexpr std::uint8_t CommunicationMode = 7; ///< 1
inline constexpr std::uint8_t IpMask = 8;            ///< 4
inline constexpr std::uint8_t ServiceId = 9;         ///< 4; 0 and 0xFFFFFFFF: none
inline constexpr std::uint8_t Fuses = 101;           ///< 10; byte 5 is the fuse state
} // namespace ConfigExt

/// The destination address of set requests.
inline constexpr std::uint32_t SetRequestDestination = 0xFFFC;

/// True for the units reached over the network: vendor 1, hardware types 1,
/// 11, 12, 15, 16, 17 and 19 to 24.
bool isNetworkedUnit(std::uint16_t vendorId, std::uint16_t hwType);

/// True when a connected unit (any vendor and type) carries `elementId`.
bool isElementIdConnected(std::uint32_t elementId, IConnectionManager* manager);

/// The unit's executor; empty when the unit or its executor is unknown.
std::shared_ptr<IUnitExecutor> getExecutor(IConnectionManager* manager, std::uint32_t elementId);

/// One channel of the unit's hardware configuration (`wide`: the 16-bit
/// set); empty when the unit is unknown or gave no such reply.
std::shared_ptr<HWConfigReply> readHWConfig(std::uint8_t channel, IConnectionManager* manager,
                                            std::uint32_t elementId, bool wide);

/// Reads IP (1), MAC (2), UDP port (3), DHCP state (4), DHCP IP (5) and,
/// when `ipMask` is given, the mask (8). An output whose read failed keeps
/// its value. True when the DHCP IP was read, or the DHCP state, or any of
/// IP, MAC and port; false (outputs untouched) without executor.
bool getNetworkInfo(std::shared_ptr<IUnitExecutor> executor, std::string& ip, std::string& mac,
                    std::string& udpPort, std::uint8_t& dhcpState, std::string& dhcpIp,
                    std::string* ipMask = nullptr);

/// The uptime as "2h:5m"; empty when it cannot be read.
std::string getUptime(IConnectionManager* manager, std::uint32_t elementId);

/// Reads the communication mode (7) into `mode`; logs the outcome either way.
bool getCommunicationMode(std::shared_ptr<IUnitExecutor> executor, std::uint8_t& mode);

/// Reads the SERVICE ID: true when read, with 0 for "none" (0 or
/// 0xFFFFFFFF); false with 0 when it cannot be read.
bool getServiceId(IConnectionManager* manager, std::uint32_t elementId, std::uint32_t& serviceId);
/// Writes the SERVICE ID; true when the unit accepted it.
bool setServiceId(IConnectionManager* manager, std::uint32_t elementId, std::uint32_t serviceId);
/// The unit's SERVICE ID, giving it its element ID as SERVICE ID when it has
/// none; 0 when none can be had. Records the result as the calibration
/// session's SERVICE ID (0 removes the record).
std::uint32_t ensureServiceId(IConnectionManager* manager, std::uint32_t elementId);

/// True when the unit's UDP port reads `port`.
bool hasUdpPort(IConnectionManager* manager, std::uint16_t port, std::uint32_t elementId);
/// Writes the UDP port; true when the unit accepted it.
bool setUdpPort(IConnectionManager* manager, std::uint16_t port, std::uint32_t elementId);

/// Reads a unit's UDP port; false when it cannot be read.
bool readUdpPort(IConnectionManager* manager, std::uint32_t elementId, std::uint16_t& port);

/// What a port change of all units left behind: each networked unit with
/// the port it holds as far as known.
struct PortChangeReport {
    struct UnitPort {
        std::uint32_t elementId = 0;
        std::uint16_t port = 0;
        bool portKnown = false;
    };
    std::uint16_t port = 0;         ///< the port asked for
    std::uint32_t refusedBy = 0;    ///< the unit that refused it; 0 when none did
    std::vector<UnitPort> units;    ///< in the order they were handled
    /// Units moved whose old port could not be read or that refused to go
    /// back: they stay on the new port.
    std::vector<std::uint32_t> strandedIds;
};

/// Moves every networked unit (`isNetworkedUnit`) to UDP `port`: without
/// such units it is done at once;
/// otherwise `confirm` is asked first (false: nothing changes, false).
/// Units already on the port are left alone; each other one gets the port,
/// is restarted and `waitForUnit` (its element ID) waits for it. When a unit
/// refuses the port (or does not answer), the units moved before it are
/// given their old ports back (each restarted and waited for again, last
/// first), so that the units do not end up split across two ports; false
/// then. False too when the runtime reports units without handing them
/// over; true otherwise, also when no unit needed a change. `report`, when
/// given, tells which unit refused and where every unit is. Blocks in the
/// callbacks.
bool changeCommunicationPortOfUnits(IConnectionManager* manager, std::uint16_t port,
                                    const std::function<bool()>& confirm,
                                    const std::function<void(std::uint32_t)>& waitForUnit,
                                    PortChangeReport* report = nullptr);
/// The report as lines for the user: which unit refused, then one line per
/// unit with its port.
std::string describePortChange(const PortChangeReport& report);

/// Re-applies the transport settings of the process's connection manager.
bool applyConnectionSettings();

/// The four bytes as dotted text; the six MAC bytes as "00:1A:2B:3C:4D:5E".
std::string dottedText(const std::uint8_t bytes[4]);
std::string macText(const std::uint8_t bytes[6]);

} // namespace VexoHelper
} // namespace JOX
