#include <manager_core/unit_network_changes.h>

#include <manager_core/vexo_helper.h>

#include <runtime/iconnection_manager.h>
#include <runtime/iupdate_listener.h>
#include <unit/config_ext_set_request.h>
#include <unit/reply_messages.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/number_text.h>

#include <cctype>
#include <vector>

namespace JOX {
namespace {

constexpr std::uint32_t replyWaitMs = 1000;
constexpr const char* defaultMask = "255.255.255.0";

struct Entry {
    std::uint8_t index;
    std::vector<std::uint8_t> bytes;
};

std::shared_ptr<ConfigExtSetReply> sendEntries(IUnitElement& element, std::uint32_t elementId,
                                               const std::vector<Entry>& entries)
{
    auto request = std::make_unique<ConfigExtSetRequest>(VexoHelper::SetRequestDestination, elementId,
                                                         static_cast<std::uint8_t>(entries.size()));
    for (const Entry& e : entries) {
        if (!request->push(e.index, static_cast<std::uint16_t>(e.bytes.size()), e.bytes.data())) {
            JOX_LOG(LogLevel::Error, "Network entry " << int{e.index} << " does not fit the set request");
            return nullptr;
        }
    }
    return element.sendConfigExt(std::move(request), replyWaitMs);
}

/// One single-entry set of the two operations below.
bool setOneValue(IConnectionManager* manager, std::uint32_t elementId, std::uint8_t index, std::uint8_t value,
                 std::shared_ptr<ConfigExtSetReply>& reply)
{
    std::shared_ptr<IUnitProxy> proxy;
    if (manager == nullptr || !manager->getProxy(proxy, elementId) || !proxy) {
        // Nothing was set: an unknown unit is a failure, not a success.
        JOX_LOG(LogLevel::Error, "Can't find proxy for id: " << elementId);
        return false;
    }
    std::shared_ptr<IUnitElement> element;
    if (!manager->getElement(element, elementId) || !element) {
        JOX_LOG(LogLevel::Error, "Can't get executor for element ID: " << elementId);
        return false;
    }
    reply = sendEntries(*element, elementId, {Entry{index, {value}}});
    if (!reply) {
        JOX_LOG(LogLevel::Error, "No reply received");
        return false;
    }
    return true;
}

} // namespace

bool isUsbPlaceholder(const std::string& text)
{
    return text == UsbPlaceholder;
}

bool parseDottedQuad(const std::string& text, std::array<std::uint8_t, 4>& bytes)
{
    const std::vector<std::string> parts = splitString(text, '.');
    // A trailing "." adds no piece to the split; it still makes a fifth part.
    if (parts.size() != 4 || (!text.empty() && text.back() == '.'))
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const NumberRead<std::int64_t> read = readLeadingInteger(parts[i], {0, 255});
        if (!read.ok())
            return false;
        bytes[i] = static_cast<std::uint8_t>(read.value);
    }
    return true;
}

bool parseElementId(const std::string& text, std::uint32_t& id)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0 || value > 0xFFFFFFFFull || value == 65530)
        return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

bool isUsableAddress(const std::array<std::uint8_t, 4>& bytes)
{
    const std::array<std::uint8_t, 4> none{0, 0, 0, 0};
    const std::array<std::uint8_t, 4> broadcast{255, 255, 255, 255};
    return bytes != none && bytes != broadcast;
}

