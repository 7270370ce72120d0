// What a simulated unit does for the plug-ins linked to it: pairing (one
// primary client per virtual channel, mirrors alongside), parameter writes
// from a client (not acknowledged: a client's generic-reply listener reads
// 67 as the unit's client mode), parameter states, channel names, audio
// levels, events and modes kept for inspection, and the answers to its
// state and mode queries.
#include "sim_unit_handlers_p.h"

#include "sim_bytes_p.h"

#include <sim_units/unit_protocol.h>
#include <unit/param_list_view.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace JOX::sim {
namespace {

// Frames that carry no channel are filed under this vid.
constexpr std::uint8_t wholeUnit = 250;
// Pairing folds this vid onto 250 through pairKey; the parameter, setup and mode records keep it
// as sent.
constexpr std::uint8_t allChannels = 249;
// Any other mode value in a pair request competes for the single primary place.
constexpr std::uint8_t mirrorMode = 2;

/// The vid a frame addresses: its channel when wrapped, else the whole unit.
std::uint8_t vidOf(const UnitFrame& frame)
{
    // A frame wrapped for channel 3 gives 3, an unwrapped one gives 250.
    return frame.channel == MessageFrame::NoChannel ? wholeUnit : frame.channel;
}

/// Pairings of the whole unit and of all channels count as one.
std::uint8_t pairKey(std::uint8_t vid)
{
    // A client that is primary for 249 therefore blocks another client's primary pairing for 250,
    // and the other way round.
    return vid == allChannels ? wholeUnit : vid;
}

} // namespace

// A client is told apart by an address B other than the default one.
bool SimUnit::Handlers::fromClient(const Call& call)
{
    return call.frame.header.addressB != MessageFrame::DefaultAddressB;
}

// Files every parameter of the list under the frame's vid, in both values and current, and sends
// no reply. parametersState also updates current but leaves values alone, so values shows what
// arrived as writes.
void SimUnit::Handlers::linkParamChange(const Call& call)
{
    const bool wide = call.frame.type == UnitRequest::ParamChangeHigh;
    ParamListView list;
    // Parsing comes before the records are looked up, so a list that does not parse changes
    // nothing.
    if (ParamListView::parse(call.frame.body, wide, list) != FrameStatus::Ok)
        return;
    auto& values = call.unit.link_.values[vidOf(call.frame)];
    auto& current = call.unit.link_.current[vidOf(call.frame)];
    for (std::size_t i = 0; i < list.count(); ++i) {
        if (wide) {
            const WideParam p = list.wideAt(i);
            values[p.id] = static_cast<std::uint16_t>(p.value);
            current[p.id] = static_cast<std::uint16_t>(p.value);
        } else {
            const NarrowParam p = list.narrowAt(i);
            values[p.id] = p.value;
            current[p.id] = p.value;
            // live_ follows just the plain change for the whole unit. Parameter 5 written for
            // channel 2, or sent with the flagged type, lands in the link records and leaves live_
            // as it was.
            if (call.frame.type == MessageType::ParamChange && vidOf(call.frame) == wholeUnit)
                call.unit.live_[p.id] = p.value;
        }
    }
}

// Takes an 11-byte body: the client id in bytes 0 to 3, the vid in byte 9 and the mode in byte 10;
// the bytes between are not read. Each path answers with an acknowledgement, 1 for paired and 0
// for refused.
void SimUnit::Handlers::pair(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() != 11) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const std::uint32_t client = le::readU32(body, 0);
    const std::uint8_t vid = body[9];
    const std::uint8_t mode = body[10];
    SimLinkState& link = call.unit.link_;
    const std::uint8_t key = pairKey(vid);
    if (mode == mirrorMode) {
        auto& mirrors = link.mirrorClients[key];
        // A mirror that pairs again is not listed twice but is still acknowledged. Mirrors never
        // meet the primary check below, so they can join while another client is primary.
        if (std::find(mirrors.begin(), mirrors.end(), client) == mirrors.end())
            mirrors.push_back(client);
    } else {
        const auto it = link.primaryClients.find(key);
        // The holder may pair again; a different client is turned away before anything is written,
        // so a refusal leaves the pairing as it was.
        if (it != link.primaryClients.end() && it->second != client) {
            call.ack(0, ReplyDetail::PairTaken);
            return;
        }
        link.primaryClients[key] = client;
        call.unit.primary_[vid] = true;
    }
    call.unit.paired_[vid] = true;
    call.response.entryChanged = true;
    call.ack(1, ReplyDetail::None);
}

