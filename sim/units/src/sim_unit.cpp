/*
 * Plays one unit on the far side of the wire: it takes request frames, acts on its stored
 * parameters and configuration, and returns replies with their delays. handleFrame journals a
 * frame, lets a queued fault swallow or alter the exchange, and passes the rest to the handlers. A
 * status of 0 means the unit is in its bootloader; finishRestart takes it out again and adopts the
 * stored element ID. One mutex guards the state: entry points such as handleFrame and
 * finishRestart take it, and methods ending in Locked expect it to be held.
 */
#include <sim_units/sim_unit.h>

#include "config_ext_rules_p.h"
#include "minor_upgrade_store_p.h"
#include "sim_bytes_p.h"

#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader/bootloader_tunnel_endpoint.h>
#include <sim_units/unit_protocol.h>
#include <unit/config_ext_view.h>
#include <unit/message_type.h>

#include <core/jox_config_manager.h>

#include <algorithm>

namespace JOX::sim {
namespace {

using le::putU16;
using le::putU32;


static_assert(TunnelPartSize == BootloaderTunnelEndpoint::MaxPartSize);

/// What a unit in its bootloader reports as its version's major and minor.
constexpr std::uint16_t bootloaderVersionField = 0xFFFF;

// Replaces only the four id bytes at offset 6 of the encoded identity. The record built here is
// given nothing but the id, so writing it whole would overwrite the type and version fields the
// model already holds. A chip with too little EEPROM is left alone.
void putIdentityElementId(BootloaderModel& model, std::uint32_t elementId)
{
    if (model.chip().eepromSize < BootloaderIdentity::EepromOffset + 16)
        return;
    const auto record = BootloaderIdentity{elementId}.encode();
    model.setEeprom(BootloaderIdentity::EepromOffset + 6, std::span<const std::uint8_t>(record.data() + 6, 4));
}

} // namespace

// Fills the gaps of the description first, since the channel table, factory values and
// configuration blocks are derived from it; the scenario's own values come last and overwrite the
// generated ones. No lock is needed, as no other thread can know the object yet.
SimUnit::SimUnit(SimUnitDescription description)
    : description_(std::move(description)), minor_(std::make_unique<MinorUpgradeStore>())
{
    if (description_.name.empty())
        description_.name = JOXConfigManager::getUnitName(description_.vendorId, description_.hwType, false, false);
    if (description_.channelParamCounts.empty())
        description_.channelParamCounts.push_back(0);
    channels_.resize(description_.channelParamCounts.size());
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (std::uint8_t id = 0; id < description_.channelParamCounts[c]; ++id) {
            // `ids` and `values` grow together: the position of an id in one is the position of
            // its value in the other, which factoryParam and setFactoryParam rely on. Id 3 on
            // channel 1 gives 300 - 600 + 7 = -293 when wide, and otherwise 51 + 5 + 22 = 78 for
            // type 22.
            channels_[c].ids.push_back(id);
            // Distinct, reproducible factory values per model, channel and id.
            const int value = description_.wide ? id * 100 - 600 + static_cast<int>(c) * 7
                                         : (id * 17 + static_cast<int>(c) * 5 + description_.hwType) % 256;
            channels_[c].values.push_back(static_cast<std::int16_t>(value));
        }
    }
    std::vector<std::uint8_t> id;
    putU32(id, description_.elementId);
    configExt_[ConfigExtIndex::ElementId] = id;
    // The modulo keeps the last byte between 10 and 209, so the cast loses nothing; element 1001
    // gets 192.168.1.11.
    configExt_[ConfigExtIndex::Ip] = {192, 168, 1, static_cast<std::uint8_t>(10 + description_.elementId % 200)};
    // 0x02 marks the address as locally administered, and the last three bytes come from the
    // element ID: 1001 gives 00 03 E9.
    configExt_[ConfigExtIndex::Mac] = {0x02, 0x56, 0x58, static_cast<std::uint8_t>(description_.elementId >> 16),
                                       static_cast<std::uint8_t>(description_.elementId >> 8),
                                       static_cast<std::uint8_t>(description_.elementId)};
    configExt_[ConfigExtIndex::UdpPort] = {0x50, 0xC3};
    configExt_[ConfigExtIndex::DhcpState] = {0};
    configExt_[ConfigExtIndex::IpDhcp] = {0, 0, 0, 0};
    configExt_[ConfigExtIndex::Uptime] = {125, 0, 0, 0};
    configExt_[ConfigExtIndex::CommunicationMode] = {0};
    configExt_[ConfigExtIndex::IpMask] = {255, 255, 255, 0};
    configExt_[ConfigExtIndex::ServiceId] = {0, 0, 0, 0};
    configExt_[ConfigExtIndex::Fuses] = std::vector<std::uint8_t>(10, 0);

