/*
 * Reads and writes settings of single units through the connection manager, and moves the
 * networked units to a new UDP port as one operation with undo. A read goes from element id to
 * element to executor and fetches raw bytes by entry; a write sends a one-entry request through
 * setOne and counts only if the reply marks that entry as set. Numbers of several bytes travel low
 * byte first both ways. changeCommunicationPortOfUnits lists the units, asks for consent, then
 * lets PortMove change them one by one and keep the resulting ports in a report. ensureServiceId
 * combines reading, writing and reading back.
 */
#include <manager_core/vexo_helper.h>

#include <firmware/calibration_state_files.h>
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>
#include <unit/config_ext_set_request.h>
#include <unit/config_ext_texts.h>
#include <unit/hw_config_reply.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <cstdio>
#include <vector>

namespace JOX::VexoHelper {
namespace {

// A null manager, an unknown id and a lookup that yields nothing all come back as nullptr, so
// callers need one check.
std::shared_ptr<IUnitElement> elementOf(IConnectionManager* manager, std::uint32_t elementId)
{
    std::shared_ptr<IUnitElement> element;
    if (manager == nullptr || !manager->getElement(element, elementId))
        return nullptr;
    return element;
}

/// One set request with a single entry; the reply, empty when none came.
std::shared_ptr<ConfigExtSetReply> setOne(const std::shared_ptr<IUnitElement>& element, std::uint32_t elementId,
                                          std::uint8_t index, const void* data, std::uint16_t length,
                                          std::uint32_t timeoutMs)
{
    auto request = std::make_unique<ConfigExtSetRequest>(SetRequestDestination, elementId, 1);
    // An entry that does not fit is never sent; the caller sees the same nullptr as for a missing
    // reply.
    if (!request->push(index, length, data)) {
        JOX_LOG(LogLevel::Error, "Configuration entry " << int{index} << " of " << length << " bytes does not fit a set request");
        return nullptr;
    }
    return element->sendConfigExt(std::move(request), timeoutMs);
}

// Starts at the highest byte: {0x50, 0xC3} gives 0xC3, then 0xC350, which is 50000. count must be
// at most 4, as the high bytes would be shifted out of the 32 bits.
std::uint32_t littleEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::string dottedText(const std::uint8_t bytes[4])
{
    return ipv4ToString(bytes);
}

std::string macText(const std::uint8_t bytes[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

// Decides which units a port change touches: networkedUnits keeps only those accepted here, so a
// unit whose hardware type is not listed is left on its old port.
bool isNetworkedUnit(std::uint16_t vendorId, std::uint16_t hwType)
{
    if (vendorId != 1)
        return false;
    switch (hwType) {
    case 1: case 11: case 12: case 15: case 16: case 17: case 19: case 20: case 21: case 22: case 23: case 24:
        return true;
    default:
        return false;
    }
}

bool isElementIdConnected(std::uint32_t elementId, IConnectionManager* manager)
{
    if (manager == nullptr)
        return false;
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    manager->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    if (!units)
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const ConnectionEntry entry = units[i];
        if (entry.getElementId() == elementId)
            return true;
    }
    return false;
}

std::shared_ptr<IUnitExecutor> getExecutor(IConnectionManager* manager, std::uint32_t elementId)
{
    const auto element = elementOf(manager, elementId);
    return element ? element->getExecutor() : nullptr;
}

std::shared_ptr<HWConfigReply> readHWConfig(std::uint8_t channel, IConnectionManager* manager,
                                            std::uint32_t elementId, bool wide)
{
    const auto element = elementOf(manager, elementId);
    return element ? element->readHWConfig(channel, wide) : nullptr;
}

// Each value is read on its own, and a text whose read fails keeps what the caller passed in. One
// successful read is enough for true, so true does not mean that all outputs are fresh.
bool getNetworkInfo(std::shared_ptr<IUnitExecutor> executor, std::string& ip, std::string& mac,
                    std::string& udpPort, std::uint8_t& dhcpState, std::string& dhcpIp, std::string* ipMask)
{
    JOX_TRACE_SCOPE("JOX::VexoHelper::getNetworkInfo", LogLevel::Debug);
    if (!executor) {
        JOX_LOG(LogLevel::Info, "Can't get network info, config is empty!");
        return false;
    }
    bool any = false;
    std::uint8_t address[4] = {};
    if (executor->getConfigExt(ConfigExt::Ip, address, 4)) {
        ip = dottedText(address);
        JOX_LOG(LogLevel::Info, "IP Address returned: " << ip);
        any = true;
    }
    std::uint8_t macBytes[6] = {};
    if (executor->getConfigExt(ConfigExt::Mac, macBytes, 6)) {
        mac = macText(macBytes);
        any = true;
    }
    std::uint8_t port[2] = {};
    if (executor->getConfigExt(ConfigExt::UdpPort, port, 2)) {
        udpPort = std::to_string(littleEndian(port, 2));
        any = true;
    }
    const bool stateRead = executor->getConfigExt(ConfigExt::DhcpState, &dhcpState, 1);
    bool result = stateRead || any;
    std::uint8_t leased[4] = {};
    if (executor->getConfigExt(ConfigExt::IpDhcp, leased, 4)) {
        dhcpIp = dottedText(leased);
        JOX_LOG(LogLevel::Info, "DHCP IP Address returned: " << dhcpIp);
        result = true;
    }
    // The mask is optional and does not affect the result: if it is the only value read, the
    // function still returns false.
    if (ipMask != nullptr) {
        std::uint8_t mask[4] = {};
        if (executor->getConfigExt(ConfigExt::IpMask, mask, 4)) {
            *ipMask = dottedText(mask);
            JOX_LOG(LogLevel::Info, "IP Mask returned: " << *ipMask);
        }
    }
    return result;
}

std::string getUptime(IConnectionManager* manager, std::uint32_t elementId)
{
    JOX_TRACE_SCOPE("JOX::VexoHelper::getUptime", LogLevel::Debug);
    std::string text;
    const auto element = elementOf(manager, elementId);
    if (!element) {
        JOX_LOG(LogLevel::Info, "Can't get uptime, executor is NULL.");
        return text;
    }
    const auto executor = element->getExecutor();
    std::uint8_t minutes[4] = {};
    if (executor && executor->getConfigExt(ConfigExt::Uptime, minutes, 4)) {
        text = minutesToHoursText(littleEndian(minutes, 4));
        JOX_LOG(LogLevel::Info, "Uptime returned: " << text);
    }
    return text;
}

bool getCommunicationMode(std::shared_ptr<IUnitExecutor> executor, std::uint8_t& mode)
{
    JOX_TRACE_SCOPE("JOX::VexoHelper::getCommunicationMode", LogLevel::Debug);
    const bool ok = executor && executor->getConfigExt(ConfigExt::CommunicationMode, &mode, 1);
    JOX_LOG(LogLevel::Info, "Retrieval of MODULES_COMMUNICATION_MODE, ended with "
                                << (ok ? "success" : "failure") << ", value: " << static_cast<unsigned>(mode));
    return ok;
}

// True means the unit answered, not that an id is set: true with 0 is an unset id, false a unit
// that gave none. ensureServiceId relies on the difference.
bool getServiceId(IConnectionManager* manager, std::uint32_t elementId, std::uint32_t& serviceId)
{
    serviceId = 0;
    const auto executor = getExecutor(manager, elementId);
    if (!executor)
        return false;
    std::uint8_t bytes[4] = {};
    if (!executor->getConfigExt(ConfigExt::ServiceId, bytes, 4))
        return false;
    const std::uint32_t value = littleEndian(bytes, 4);
    // Two raw values stand for unset, 0 and 0xFFFFFFFF; both become 0 so that callers test for
    // one.
    serviceId = value == 0xFFFFFFFF ? 0 : value;
    return true;
}

bool setServiceId(IConnectionManager* manager, std::uint32_t elementId, std::uint32_t serviceId)
{
    const auto element = elementOf(manager, elementId);
    if (!element) {
        JOX_LOG(LogLevel::Error, "Can't set SERVICE ID, executor is NULL for element " << elementId);
        return false;
    }
    // Low byte first, the order getServiceId reads: 0x00012345 is sent as 45 23 01 00.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(serviceId), static_cast<std::uint8_t>(serviceId >> 8),
                                   static_cast<std::uint8_t>(serviceId >> 16),
                                   static_cast<std::uint8_t>(serviceId >> 24)};
    const auto reply = setOne(element, elementId, ConfigExt::ServiceId, bytes, 4, 1000);
    if (!reply) {
        JOX_LOG(LogLevel::Error, "No reply while setting SERVICE ID for element " << elementId);
        return false;
    }
    // A reply alone is not success; the unit must mark this entry as set.
    const bool accepted = reply->isParameterSet(ConfigExt::ServiceId);
    if (accepted)
        JOX_LOG(LogLevel::Info, "SERVICE ID set to " << serviceId << " for element " << elementId);
    else
        JOX_LOG(LogLevel::Error, "Unit rejected SERVICE ID set for element " << elementId);
    return accepted;
}

// Gives the unit a service id if it has none, using its element id as the value. An id already
// present is not overwritten. The result is the id in force, or 0 if the unit does not report one,
// its element id is unsuitable, or the write did not hold.
std::uint32_t ensureServiceId(IConnectionManager* manager, std::uint32_t elementId)
{
    // Every way out goes through record, so the value handed over as the active one is the one
    // returned, also when it is 0. A failure to store it is logged and does not change the result.
    const auto record = [](std::uint32_t value) {
        if (!setActiveServiceId(value))
            JOX_LOG(LogLevel::Warning, "Can't record the calibration SERVICE ID " << value);
        return value;
    };
    std::uint32_t current = 0;
    if (!getServiceId(manager, elementId, current)) {
        JOX_LOG(LogLevel::Warning,
                "Unit does not report SERVICE ID (older firmware); leaving unassigned for element " << elementId);
        return record(0);
    }
    if (current != 0) {
        JOX_LOG(LogLevel::Info,
                "SERVICE ID already set to " << current << " for element " << elementId << "; leaving unchanged");
        return record(current);
    }
    // 0 and 0xFFFFFFFF would read back as unset, so they cannot serve as a service id; 65530 to
    // 65533 are refused as well.
    if (elementId == 0 || (elementId >= 65530 && elementId <= 65533) || elementId == 0xFFFFFFFF) {
        JOX_LOG(LogLevel::Warning, "Cannot snapshot SERVICE ID from Vexo ID " << elementId);
        return record(0);
    }
    JOX_LOG(LogLevel::Info, "SERVICE ID unset (0 or 0xFFFFFFFF); assigning Vexo ID " << elementId);
    if (!setServiceId(manager, elementId, elementId)) {
        JOX_LOG(LogLevel::Warning, "Failed to write SERVICE ID for element " << elementId);
        return record(0);
    }
    // An accepted write is still read back, and the value read, not the one sent, is recorded.
    std::uint32_t written = 0;
    if (getServiceId(manager, elementId, written) && written != 0)
        return record(written);
    JOX_LOG(LogLevel::Warning, "SERVICE ID write did not persist on element " << elementId);
    return record(0);
}

// False also when the port could not be read, so it does not prove that the unit uses another one.
bool hasUdpPort(IConnectionManager* manager, std::uint16_t port, std::uint32_t elementId)
{
    const auto executor = getExecutor(manager, elementId);
    std::uint8_t bytes[2] = {};
    if (executor && executor->getConfigExt(ConfigExt::UdpPort, bytes, 2) && littleEndian(bytes, 2) == port) {
        JOX_LOG(LogLevel::Info, "Port is the same");
        return true;
    }
    return false;
}

bool setUdpPort(IConnectionManager* manager, std::uint16_t port, std::uint32_t elementId)
{
    const auto element = elementOf(manager, elementId);
    if (!element)
        return false;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8)};
    const auto reply = setOne(element, elementId, ConfigExt::UdpPort, bytes, 2, 250);
    if (!reply) {
        JOX_LOG(LogLevel::Error, "Reply not received!");
        return false;
    }
    if (!reply->isParameterSet(ConfigExt::UdpPort)) {
        JOX_LOG(LogLevel::Error, "Unit replied with error for config type: " << 24);
        return false;
    }
    return true;
}