bool isContiguousMask(const std::array<std::uint8_t, 4>& bytes)
{
    const std::uint32_t mask = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    // Ones from the top, then only zeros: the host part plus one is a power of two.
    const std::uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

bool isAssignableElementId(std::uint32_t id)
{
    return id != 0 && id != 0xFFFFFFFFu && (id < 65530 || id > 65535);
}

bool sameAddress(const std::string& a, const std::string& b)
{
    std::array<std::uint8_t, 4> first{};
    std::array<std::uint8_t, 4> second{};
    return parseDottedQuad(a, first) && parseDottedQuad(b, second) && first == second;
}

namespace {

/// The fields that differ from what the unit reported.
struct ChangedFields {
    bool ip = false;
    bool mask = false;
    bool id = false;
    bool any() const { return ip || mask || id; }
};

/// The entries of one set, built only when every changed value passed the
/// page's checks.
struct PreparedSet {
    std::vector<Entry> entries;
    std::uint32_t newElementId = 65530;
};

/// One APPLY: the unit, the fields and the panel the steps below share.
struct ChangeRun {
    IConnectionManager& manager;
    IUnitProxy& proxy;
    std::uint32_t elementId;
    NetworkFields& fields;
    INetworkChangeHost& host;
    IUpdateListener* listener;
};

/// Which entries of the set the unit took (none when it did not answer).
struct SetOutcome {
    bool ipTaken = false;
    bool maskTaken = false;
    bool idTaken = false;
};

ChangedFields findChanges(const NetworkFields& fields)
{
    ChangedFields changed;
    if (fields.ipText != fields.unitIpText && fields.ipShown) {
        if (isUsbPlaceholder(fields.ipText) || isUsbPlaceholder(fields.unitIpText)) {
            JOX_LOG(LogLevel::Warning, "Ignoring IP field delta: USB link placeholder is not a configurable address.");
        } else {
            JOX_LOG(LogLevel::Info, "IP changed...");
            changed.ip = true;
        }
    }
    if (fields.maskOffered && fields.maskText != fields.unitIpMaskText) {
        JOX_LOG(LogLevel::Info, "IP mask changed...");
        changed.mask = true;
    }
    if (fields.idText != fields.unitElementIdText) {
        JOX_LOG(LogLevel::Info, "ID changed...");
        changed.id = true;
    }
    return changed;
}

std::vector<std::uint8_t> littleEndianBytes(std::uint32_t id)
{
    return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 24)};
}

/// Checks every changed value before anything is sent, so that a set the
/// unit would take only in part never leaves: a unit that keeps a new ID but
/// refuses its address is not restarted and comes back later under an ID
/// nobody expects. Marks each value that fails; true when all passed.
bool checkValues(const NetworkFields& fields, const ChangedFields& changed, INetworkChangeHost& host,
                 PreparedSet& set)
{
    bool good = true;
    std::array<std::uint8_t, 4> bytes{};
    if (changed.ip) {
        if (parseDottedQuad(fields.ipText, bytes) && isUsableAddress(bytes)) {
            set.entries.push_back({VexoHelper::ConfigExt::Ip, {bytes.begin(), bytes.end()}});
        } else {
            JOX_LOG(LogLevel::Error, "Wrong IP value: " << fields.ipText);
            host.markInvalid(NetworkField::Ip);
            good = false;
        }
    }
    if (changed.mask) {
        if (parseDottedQuad(fields.maskText, bytes) && isContiguousMask(bytes)) {
            set.entries.push_back({VexoHelper::ConfigExt::IpMask, {bytes.begin(), bytes.end()}});
        } else {
            JOX_LOG(LogLevel::Error, "Wrong IP mask value: " << fields.maskText);
            host.markInvalid(NetworkField::Mask);
            good = false;
        }
    }
    if (changed.id) {
        std::uint32_t id = 0;
        if (parseElementId(fields.idText, id) && isAssignableElementId(id)) {
            set.newElementId = id;
        } else {
            JOX_LOG(LogLevel::Error, "Wrong ID value: " << fields.idText);
            host.markInvalid(NetworkField::Id);
            good = false;
        }
    }
    return good;
}

/// The free-ID check and the user's Yes for an ID change; the ID entry joins
/// the set only then. A No or a taken ID sends nothing of the set.
bool confirmIdChange(PreparedSet& set, INetworkChangeHost& host)
{
    const std::uint32_t id = set.newElementId;
    if (!host.canChangeElementId(id))
        return false;
    if (!host.confirm("Your previously saved sessions (DAW or Vexo) won't connect automatically to this unit after "
                      "ID is changed.Please note that ID on related to this unit plug-in will have to be updated "
                      "with new ID: " +
                      std::to_string(id) + ".\n\rWould you like to continue?"))
        return false;
    JOX_LOG(LogLevel::Info, "Configure ID change...");
    set.entries.push_back({VexoHelper::ConfigExt::ElementId, littleEndianBytes(id)});
    return true;
}