    const int mcuType = JOXConfigManager::getMCUType(description_.vendorId, description_.hwType);
    // Only units with an MCU type in this range get a bootloader model here; for the rest
    // `bootloader_` and `tunnel_` both stay null, which is why later code tests them before use.
    if (mcuType >= McuType::AtXmega256A3U && mcuType <= McuType::Stm32H7S7L8H6H) {
        BootloaderIdentity identity;
        identity.elementId = description_.elementId;
        identity.hwType = description_.hwType;
        identity.hwVersion = description_.hwVersion;
        identity.mcuType = static_cast<std::uint8_t>(mcuType);
        bootloader_ = std::make_shared<BootloaderModel>(BootloaderChip::forMcuType(mcuType), identity);
        tunnel_ = std::make_unique<BootloaderTunnelEndpoint>(bootloader_);
    }
    applyScenarioValues();
}

// Factory values for a channel or parameter the unit does not have are skipped silently, so the
// lists need not match the model. A switch item of type 1 and index 5 gets the key 0xFF00 | 0x80 |
// 5 = 0xFF85.
void SimUnit::applyScenarioValues()
{
    for (const SimUnitDescription::FactoryValue& v : description_.factoryValues) {
        if (v.channel >= channels_.size())
            continue;
        Channel& ch = channels_[v.channel];
        const auto it = std::find(ch.ids.begin(), ch.ids.end(), v.param);
        if (it != ch.ids.end())
            ch.values[static_cast<std::size_t>(it - ch.ids.begin())] = v.value;
    }
    // Switch items live beside the unit switches, keyed above 0xFF00.
    for (const SimUnitDescription::SwitchItem& item : description_.switchItems)
        switches_[static_cast<std::uint16_t>(0xFF00 | (item.type << 7) | (item.index & 0x7F))] = item.state ? 1 : 0;
}

// Defined here, where the private header makes MinorUpgradeStore a complete type; destroying the
// unique_ptr to it needs that.
SimUnit::~SimUnit() = default;

std::uint32_t SimUnit::elementId() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return description_.elementId;
}

ConnectionEntry SimUnit::entry() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    ConnectionEntry e;
    e.setName(description_.name);
    e.setElementId(description_.elementId);
    e.setVendorId(description_.vendorId);
    e.setNodeType(description_.nodeType);
    e.setHWType(description_.hwType);
    e.setHWVersion(description_.hwVersion);
    e.setInterface(description_.interface);
    e.setSlot(description_.slot);
    const bool inBootloader = description_.swStatus == 0;
    e.setVersion(inBootloader ? bootloaderVersionField : description_.firmware.major,
                 inBootloader ? bootloaderVersionField : description_.firmware.minor, description_.firmware.build, description_.swStatus);
    e.setParentId(description_.parentId);
    e.setStereoPartnerId(description_.stereoPartnerId);
    e.setChannelCount(description_.virtualChannels);
    for (const auto& [vid, state] : paired_)
        e.setUnitPaired(state, vid);
    for (const auto& [vid, state] : primary_)
        e.setUnitPrimaryPaired(state, vid);
    return e;
}