namespace {

/// The networked units the runtime lists; false when it reports units
/// without handing them over.
bool networkedUnits(IConnectionManager& manager, std::vector<std::uint32_t>& ids)
{
    std::shared_ptr<ConnectionEntry[]> all;
    std::uint16_t count = 0;
    manager.getConnectedUnits(all, 1, 255, 0xFFFF, count);
    // No units and no list is a valid empty answer; units without a list is an error, since all[i]
    // below would dereference null.
    if (count != 0 && !all) {
        JOX_LOG(LogLevel::Error, "Some entries returned by connection manager are NULL");
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i)
        if (isNetworkedUnit(all[i].getVendorId(), all[i].getHWType()))
            ids.push_back(all[i].getElementId());
    return true;
}

/// The steps of one port change of all units, with what each unit holds.
class PortMove {
public:
    // The references are kept, not copied: manager, callback and report must outlive this object.
    PortMove(IConnectionManager& manager, const std::function<void(std::uint32_t)>& waitForUnit,
             PortChangeReport& report)
        : manager_(manager), waitForUnit_(waitForUnit), report_(report)
    {
    }

    /// Moves one unit to `port`; false when it refused or did not answer.
    bool move(std::uint32_t id, std::uint16_t port)
    {
        std::shared_ptr<IUnitProxy> proxy;
        if (!manager_.getProxy(proxy, id) || !proxy)
            return true;
        std::uint16_t old = 0;
        // The old port has to be read before the write, as moveBack has no other source for it.
        const bool known = readUdpPort(&manager_, id, old);
        // A unit already on the port is neither written nor restarted, and it stays out of moved_,
        // so an undo leaves it alone.
        if (known && old == port) {
            JOX_LOG(LogLevel::Info, "Port is the same");
            note(id, port, true);
            return true;
        }
        if (!setUdpPort(&manager_, port, id)) {
            note(id, old, known);
            return false;
        }
        restart(*proxy, id);
        note(id, port, true);
        moved_.push_back({id, old, known});
        return true;
    }