// Takes the client id and then the vid, and removes the client from both roles it may hold.
// Nothing is acknowledged, and a body of another length is dropped.
void SimUnit::Handlers::unpair(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() != 5)
        return;
    const std::uint32_t client = le::readU32(body, 0);
    const std::uint8_t vid = body[4];
    SimLinkState& link = call.unit.link_;
    const std::uint8_t key = pairKey(vid);
    const auto it = link.primaryClients.find(key);
    // Just the holder can give up the primary place; an unpair from another client leaves it in
    // force.
    if (it != link.primaryClients.end() && it->second == client) {
        link.primaryClients.erase(it);
        call.unit.primary_[vid] = false;
    }
    std::erase(link.mirrorClients[key], client);
    // When the primary leaves and one mirror stays, the vid still counts as paired and no entry
    // change is reported.
    const bool stillPaired = link.primaryClients.count(key) != 0 || !link.mirrorClients[key].empty();
    // Testing the old flag as well reports the change once, at the step from paired to not paired,
    // and not again for a repeated unpair.
    if (!stillPaired && call.unit.paired_[vid]) {
        call.unit.paired_[vid] = false;
        call.response.entryChanged = true;
    }
}

// Events are appended in order of arrival: one byte, a 16-bit value, one byte. Other lengths are
// dropped without a reply.
void SimUnit::Handlers::paramEvent(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() == 4)
        call.unit.link_.events.push_back({body[0], le::readU16(body, 1), body[3]});
}

// The setup comes first and its vid second; a later selection replaces the earlier one. This is a
// record only: neither current nor the active setup in states moves with it.
void SimUnit::Handlers::selectSetup(const Call& call)
{
    if (call.frame.body.size() == 2)
        call.unit.link_.selectedSetups[call.frame.body[1]] = call.frame.body[0];
}

// The vid comes last, so {1, 2, 250} is kept as modes[250] = {1, 2}. These are apart from
// unitModes_, from which unitModesQuery answers.
void SimUnit::Handlers::unitModeSet(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() == 3)
        call.unit.link_.modes[body[2]] = {body[0], body[1]};
}

void SimUnit::Handlers::unitModeStatus(const Call& call)
{
    const auto body = call.frame.body;
    // The first byte counts pairs, so a count of 2 needs exactly 5 bytes. The empty test must come
    // first because the count is read from the body. Each valid message replaces the list, and a
    // count of 0 clears it.
    if (!body.empty() && body.size() == 1 + 2 * std::size_t{body[0]})
        call.unit.link_.modeStatus.assign(body.begin() + 1, body.end());
}

// Keeps the first of two length-prefixed texts as the channel's name. The second is used only to
// check the size of the frame.
void SimUnit::Handlers::channelTexts(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() < 6)
        return;
    const std::uint8_t channel = body[4];
    const std::size_t first = body[5];
    // The first test guards the read of the second length. With a first length of 4 that byte is
    // body[10], and the whole body must be 11 + body[10] bytes long.
    if (body.size() < 6 + first + 1 || body.size() != 6 + first + 1 + body[6 + first])
        return;
    const auto name = body.subspan(6, first);
    // The name ends at its first zero byte; without one the whole field is taken.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    call.unit.link_.channelNames[channel] = std::string(name.begin(), end);
}