// Works in a fixed order: the stored element ID becomes the unit's own, the lease is drawn for
// that new ID, then the application takes over unless the unit is held in its bootloader. The
// returned ID can differ from the one before, so a caller that finds units by ID must use it.
std::uint32_t SimUnit::finishRestart()
{
    std::lock_guard<std::mutex> lock(mutex_);
    touchLocked();
    const auto& stored = configExt_[ConfigExtIndex::ElementId];
    if (stored.size() >= 4) {
        const std::uint32_t id = stored[0] | (stored[1] << 8) | (stored[2] << 16) | (static_cast<std::uint32_t>(stored[3]) << 24);
        if (id != description_.elementId) {
            // A unit that is its own parent has to follow its new ID, and the comparison needs the
            // old one, so it comes before the assignment.
            if (description_.parentId == description_.elementId)
                description_.parentId = id;
            description_.elementId = id;
            if (bootloader_)
                putIdentityElementId(*bootloader_, id);
        }
    }
    // A unit with DHCP on asks for its address while it starts.
    const auto& dhcp = configExt_[ConfigExtIndex::DhcpState];
    if (!dhcp.empty() && dhcp[0] != 0) {
        const auto lease = detail::dhcpLease(description_.elementId);
        configExt_[ConfigExtIndex::IpDhcp].assign(lease.begin(), lease.end());
    } else {
        configExt_[ConfigExtIndex::IpDhcp] = {0, 0, 0, 0};
    }
    if (!stuckInBootloader_) {
        description_.swStatus = 1;
        if (bootloader_) {
            if (const auto version = bootloader_->applicationVersion())
                description_.firmware = *version;
        }
    }
    if (bootloader_) {
        bootloader_->reset();
        tunnel_->reset();
    }
    return description_.elementId;
}

// A stuck bootloader is a lasting flag rather than a queued fault: it does not wait for a matching
// frame but puts the unit into its bootloader at once, and finishRestart then leaves the status at
// 0. The response is dropped because no request is being answered.
void SimUnit::addFault(const SimFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fault.kind == SimFault::Kind::StuckInBootloader) {
        stuckInBootloader_ = true;
        SimResponse unused;
        if (description_.swStatus != 0)
            enterBootloaderLocked(unused);
        return;
    }
    faults_.push_back(fault);
}

// Lifting the flag does not start the application by itself; that is left to the next
// finishRestart.
void SimUnit::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
    stuckInBootloader_ = false;
}

std::vector<std::vector<std::uint8_t>> SimUnit::journal() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {journal_.begin(), journal_.end()};
}

std::optional<std::int16_t> SimUnit::factoryParam(std::uint8_t channel, std::uint8_t id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel >= channels_.size())
        return std::nullopt;
    const Channel& ch = channels_[channel];
    const auto it = std::find(ch.ids.begin(), ch.ids.end(), id);
    if (it == ch.ids.end())
        return std::nullopt;
    return ch.values[static_cast<std::size_t>(it - ch.ids.begin())];
}

void SimUnit::setFactoryParam(std::uint8_t channel, std::uint8_t id, std::int16_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel >= channels_.size())
        return;
    Channel& ch = channels_[channel];
    const auto it = std::find(ch.ids.begin(), ch.ids.end(), id);
    if (it != ch.ids.end())
        ch.values[static_cast<std::size_t>(it - ch.ids.begin())] = value;
}

std::optional<std::uint8_t> SimUnit::liveParam(std::uint8_t id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = live_.find(id);
    if (it == live_.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::uint8_t> SimUnit::configExt(std::uint8_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = configExt_.find(index);
    return it == configExt_.end() ? std::vector<std::uint8_t>{} : it->second;
}

bool SimUnit::inBootloader() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return description_.swStatus == 0;
}

std::uint16_t SimUnit::unitSwitch(std::uint16_t key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = switches_.find(key);
    return it == switches_.end() ? 0 : it->second;
}

bool SimUnit::selected() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return selected_;
}

bool SimUnit::adminAccess() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return admin_;
}

void SimUnit::setPaired(std::uint8_t vid, bool paired)
{
    std::lock_guard<std::mutex> lock(mutex_);
    touchLocked();
    paired_[vid] = paired;
}