    /// Gives the units moved so far their old ports back, last first.
    void moveBack()
    {
        for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
            const auto [id, old, known] = *it;
            std::shared_ptr<IUnitProxy> proxy;
            // With an unknown old port, old is just the 0 it started with, so nothing is written
            // and the unit counts as stranded. Its report entry from move, with the new port,
            // stands.
            if (known && manager_.getProxy(proxy, id) && proxy && setUdpPort(&manager_, old, id)) {
                restart(*proxy, id);
                note(id, old, true);
            } else {
                JOX_LOG(LogLevel::Error, "Unit " << id << " stays on the new port");
                report_.strandedIds.push_back(id);
            }
        }
        moved_.clear();
    }

    /// Records the ports of units the change never reached.
    void noteUntouched(const std::vector<std::uint32_t>& ids)
    {
        // Reads only: these units come after the refusing one and were not written to. A failed
        // read is noted as an unknown port.
        for (const std::uint32_t id : ids) {
            std::uint16_t port = 0;
            const bool known = readUdpPort(&manager_, id, port);
            note(id, port, known);
        }
    }

private:
    // The callback is optional; when given, it runs after each start and before the next unit is
    // touched.
    void restart(IUnitProxy& proxy, std::uint32_t id)
    {
        proxy.startApplication(id);
        if (waitForUnit_)
            waitForUnit_(id);
    }