/// Sends the set and judges the reply per entry, marking what the unit
/// refused (every changed field when it did not answer).
SetOutcome sendSet(const ChangeRun& run, const PreparedSet& set, const ChangedFields& changed)
{
    JOX_LOG(LogLevel::Info, "Sending...");
    const std::uint32_t elementId = run.elementId;
    NetworkFields& fields = run.fields;
    INetworkChangeHost& host = run.host;
    SetOutcome outcome;
    std::shared_ptr<IUnitElement> element;
    if (!run.manager.getElement(element, elementId) || !element) {
        JOX_LOG(LogLevel::Error, "Can't get executor for element ID: " << elementId);
        fields.unitFailed = true;
        return outcome;
    }
    const auto answer = sendEntries(*element, elementId, set.entries);
    if (!answer) {
        JOX_LOG(LogLevel::Error, "No reply received");
        fields.unitFailed = true;
        const std::pair<bool, NetworkField> sent[] = {
            {changed.ip, NetworkField::Ip}, {changed.mask, NetworkField::Mask}, {changed.id, NetworkField::Id}};
        for (const auto& [was, field] : sent)
            if (was)
                host.markInvalid(field);
        return outcome;
    }
    struct Judged {
        bool changed;
        std::uint8_t index;
        NetworkField field;
        bool* taken;
        const char* refusal;
    };
    const Judged judged[] = {
        {changed.ip, VexoHelper::ConfigExt::Ip, NetworkField::Ip, &outcome.ipTaken, "Can't change IP Address"},
        {changed.mask, VexoHelper::ConfigExt::IpMask, NetworkField::Mask, &outcome.maskTaken, "Can't change IP Mask"},
        {changed.id, VexoHelper::ConfigExt::ElementId, NetworkField::Id, &outcome.idTaken, "Can't change ID"}};
    for (const Judged& j : judged) {
        if (!j.changed)
            continue;
        *j.taken = answer->isParameterSet(j.index);
        if (!*j.taken) {
            JOX_LOG(LogLevel::Error, j.refusal);
            fields.unitFailed = true;
            host.markInvalid(j.field);
        }
    }
    if (outcome.ipTaken)
        JOX_LOG(LogLevel::Info,
                "IP changed with success. Config won't be modified because of automatic UDP discovery.");
    if (outcome.maskTaken)
        JOX_LOG(LogLevel::Info, "IP mask changed with success.");
    if (outcome.idTaken)
        JOX_LOG(LogLevel::Info, "ID changed with success.");
    return outcome;
}

/// Reads the address and mask back after the unit took them; compared as
/// numbers, since the unit takes "192.168.001.079" as 192.168.1.79. What
/// the unit reports becomes the shown value.
void readBack(const ChangeRun& run, const SetOutcome& outcome)
{
    if (!outcome.ipTaken && !outcome.maskTaken)
        return;
    const std::uint32_t elementId = run.elementId;
    NetworkFields& fields = run.fields;
    INetworkChangeHost& host = run.host;
    std::string ip, mac, port, dhcpIp, mask;
    std::uint8_t dhcpState = 255;
    VexoHelper::getNetworkInfo(VexoHelper::getExecutor(&run.manager, elementId), ip, mac, port, dhcpState, dhcpIp,
                               &mask);
    host.setReportedIpAddress(ip);
    if (mask.empty())
        mask = defaultMask;
    if (outcome.ipTaken) {
        if (sameAddress(ip, fields.ipText)) {
            fields.unitIpText = ip;
            JOX_LOG(LogLevel::Info, "IP set correctly.");
        } else {
            JOX_LOG(LogLevel::Error, "Getting config ext after SET shows wrong values for element: " << elementId);
            fields.unitFailed = true;
            host.markInvalid(NetworkField::Ip);
        }
    }
    if (outcome.maskTaken) {
        if (sameAddress(mask, fields.maskText)) {
            fields.unitIpMaskText = mask;
            JOX_LOG(LogLevel::Info, "IP mask set correctly.");
        } else {
            JOX_LOG(LogLevel::Error, "Getting config ext after SET shows wrong IP mask for element: " << elementId);
            fields.unitFailed = true;
            host.markInvalid(NetworkField::Mask);
        }
    }
}

/// A unit that holds a new ID takes it only on a restart: restart it and
/// follow it there, even when it refused another entry of the set, so the
/// page never loses it to a later reboot. Returns whether it came back.
bool restartUnderNewId(const ChangeRun& run, std::uint32_t newElementId)
{
    const std::uint32_t elementId = run.elementId;
    INetworkChangeHost& host = run.host;
    if (host.hasMidiMappings(elementId) &&
        host.askYesNoCancel("MIDI configuration detected for this element, would you like to update MIDI "
                            "mapping?") == 0)
        host.changeMidiElementId(elementId, newElementId);
    JOX_LOG(LogLevel::Error, "Restart of the unit requested...");
    run.proxy.startApplication(elementId);
    const bool back = host.waitForReconnection(newElementId);
    if (!back)
        JOX_LOG(LogLevel::Error, "Unit did not come back under ID: " << newElementId);
    if (run.listener != nullptr)
        run.listener->update();
    return back;
}