// Answers from the states that parametersState stored. A vid with no stored state is not refused:
// it gets a header with zero counts and no rows.
void SimUnit::Handlers::unitStateQuery(const Call& call)
{
    if (call.frame.body.size() != 1) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const std::uint8_t vid = call.frame.body[0];
    const auto it = call.unit.link_.states.find(vid);
    const SimLinkState::Setups none;
    const SimLinkState::Setups& state = it == call.unit.link_.states.end() ? none : it->second;
    // Rows hold the same numbers of entries: those of the lowest setup.
    std::set<std::uint8_t> setups;
    // A setup may have only narrow or only wide entries, so the rows come from the union of both
    // maps, in ascending order.
    for (const auto& [setup, values] : state.bytes)
        setups.insert(setup);
    for (const auto& [setup, values] : state.words)
        setups.insert(setup);
    const std::size_t byteCount = state.bytes.empty() ? 0 : state.bytes.begin()->second.size();
    const std::size_t wordCount = state.words.empty() ? 0 : state.words.begin()->second.size();
    std::vector<std::uint8_t> payload{vid, state.activeSetup, static_cast<std::uint8_t>(setups.size()),
                                      static_cast<std::uint8_t>(byteCount), static_cast<std::uint8_t>(wordCount), 0};
    for (const std::uint8_t setup : setups) {
        payload.push_back(setup);
        // Counts the entries so that each row gets exactly byteCount of them. If the lowest setup
        // has 3, a setup with 2 gets one {0, 0} pair as padding and a setup with 5 is cut to its
        // first 3.
        std::size_t written = 0;
        if (const auto b = state.bytes.find(setup); b != state.bytes.end())
            for (const auto& [id, value] : b->second)
                if (written++ < byteCount)
                    payload.insert(payload.end(), {id, value});
        for (; written < byteCount; ++written)
            payload.insert(payload.end(), {0, 0});
        written = 0;
        if (const auto w = state.words.find(setup); w != state.words.end())
            for (const auto& [id, value] : w->second)
                if (written++ < wordCount) {
                    payload.push_back(id);
                    le::putU16(payload, value);
                }
        // Wide entries take three bytes, an id and a 16-bit value, and so does their padding.
        for (; written < wordCount; ++written)
            payload.insert(payload.end(), {0, 0, 0});
    }
    // The reply goes out without a channel; the payload's first byte tells which vid it describes.
    call.reply(UnitReply::UnitState, payload, MessageFrame::NoChannel);
}

// Answers from the modes given to setUnitModes; a vid without any gets a count of 0.
void SimUnit::Handlers::unitModesQuery(const Call& call)
{
    if (call.frame.body.size() != 1) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const std::uint8_t vid = call.frame.body[0];
    std::vector<std::uint8_t> payload{vid, 0};
    if (const auto it = call.unit.unitModes_.find(vid); it != call.unit.unitModes_.end()) {
        // The count has to fit one byte, and the loop below uses the capped value, so 300 modes
        // are sent as 255 with a matching count.
        payload[1] = static_cast<std::uint8_t>(std::min<std::size_t>(it->second.size(), 255));
        for (std::size_t i = 0; i < payload[1]; ++i)
            payload.insert(payload.end(), {it->second[i][0], it->second[i][1]});
    }
    call.reply(UnitReply::UnitModes, payload, MessageFrame::NoChannel);
}

