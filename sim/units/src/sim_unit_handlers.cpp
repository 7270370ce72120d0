// One handler per message type a running (or bootloader) simulated unit
// takes, chosen through a table indexed by the frame's type.
#include "sim_unit_handlers_p.h"

#include "config_ext_rules_p.h"
#include "sim_bytes_p.h"

#include <sim_bootloader/bootloader_model.h>

#include <sim_units/unit_protocol.h>
#include <unit/config_ext_view.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>

#include <algorithm>
#include <array>

namespace JOX::sim {

// The reply is a count byte, a byte left at 0, then the entries: an id with a 16-bit value for a
// wide query, or an id with the low byte of the value for a narrow one. Narrow ids 5 and 9 with
// values 1 and 300 give 2, 0, 5, 1, 9, 44.
void SimUnit::Handlers::hwConfigQuery(const Call& call)
{
    const bool wide = call.frame.type == MessageType::HwConfigQuery16;
    const std::uint8_t channel = call.channelOrZero();
    std::vector<std::uint8_t> payload{0, 0};
    // A query of the other width, or for a channel the unit does not
    // have, is answered with an empty list.
    if (wide == call.unit.description_.wide && channel < call.unit.channels_.size()) {
        const Channel& ch = call.unit.channels_[channel];
        payload[0] = static_cast<std::uint8_t>(ch.ids.size());
        for (std::size_t k = 0; k < ch.ids.size(); ++k) {
            // With three entries, reversing reads index 2, then 1, then 0. Id and value are both
            // taken at `i`, so a pair stays together in either order.
            const std::size_t i = call.unit.description_.reverseEntries ? ch.ids.size() - 1 - k : k;
            payload.push_back(ch.ids[i]);
            if (wide)
                le::putU16(payload, static_cast<std::uint16_t>(ch.values[i]));
            else
                payload.push_back(static_cast<std::uint8_t>(ch.values[i] & 0xFF));
        }
    }
    call.reply(wide ? MessageType::HwConfig16 : MessageType::HwConfig8, payload, call.frame.channel);
}

// Stores entries one at a time, without rollback: an unknown id is skipped and the entries around
// it still take effect. An ack of 0 with UnknownParameter therefore means that at least one entry
// was not stored, while Refused means that nothing was touched.
void SimUnit::Handlers::hwConfigSet(const Call& call)
{
    const bool wide = call.frame.type == MessageType::HwConfig16;
    ParamListView list;
    const std::uint8_t channel = call.channelOrZero();
    if (ParamListView::parse(call.frame.body, wide, list) != FrameStatus::Ok || wide != call.unit.description_.wide ||
        channel >= call.unit.channels_.size()) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    Channel& ch = call.unit.channels_[channel];
    bool allKnown = true;
    for (std::size_t i = 0; i < list.count(); ++i) {
        const std::uint8_t id = wide ? list.wideAt(i).id : list.narrowAt(i).id;
        const std::int16_t value = wide ? list.wideAt(i).value : static_cast<std::int16_t>(list.narrowAt(i).value);
        const auto it = std::find(ch.ids.begin(), ch.ids.end(), id);
        if (it == ch.ids.end()) {
            allKnown = false;
            continue;
        }
        // `ids` and `values` run in parallel, so the position of the id found is also the index of
        // its value.
        ch.values[static_cast<std::size_t>(it - ch.ids.begin())] = value;
    }
    call.ack(allKnown ? 1 : 0, allKnown ? ReplyDetail::None : ReplyDetail::UnknownParameter);
}

// Splits three ways. A ParamChange from a plug-in's link goes to `linkParamChange`, any other
// ParamChange updates the live values, and a FactoryParamChange overwrites the stored
// configuration of channel 0. The link test comes before parsing, so the link handler gets the
// frame body unchecked.
void SimUnit::Handlers::paramChange(const Call& call)
{
    if (call.frame.type == MessageType::ParamChange && fromClient(call)) {
        linkParamChange(call);
        return;
    }
    ParamListView list;
    if (ParamListView::parse(call.frame.body, false, list) != FrameStatus::Ok) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const bool live = call.frame.type == MessageType::ParamChange;
    bool allKnown = true;
    for (std::size_t i = 0; i < list.count(); ++i) {
        const NarrowParam p = list.narrowAt(i);
        // Live values are kept by id without a look at the channel's list, so a live change cannot
        // end in UnknownParameter.
        if (live) {
            call.unit.live_[p.id] = p.value;
            continue;
        }
        Channel& ch = call.unit.channels_[0];
        const auto it = std::find(ch.ids.begin(), ch.ids.end(), p.id);
        if (it == ch.ids.end())
            allKnown = false;
        else
            ch.values[static_cast<std::size_t>(it - ch.ids.begin())] = p.value;
    }
    call.ack(allKnown ? 1 : 0, allKnown ? ReplyDetail::None : ReplyDetail::UnknownParameter);
}

// Judges each item by itself and reports the verdicts in one reply instead of a plain ack: the
// count, then an id and a 1 or 0 per item. Item 7 taken and item 9 turned down gives 2, 7, 1, 9,
// 0. An item turned down leaves the value stored earlier under its id as it was.
void SimUnit::Handlers::configExtSet(const Call& call)
{
    ConfigExtView view;
    if (ConfigExtView::parse(call.frame.body, view) != FrameStatus::Ok) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    std::vector<std::uint8_t> payload{view.count()};
    ConfigExtEntry item;
    while (view.next(item)) {
        const bool taken = detail::acceptsConfigExt(item.id, item.data);
        if (taken)
            call.unit.configExt_[item.id].assign(item.data.begin(), item.data.end());
        payload.push_back(item.id);
        payload.push_back(taken ? 1 : 0);
    }
    call.reply(UnitReply::ConfigExtSetResult, payload, MessageFrame::NoChannel);
}

// Replies with the index, a 16-bit length and the data. An index that was not stored yields length
// 0, not a refusal; only a body without an index is refused. The lookup uses `find`, so reading
// does not create an entry.
void SimUnit::Handlers::configExtRead(const Call& call)
{
    if (call.frame.body.empty()) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const std::uint8_t index = call.frame.body[0];
    const auto it = call.unit.configExt_.find(index);
    std::vector<std::uint8_t> payload{index};
    const std::vector<std::uint8_t> data = it == call.unit.configExt_.end() ? std::vector<std::uint8_t>{} : it->second;
    le::putU16(payload, static_cast<std::uint16_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
    call.reply(UnitReply::ConfigExtValue, payload, MessageFrame::NoChannel);
}

// The message has two meanings, chosen by `swStatus`. Nonzero means the application is running,
// and the unit is switched to its bootloader and acks; zero means it is already there, and the
// frame is passed on as bootloader traffic with no ack added here.
void SimUnit::Handlers::bootloaderConfigurator(const Call& call)
{
    if (call.unit.description_.swStatus != 0) {
        // Bootloader entry from the application.
        call.unit.enterBootloaderLocked(call.response);
        call.ack(1, ReplyDetail::None);
        return;
    }
    call.unit.answerTunnel(call.frame, call.response);
}

// With the application running there is no bootloader session to end, so the stop is acked as done
// and no state changes.
void SimUnit::Handlers::bootloaderConfiguratorStop(const Call& call)
{
    if (call.unit.description_.swStatus != 0) {
        call.ack(1, ReplyDetail::None);
        return;
    }
    call.unit.answerTunnel(call.frame, call.response);
}

// The ack carries no delay, so the host sends it right away although the unit is already marked
// absent by then. A unit without a bootloader object skips that step and still restarts.
void SimUnit::Handlers::startApplication(const Call& call)
{
    call.ack(1, ReplyDetail::None);
    if (call.unit.bootloader_)
        call.unit.bootloader_->startApplication();
    // The host reads this flag, takes the unit away for its restart delay and calls
    // `finishRestart` when the time is up.
    call.response.restart = true;
}

// Serves both tunnel message types. It answers only while `swStatus` is 0, the reverse of the
// check that `handleLocked` makes for ordinary handlers.
void SimUnit::Handlers::tunnel(const Call& call)
{
    if (call.unit.description_.swStatus != 0) {
        call.ack(0, ReplyDetail::NotInBootloader);
        return;
    }
    call.unit.answerTunnel(call.frame, call.response);
}

// The body is a little-endian 16-bit key followed by the state: 2, 0, 1 sets switch 2 to 1. Bytes
// after the third are ignored.
void SimUnit::Handlers::unitSwitch(const Call& call)
{
    if (call.frame.body.size() < 3) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    const std::uint16_t key = le::readU16(call.frame.body, 0);
    call.unit.switches_[key] = call.frame.body[2];
    call.ack(1, ReplyDetail::None);
    // A Plix reports its ADC monitoring value once its monitor switch is on.
    if (call.unit.description_.hwType == 13 && key == 2 && call.frame.body[2] != 0)
        call.response.replies.push_back({call.unit.replyFrame(UnitReply::ParameterBulk, 0,
                                                              {0x34, 0, call.unit.description_.adcValue},
                                                              MessageFrame::NoChannel),
                                         0});
}

// Shared by Select and AdminAccess: the frame type picks the member to assign, and any nonzero
// first byte sets it.
void SimUnit::Handlers::flag(const Call& call)
{
    if (call.frame.body.empty()) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    (call.frame.type == UnitRequest::Select ? call.unit.selected_ : call.unit.admin_) = call.frame.body[0] != 0;
    call.ack(1, ReplyDetail::None);
}

// Packs the two item bytes into one key: 1 and 5 become 0xFF00 | 0x80 | 5 = 0xFF85. Only the
// lowest bit of the first byte tells keys apart, as its higher bits fall on bits that 0xFF00
// already sets. `switchList` undoes this packing, so the two must change together.
void SimUnit::Handlers::switchItem(const Call& call)
{
    if (call.frame.body.size() < 3) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    // Switch items live beside the unit switches, keyed above 0xFF00.
    const auto key = static_cast<std::uint16_t>(0xFF00 | (call.frame.body[0] << 7) | (call.frame.body[1] & 0x7F));
    call.unit.switches_[key] = call.frame.body[2];
    call.ack(1, ReplyDetail::None);
}

// Unpacks the keys written by `switchItem`: 0xFF85 is listed as 1, 5 and then its state as 0 or 1.
// The first payload byte counts the entries while they are appended.
void SimUnit::Handlers::switchList(const Call& call)
{
    std::vector<std::uint8_t> payload{0};
    for (const auto& [key, state] : call.unit.switches_) {
        // Keys below 0xFF00 are plain unit switches. The count has one byte while 256 keys fit
        // from 0xFF00 up, so the list ends at 255 entries instead of letting the count wrap to 0.
        if (key < 0xFF00 || payload[0] == 255)
            continue;
        payload.push_back(static_cast<std::uint8_t>((key >> 7) & 0x01));
        payload.push_back(static_cast<std::uint8_t>(key & 0x7F));
        payload.push_back(state != 0 ? 1 : 0);
        ++payload[0];
    }
    call.reply(UnitReply::SwitchList, payload, call.frame.channel);
}

// Built once, on first use; C++ makes the initialisation of a local static thread-safe, so units
// may share the table. Types left out keep a null handler and `inBootloader` false, which
// `handleLocked` relies on to refuse them.
const std::array<SimUnit::Handlers::Entry, 256>& SimUnit::Handlers::table()
{
    static const std::array<Entry, 256> entries = [] {
        std::array<Entry, 256> t{};
        t[MessageType::HwConfigQuery8] = {&hwConfigQuery, false};
        t[MessageType::HwConfigQuery16] = {&hwConfigQuery, false};
        t[MessageType::HwConfig8] = {&hwConfigSet, false};
        t[MessageType::HwConfig16] = {&hwConfigSet, false};
        t[MessageType::ParamChange] = {&paramChange, false};
        t[MessageType::FactoryParamChange] = {&paramChange, false};
        t[MessageType::ConfigExtSet] = {&configExtSet, false};
        t[UnitRequest::ConfigExtRead] = {&configExtRead, false};
        t[MessageType::BootloaderConfigurator] = {&bootloaderConfigurator, true};
        t[MessageType::BootloaderConfiguratorStop] = {&bootloaderConfiguratorStop, true};
        t[UnitRequest::StartApplication] = {&startApplication, true};
        t[MessageType::BootloaderConnector] = {&tunnel, true};
        t[UnitRequest::TunnelPart] = {&tunnel, true};
        t[UnitRequest::UnitSwitch] = {&unitSwitch, false};
        t[UnitRequest::Select] = {&flag, false};
        t[UnitRequest::AdminAccess] = {&flag, false};
        t[UnitRequest::Switch] = {&switchItem, false};
        t[UnitRequest::SwitchListQuery] = {&switchList, false};
        // Runs after the entries above, so a link handler entered for a type already listed would
        // replace it.
        addLinkHandlers(t);
        return t;
    }();
    return entries;
}

// The bootloader check comes before the null check, so in the bootloader an unknown type is
// answered with InBootloader, and with Refused only while the application runs. Handlers touch the
// unit's members directly, so the unit must stay locked for the whole call.
void SimUnit::handleLocked(const UnitFrame& frame, SimResponse& response)
{
    const Handlers::Call call{*this, frame, response};
    const Handlers::Entry& entry = Handlers::table()[frame.type];
    if (description_.swStatus == 0 && !entry.inBootloader) {
        call.ack(0, ReplyDetail::InBootloader);
        return;
    }
    if (entry.handler == nullptr) {
        call.ack(0, ReplyDetail::Refused);
        return;
    }
    entry.handler(call);
}

} // namespace JOX::sim