    // Keeps one entry per unit: a later note replaces the earlier one, so after an undo the report
    // shows the old port again.
    void note(std::uint32_t id, std::uint16_t port, bool known)
    {
        for (PortChangeReport::UnitPort& unit : report_.units)
            if (unit.elementId == id) {
                unit = {id, port, known};
                return;
            }
        report_.units.push_back({id, port, known});
    }

    IConnectionManager& manager_;
    const std::function<void(std::uint32_t)>& waitForUnit_;
    PortChangeReport& report_;
    struct Moved {
        std::uint32_t id;
        std::uint16_t oldPort;
        bool oldKnown;
    };
    std::vector<Moved> moved_;
};

} // namespace

// port is written only on success, so the caller's initial value survives a failed read.
bool readUdpPort(IConnectionManager* manager, std::uint32_t elementId, std::uint16_t& port)
{
    const auto executor = getExecutor(manager, elementId);
    std::uint8_t bytes[2] = {};
    if (!executor || !executor->getConfigExt(ConfigExt::UdpPort, bytes, 2))
        return false;
    port = static_cast<std::uint16_t>(littleEndian(bytes, 2));
    return true;
}

bool changeCommunicationPortOfUnits(IConnectionManager* manager, std::uint16_t port,
                                    const std::function<bool()>& confirm,
                                    const std::function<void(std::uint32_t)>& waitForUnit, PortChangeReport* report)
{
    PortChangeReport ignored;
    PortChangeReport& result = report != nullptr ? *report : ignored;
    result = PortChangeReport{};
    result.port = port;
    std::vector<std::uint32_t> ids;
    if (manager == nullptr || !networkedUnits(*manager, ids))
        return false;
    // Nothing to change is success, and confirm is not asked.
    if (ids.empty())
        return true;
    // Asked before the first write, so declining leaves each unit as it was.
    if (confirm && !confirm())
        return false;
    PortMove move(*manager, waitForUnit, result);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (move.move(ids[i], port))
            continue;
        // Units on two ports cannot all be reached: the ones moved so far go
        // back, and the report says where each unit is.
        result.refusedBy = ids[i];
        move.moveBack();
        // Starts after the refusing unit, which move has already noted. With ids 5, 6, 7, 8 and 6
        // refusing, 5 goes back and 7 and 8 are read.
        move.noteUntouched({ids.begin() + static_cast<std::ptrdiff_t>(i) + 1, ids.end()});
        return false;
    }
    // Units that already used the port needed nothing: that is success too.
    return true;
}

std::string describePortChange(const PortChangeReport& report)
{
    std::string text;
    if (report.refusedBy != 0)
        text += "Unit " + std::to_string(report.refusedBy) + " did not take port " + std::to_string(report.port) +
                ". The port change was undone where possible.\n";
    // A unit gives one line, such as "Unit 7: port 50000" or "Unit 7: port unknown".
    for (const PortChangeReport::UnitPort& unit : report.units)
        text += "Unit " + std::to_string(unit.elementId) + ": " +
                (unit.portKnown ? "port " + std::to_string(unit.port) : std::string("port unknown")) + "\n";
    return text;
}

bool applyConnectionSettings()
{
    IConnectionManager* manager = VexoContext::getConnectionManager();
    // A missing manager gives false, like a failed call.
    return manager != nullptr && manager->applyConnectionSettings();
}

} // namespace JOX::VexoHelper