void SimUnit::Handlers::parametersState(const Call& call)
{
    // {active, setups, normal, high, 0} and the rows; the layout is checked
    // exactly, a frame that disagrees leaves nothing behind.
    const auto body = call.frame.body;
    if (body.size() < 5)
        return;
    const std::size_t setups = body[1], normal = body[2], high = body[3];
    // A row is its setup number, two bytes per narrow and three per wide entry. With 2 narrow and
    // 1 wide that is 8 bytes, so two setups make a body of 21.
    const std::size_t rowSize = 1 + 2 * normal + 3 * high;
    // The exact size is what lets the loops below read without further bounds checks.
    if (body.size() != 5 + setups * rowSize)
        return;
    SimLinkState::Setups state;
    state.activeSetup = body[0];
    for (std::size_t row = 0; row < setups; ++row) {
        const auto bytes = body.subspan(5 + row * rowSize, rowSize);
        const std::uint8_t setup = bytes[0];
        for (std::size_t i = 0; i < normal; ++i)
            state.bytes[setup][bytes[1 + 2 * i]] = bytes[2 + 2 * i];
        for (std::size_t i = 0; i < high; ++i) {
            // Wide entries follow all narrow ones: with 2 narrow entries the first wide one starts
            // at 5 and the second at 8.
            const std::size_t at = 1 + 2 * normal + 3 * i;
            state.words[setup][bytes[at]] = le::readU16(bytes, at + 1);
        }
    }
    // The setup the state makes active is what the unit runs from now on.
    auto& current = call.unit.link_.current[vidOf(call.frame)];
    // This must run before the maps are moved into kept below, since it reads the same maps.
    if (const auto b = state.bytes.find(state.activeSetup); b != state.bytes.end())
        for (const auto& [id, value] : b->second)
            current[id] = value;
    if (const auto w = state.words.find(state.activeSetup); w != state.words.end())
        for (const auto& [id, value] : w->second)
            current[id] = value;
    // A later write of some setups keeps the others the unit holds.
    SimLinkState::Setups& kept = call.unit.link_.states[vidOf(call.frame)];
    kept.activeSetup = state.activeSetup;
    // A setup's map is replaced as a whole, so a parameter it held before and the frame lacks is
    // gone.
    for (auto& [setup, values] : state.bytes)
        kept.bytes[setup] = std::move(values);
    for (auto& [setup, values] : state.words)
        kept.words[setup] = std::move(values);
}

// Reads body[4] records from byte 6 on: key, length, text, second length, second text and one more
// byte. Names are gathered locally and stored only when the whole body fits, so a broken frame
// changes no name.
void SimUnit::Handlers::channelInfo(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() < 6)
        return;
    std::map<std::uint8_t, std::string> names;
    std::size_t at = 6;
    for (std::size_t i = 0; i < body[4]; ++i) {
        if (at + 2 > body.size())
            return;
        const std::uint8_t key = body[at];
        const std::size_t length = body[at + 1];
        // The length counts a closing byte that the name leaves out, so 0 would make length - 1
        // wrap around. The last 2 covers the second length and the record's final byte.
        if (length == 0 || at + 2 + length + 2 > body.size())
            return;
        const auto name = body.subspan(at + 2, length - 1);
        names[key] = std::string(name.begin(), name.end());
        const std::size_t second = body[at + 2 + length];
        // A record at 6 with lengths 5 and 3 ends at 6 + 2 + 5 + 1 + 3 + 1 = 18.
        at += 2 + length + 1 + second + 1;
        if (at > body.size())
            return;
    }
    // Bytes left over after the last record also void the frame.
    if (at != body.size())
        return;
    for (auto& [key, name] : names)
        call.unit.link_.channelNames[key] = std::move(name);
}

void SimUnit::Handlers::audioLevels(const Call& call)
{
    const auto body = call.frame.body;
    if (body.size() < 3)
        return;
    const std::size_t count = le::readU16(body, 0);
    // Two levels need 7 bytes: the count, the slot and two 16-bit values.
    if (body.size() != 3 + 2 * count)
        return;
    SimLinkState& link = call.unit.link_;
    ++link.levelMessages;
    link.levelSlot = body[2];
    for (std::size_t i = 0; i < count; ++i)
        link.levels.push_back(le::readU16(body, 3 + 2 * i));
    // Levels pile up across messages, and the oldest go first once the limit is passed.
    // levelMessages still counts every accepted message.
    if (link.levels.size() > SimLinkState::levelLimit)
        link.levels.erase(link.levels.begin(),
                          link.levels.begin() + static_cast<std::ptrdiff_t>(link.levels.size() - SimLinkState::levelLimit));
}

