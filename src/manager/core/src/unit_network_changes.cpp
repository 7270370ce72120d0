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

std::uint32_t sendNetworkChanges(IConnectionManager* manager, std::uint32_t elementId, NetworkFields& fields,
                                 INetworkChangeHost& host, IUpdateListener* listener)
{
    JOX_TRACE_SCOPE("JOX::PropertyData::sendConfigExt", LogLevel::Info);
    bool ipChanged = false;
    bool maskChanged = false;
    bool idChanged = false;
    if (fields.ipText != fields.unitIpText && fields.ipShown) {
        if (isUsbPlaceholder(fields.ipText) || isUsbPlaceholder(fields.unitIpText)) {
            JOX_LOG(LogLevel::Warning,
                    "Ignoring IP field delta: USB link placeholder is not a configurable address.");
        } else {
            JOX_LOG(LogLevel::Info, "IP changed...");
            ipChanged = true;
        }
    }
    if (fields.maskOffered && fields.maskText != fields.unitIpMaskText) {
        JOX_LOG(LogLevel::Info, "IP mask changed...");
        maskChanged = true;
    }
    if (fields.idText != fields.unitElementIdText) {
        JOX_LOG(LogLevel::Info, "ID changed...");
        idChanged = true;
    }
    int changeCount = int{ipChanged} + int{maskChanged} + int{idChanged};
    fields.unitFailed = false;

    JOX_LOG(LogLevel::Info, "Getting connection: " << elementId);
    std::shared_ptr<IUnitProxy> proxy;
    if (manager == nullptr || !manager->getProxy(proxy, elementId) || !proxy)
        return elementId;

    std::uint32_t newElementId = 65530;
    bool idConfirmed = false;
    int successCount = 0;
    if (changeCount != 0) {
        std::vector<Entry> entries;
        bool ipSent = false;
        bool maskSent = false;
        bool idSent = false;
        std::array<std::uint8_t, 4> bytes{};
        if (ipChanged) {
            JOX_LOG(LogLevel::Info, "Configure IP change...");
            if (parseDottedQuad(fields.ipText, bytes)) {
                entries.push_back({VexoHelper::ConfigExt::Ip, {bytes.begin(), bytes.end()}});
                ipSent = true;
            } else {
                JOX_LOG(LogLevel::Error, "Wrong IP value, wrong number of elements...");
                --changeCount;
            }
        }
        if (maskChanged) {
            JOX_LOG(LogLevel::Info, "Configure IP mask change...");
            if (parseDottedQuad(fields.maskText, bytes)) {
                entries.push_back({VexoHelper::ConfigExt::IpMask, {bytes.begin(), bytes.end()}});
                maskSent = true;
            } else {
                JOX_LOG(LogLevel::Error, "Wrong IP mask value, wrong number of elements...");
                --changeCount;
            }
        }
        if (idChanged) {
            std::uint32_t id = 0;
            if (!parseElementId(fields.idText, id)) {
                JOX_LOG(LogLevel::Error, "Wrong ID value: " << fields.idText);
                --changeCount;
            } else if (!host.canChangeElementId(id)) {
                --changeCount;
            } else if (!host.confirm("Your previously saved sessions (DAW or Vexo) won't connect automatically to "
                                     "this unit after ID is changed.Please note that ID on related to this unit "
                                     "plug-in will have to be updated with new ID: " +
                                     std::to_string(id) + ".\n\rWould you like to continue?")) {
                --changeCount;
            } else {
                JOX_LOG(LogLevel::Info, "Configure ID change...");
                newElementId = id;
                const std::uint8_t raw[4] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                             static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
                entries.push_back({VexoHelper::ConfigExt::ElementId, {raw, raw + 4}});
                idConfirmed = true;
                idSent = true;
            }
        }

        JOX_LOG(LogLevel::Info, "Sending...");
        std::shared_ptr<IUnitElement> element;
        // Every change dropped: nothing goes to the unit, and the dropped
        // changes are judged as refused.
        const auto reply = entries.empty() ? std::make_shared<ConfigExtSetReply>(std::vector<ConfigExtSetReply::Item>{})
                                           : std::shared_ptr<ConfigExtSetReply>();
        if (!entries.empty() && (!manager->getElement(element, elementId) || !element)) {
            JOX_LOG(LogLevel::Error, "Can't get executor for element ID: " << elementId);
            fields.unitFailed = true;
        } else if (const auto answer = entries.empty() ? reply : sendEntries(*element, elementId, entries); !answer) {
            JOX_LOG(LogLevel::Error, "No reply received");
            fields.unitFailed = true;
            if (ipChanged)
                host.markInvalid(NetworkField::Ip);
            if (maskChanged)
                host.markInvalid(NetworkField::Mask);
            if (idChanged)
                host.markInvalid(NetworkField::Id);
        } else {
            if (ipChanged) {
                if (answer->isParameterSet(VexoHelper::ConfigExt::Ip)) {
                    JOX_LOG(LogLevel::Info,
                            "IP changed with success. Config won't be modified because of automatic UDP discovery.");
                } else {
                    JOX_LOG(LogLevel::Error, "Can't change IP Address");
                    fields.unitFailed = fields.unitFailed || ipSent;
                    host.markInvalid(NetworkField::Ip);
                    ipChanged = false;
                }
            }
            if (maskChanged) {
                if (answer->isParameterSet(VexoHelper::ConfigExt::IpMask)) {
                    JOX_LOG(LogLevel::Info, "IP mask changed with success.");
                } else {
                    JOX_LOG(LogLevel::Error, "Can't change IP Mask");
                    fields.unitFailed = fields.unitFailed || maskSent;
                    host.markInvalid(NetworkField::Mask);
                    maskChanged = false;
                }
            }
            if (idChanged) {
                if (answer->isParameterSet(VexoHelper::ConfigExt::ElementId)) {
                    JOX_LOG(LogLevel::Info, "ID changed with success.");
                } else {
                    JOX_LOG(LogLevel::Error, "Can't change ID");
                    fields.unitFailed = fields.unitFailed || idSent;
                    host.markInvalid(NetworkField::Id);
                    idChanged = false;
                }
            }
            if (ipChanged || maskChanged) {
                std::string ip, mac, port, dhcpIp, mask;
                std::uint8_t dhcpState = 255;
                VexoHelper::getNetworkInfo(VexoHelper::getExecutor(manager, elementId), ip, mac, port, dhcpState,
                                           dhcpIp, &mask);
                host.setReportedIpAddress(ip);
                if (mask.empty())
                    mask = defaultMask;
                if (ipChanged) {
                    if (ip == fields.ipText) {
                        fields.unitIpText = ip;
                        ++successCount;
                        JOX_LOG(LogLevel::Info, "IP set correctly.");
                    } else {
                        JOX_LOG(LogLevel::Error,
                                "Getting config ext after SET shows wrong values for element: " << elementId);
                        fields.unitFailed = true;
                        host.markInvalid(NetworkField::Ip);
                    }
                }
                if (maskChanged) {
                    if (mask == fields.maskText) {
                        fields.unitIpMaskText = mask;
                        ++successCount;
                        JOX_LOG(LogLevel::Info, "IP mask set correctly.");
                    } else {
                        JOX_LOG(LogLevel::Error,
                                "Getting config ext after SET shows wrong IP mask for element: " << elementId);
                        fields.unitFailed = true;
                        host.markInvalid(NetworkField::Mask);
                    }
                }
            }
            if (idChanged) {
                ++successCount;
                fields.unitElementIdText = fields.idText;
            }
        }
    }

    JOX_LOG(LogLevel::Info, "Checking result");
    std::uint32_t resultId = elementId;
    bool unitBack = true;
    if (successCount == changeCount && successCount != 0 && idConfirmed) {
        if (host.hasMidiMappings(elementId) &&
            host.askYesNoCancel("MIDI configuration detected for this element, would you like to update MIDI "
                                "mapping?") == 0)
            host.changeMidiElementId(elementId, newElementId);
        JOX_LOG(LogLevel::Error, "Restart of the unit requested...");
        proxy->startApplication(elementId);
        resultId = newElementId;
        unitBack = host.waitForReconnection(resultId);
        if (!unitBack)
            JOX_LOG(LogLevel::Error, "Unit did not come back under ID: " << resultId);
        if (listener != nullptr)
            listener->update();
    }
    // A unit that is not back cannot take its factory parameters.
    if (unitBack)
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