// Returns the first queued fault that matches the frame type and is due; a messageType of 0
// matches every frame. A matching entry that still waits uses up one `after` as the search passes:
// with after 2, two matching frames go by and the third is hit. Entries behind the returned one
// are not counted down.
std::optional<SimFault> SimUnit::takeFault(std::uint8_t type)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->messageType != 0 && it->messageType != type)
            continue;
        if (it->after > 0) {
            --it->after;
            continue;
        }
        // Copied first, because the entry may be erased before the return. A `remaining` of -1
        // skips the countdown and stays queued.
        SimFault fault = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// On a channel the frame takes the wrapper type, and channel and real type go in front of the
// payload as two bytes that count in the length: 3 payload bytes give a length of 5. The caller
// holds the lock.
std::vector<std::uint8_t> SimUnit::replyFrame(std::uint8_t type, std::uint8_t sequence,
                                              const std::vector<std::uint8_t>& payload, std::uint8_t channel) const
{
    const bool wrapped = channel != MessageFrame::NoChannel;
    const std::size_t length = payload.size() + (wrapped ? 2 : 0);
    std::vector<std::uint8_t> frame;
    frame.reserve(MessageFrame::HeaderSize + length);
    frame.push_back(MessageFrame::Version);
    frame.push_back(wrapped ? MessageFrame::ChannelWrapperType : type);
    putU16(frame, static_cast<std::uint16_t>(length));
    putU32(frame, description_.elementId);
    putU32(frame, MessageFrame::DefaultAddressB);
    frame.push_back(sequence);
    if (wrapped) {
        frame.push_back(channel);
        frame.push_back(type);
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// A generic reply is never wrapped in a channel. Its four payload bytes are the value, the detail
// with its low byte first, and the type it answers.
std::vector<std::uint8_t> SimUnit::genericReply(std::uint8_t sequence, std::uint8_t answered, std::uint8_t value,
                                                std::uint16_t detail) const
{
    std::vector<std::uint8_t> payload{value};
    putU16(payload, detail);
    payload.push_back(answered);
    return replyFrame(UnitReply::Generic, sequence, payload, MessageFrame::NoChannel);
}

SimResponse SimUnit::handleFrame(std::span<const std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    touchLocked();
    // Recorded before any parsing or fault, so the journal also holds frames that were never
    // answered. The oldest entry goes first, which keeps the list within `journalLimit`.
    if (journal_.size() >= journalLimit)
        journal_.pop_front();
    journal_.emplace_back(bytes.begin(), bytes.end());

    SimResponse response;
    if (takePairEndLocked(bytes))
        return response;
    // Minor-upgrade frames (type 52) do not count their two marker bytes in
    // the header's length field; every other frame is a plain unit frame.
    MessageHeader header;
    const bool minorFrame = UnitFrameParser::readHeader(bytes, header) && header.version == MessageFrame::Version &&
                            header.type == MessageType::MinorUpgradeFrame &&
                            bytes.size() == MessageFrame::HeaderSize + 2 + std::size_t{header.length};
    UnitFrame frame;
    if (!minorFrame) {
        // A frame that does not parse gets no answer, and it uses up no fault.
        if (UnitFrameParser::parseExact(bytes, frame) != FrameStatus::Ok)
            return response;
        header = frame.header;
    }
    const std::uint8_t type = minorFrame ? header.type : frame.type;

    // Taken before the frame is handled: for NoReply, Disconnect and Refuse the method returns
    // early and the request never reaches the handlers.
    const std::optional<SimFault> fault = takeFault(type);
    if (fault) {
        switch (fault->kind) {
        case SimFault::Kind::NoReply:
            return response;
        case SimFault::Kind::Disconnect:
            response.disconnect = true;
            response.disconnectMs = fault->delayMs;
            return response;
        case SimFault::Kind::Refuse:
            if (!minorFrame && type == MessageType::ConfigExtSet) {
                refuseConfigExt(frame, response);
                return response;
            }
            response.replies.push_back(
                {genericReply(header.sequence, type, 0, fault->cause != 0 ? fault->cause : ReplyDetail::Refused), 0});
            return response;
        case SimFault::Kind::Notify:
            // Sent before the answer, unnumbered, as units announce their own changes.
            response.replies.push_back(
                {replyFrame(static_cast<std::uint8_t>(fault->cause), 0, {}, MessageFrame::NoChannel), 0});
            break;
        // LateReply has to let the request run first and delays its replies below;
        // StuckInBootloader is turned into a flag by addFault and needs nothing here.
        case SimFault::Kind::LateReply:
        case SimFault::Kind::StuckInBootloader:
            break;
        }
    }
    if (minorFrame || type == MessageType::MinorUpgradeRequest)
        handleMinorUpgradeLocked(bytes, header, response);
    else
        handleLocked(frame, response);
    if (fault && fault->kind == SimFault::Kind::LateReply)
        for (auto& reply : response.replies)
            reply.delayMs = fault->delayMs;
    return response;
}

void SimUnit::refuseConfigExt(const UnitFrame& frame, SimResponse& response) const
{
    // A unit refusing a set answers with its result list, every entry refused.
    ConfigExtView view;
    if (ConfigExtView::parse(frame.body, view) != FrameStatus::Ok) {
        response.replies.push_back({genericReply(frame.header.sequence, frame.type, 0, ReplyDetail::Refused), 0});
        return;
    }
    // The count comes first, then two bytes per entry, its id and a 0: refusing blocks 2 and 5
    // gives 02 02 00 05 00.
    std::vector<std::uint8_t> payload{view.count()};
    ConfigExtEntry item;
    while (view.next(item)) {
        payload.push_back(item.id);
        payload.push_back(0);
    }
    response.replies.push_back(
        {replyFrame(UnitReply::ConfigExtSetResult, frame.header.sequence, payload, MessageFrame::NoChannel), 0});
}

// entryChanged compares with the old status, so it has to be set before the status is cleared. A
// unit already in its bootloader reports no change, yet model and tunnel are reset again.
void SimUnit::enterBootloaderLocked(SimResponse& response)
{
    response.entryChanged = description_.swStatus != 0;
    description_.swStatus = 0;
    if (bootloader_) {
        bootloader_->reset();
        tunnel_->reset();
    }
}

// A unit without a bootloader model has no tunnel and refuses just as it does for a frame that
// cannot be decoded. An answer of kind None sends nothing, but the restart check after the switch
// still applies to it.
void SimUnit::answerTunnel(const UnitFrame& frame, SimResponse& response)
{
    const std::uint8_t seq = frame.header.sequence;
    const std::optional<BootloaderTunnelEndpoint::Frame> decoded =
        tunnel_ ? BootloaderTunnelEndpoint::decode(frame) : std::nullopt;
    if (!decoded) {
        response.replies.push_back({genericReply(seq, frame.type, 0, ReplyDetail::Refused), 0});
        return;
    }
    const BootloaderTunnelEndpoint::Answer answer = tunnel_->handle(*decoded);
    switch (answer.kind) {
    case BootloaderTunnelEndpoint::Answer::Kind::None:
        break;
    case BootloaderTunnelEndpoint::Answer::Kind::Flag:
        response.replies.push_back({genericReply(seq, frame.type, answer.flag ? 1 : 0,
                                                 answer.flag ? ReplyDetail::None : ReplyDetail::Refused),
                                    0});
        break;
    case BootloaderTunnelEndpoint::Answer::Kind::Part: {
        std::vector<std::uint8_t> payload{answer.status, answer.partIndex, answer.partCount};
        putU16(payload, static_cast<std::uint16_t>(answer.data.size()));
        payload.insert(payload.end(), answer.data.begin(), answer.data.end());
        response.replies.push_back({replyFrame(UnitReply::TunnelPart, seq, payload, MessageFrame::NoChannel), 0});
        break;
    }
    }
    // The bootloader left DFU mode: the unit restarts into its application.
    if (answer.applicationStarted)
        response.restart = true;
}

} // namespace JOX::sim