// Both change types share one handler, which tells them apart by the frame's type. Entries of
// other request types stay as the caller set them.
void SimUnit::Handlers::addLinkHandlers(std::array<Entry, 256>& table)
{
    table[UnitRequest::ParamChangeFlagged] = {&linkParamChange, false};
    table[UnitRequest::ParamChangeHigh] = {&linkParamChange, false};
    table[UnitRequest::Pair] = {&pair, false};
    table[UnitRequest::Unpair] = {&unpair, false};
    table[UnitRequest::ParamEvent] = {&paramEvent, false};
    table[UnitRequest::SelectSetup] = {&selectSetup, false};
    table[UnitRequest::UnitModeSet] = {&unitModeSet, false};
    table[UnitRequest::UnitModeStatus] = {&unitModeStatus, false};
    table[UnitRequest::ChannelTexts] = {&channelTexts, false};
    table[UnitRequest::UnitStateQuery] = {&unitStateQuery, false};
    table[UnitRequest::UnitModesQuery] = {&unitModesQuery, false};
    table[UnitRequest::ParametersState] = {&parametersState, false};
    table[UnitRequest::ChannelInfo] = {&channelInfo, false};
    table[UnitRequest::AudioLevels] = {&audioLevels, false};
}

// The unit's own operations of the link ---------------------------------------

SimLinkState SimUnit::linkState() const
{
    // The caller gets a copy made under the lock, which later frames do not alter.
    std::lock_guard<std::mutex> lock(mutex_);
    return link_;
}

// Replaces the vid's whole list, which unitModesQuery then reports.
void SimUnit::setUnitModes(std::uint8_t vid, std::vector<std::array<std::uint8_t, 2>> modes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    unitModes_[vid] = std::move(modes);
}

// Ends the primary pairing from the unit's side and returns the frame that tells of it, for the
// caller to pass on. The result is empty if there is no primary. Mirrors stay, and keep the vid
// paired.
std::vector<std::uint8_t> SimUnit::dropClient(std::uint8_t vid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    touchLocked();
    const auto it = link_.primaryClients.find(pairKey(vid));
    if (it == link_.primaryClients.end())
        return {};
    // The id is copied first because erasing the entry invalidates the iterator.
    const std::uint32_t client = it->second;
    link_.primaryClients.erase(it);
    primary_[vid] = false;
    paired_[vid] = !link_.mirrorClients[pairKey(vid)].empty();
    std::vector<std::uint8_t> payload;
    le::putU32(payload, client);
    payload.push_back(0);
    le::putU16(payload, 0);
    return replyFrame(UnitReply::PairState, 0, payload, MessageFrame::NoChannel);
}

std::vector<std::uint8_t> SimUnit::reportFrame(std::uint8_t type, const std::vector<std::uint8_t>& payload) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return replyFrame(type, 0, payload, MessageFrame::NoChannel);
}

// Records the one body byte of a pair-end frame; any other frame gives false and leaves no trace.
// It takes no lock itself, so the caller must hold mutex_.
bool SimUnit::takePairEndLocked(std::span<const std::uint8_t> bytes)
{
    // The size test comes first and keeps the reads after it in bounds.
    if (bytes.size() != MessageFrame::HeaderSize + 1 || bytes[0] != UnitRequest::PairEndVersion ||
        bytes[1] != UnitRequest::PairEndType || le::readU16(bytes, 2) != 1)
        return false;
    link_.pairEnds.push_back(bytes[MessageFrame::HeaderSize]);
    return true;
}

} // namespace JOX::sim