/// Checks, confirms and sends the changes; returns the ID the unit holds
/// afterwards. `unitBack` false when a restarted unit did not come back.
std::uint32_t applyChanges(const ChangeRun& run, const ChangedFields& changed, bool& unitBack)
{
    PreparedSet set;
    // Checked even after the editors refused a field, so every failing
    // field is marked at once.
    if (!checkValues(run.fields, changed, run.host, set) || run.fields.refusedOnPage) {
        run.fields.refusedOnPage = true;
        return run.elementId;
    }
    if (changed.id && !confirmIdChange(set, run.host)) {
        // Nothing of the set leaves; the ID is judged as refused.
        run.host.markInvalid(NetworkField::Id);
        return run.elementId;
    }
    const SetOutcome outcome = sendSet(run, set, changed);
    readBack(run, outcome);
    if (!outcome.idTaken)
        return run.elementId;
    run.fields.unitElementIdText = std::to_string(set.newElementId);
    unitBack = restartUnderNewId(run, set.newElementId);
    return set.newElementId;
}

} // namespace

std::uint32_t sendNetworkChanges(IConnectionManager* manager, std::uint32_t elementId, NetworkFields& fields,
                                 INetworkChangeHost& host, IUpdateListener* listener)
{
    JOX_TRACE_SCOPE("JOX::sendNetworkChanges", LogLevel::Info);
    const ChangedFields changed = findChanges(fields);
    fields.unitFailed = false;
    fields.refusedOnPage = false;
    fields.unitMissing = false;

    JOX_LOG(LogLevel::Info, "Getting connection: " << elementId);
    std::shared_ptr<IUnitProxy> proxy;
    if (manager == nullptr || !manager->getProxy(proxy, elementId) || !proxy || !proxy->isValid()) {
        JOX_LOG(LogLevel::Error, "Unit " << elementId << " is not connected, nothing sent");
        fields.unitMissing = true;
        return elementId;
    }
    // An APPLY sends all it was asked to or nothing: what the editors would
    // send is checked with the network values, before either leaves.
    fields.refusedOnPage = !host.checkChangedParameters();

    bool unitBack = true;
    const ChangeRun run{*manager, *proxy, elementId, fields, host, listener};
    const std::uint32_t resultId = changed.any() ? applyChanges(run, changed, unitBack) : elementId;
    JOX_LOG(LogLevel::Info, "Checking result");
    // A unit that is not back cannot take its factory parameters; values
    // refused on the page send nothing at all.
    if (unitBack && !fields.refusedOnPage)
        host.sendChangedParameters(resultId);
    return resultId;
}

bool setCommunicationMode(IConnectionManager* manager, std::uint32_t elementId, std::uint8_t mode)
{
    JOX_TRACE_SCOPE("JOX::PropertyData::setCommunicationMode", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Setting MODULES_COMMUNICATION_MODE to: " << static_cast<unsigned>(mode));
    std::shared_ptr<ConfigExtSetReply> reply;
    if (!setOneValue(manager, elementId, VexoHelper::ConfigExt::CommunicationMode, mode, reply))
        return false;
    const bool ok = reply->isParameterSet(VexoHelper::ConfigExt::CommunicationMode);
    JOX_LOG(LogLevel::Error, "getResult() for MODULES_COMMUNICATION_MODE ended with " << (ok ? "success." : "failure."));
    return ok;
}

bool setDHCPState(IConnectionManager* manager, std::uint32_t elementId, bool on)
{
    JOX_TRACE_SCOPE("JOX::PropertyData::setDHCPState", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Configure DHCP change...");
    JOX_LOG(LogLevel::Info, "Sending...");
    std::shared_ptr<ConfigExtSetReply> reply;
    if (!setOneValue(manager, elementId, VexoHelper::ConfigExt::DhcpState, on ? 1 : 0, reply))
        return false;
    if (reply->isParameterSet(VexoHelper::ConfigExt::DhcpState)) {
        JOX_LOG(LogLevel::Info, "DHCP state get ends with success.");
        return true;
    }
    JOX_LOG(LogLevel::Error, "Can't change DHCP STATE");
    return false;
}

} // namespace JOX
