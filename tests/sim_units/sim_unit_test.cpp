// The data-driven unit model: every hardware type answers with real frames.
#include <sim_bootloader/application_stamp.h>
#include <sim_bootloader/bootloader_model.h>
#include <core/jox_config_manager.h>
#include <sim_units/sim_unit.h>
#include <sim_units/unit_model.h>
#include <sim_units/unit_protocol.h>
#include <unit/config_ext_set_request.h>
#include <unit/default_send_msg.h>
#include <unit/hw_config.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

// Turns a message into the raw bytes a unit receives. The size is set by serialize, so the copy
// must come after that call.
Bytes bytesOf(IMessage& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(p, p + size);
}

Bytes query(std::uint32_t id, std::uint8_t channel, bool wide)
{
    DefaultSendMsg request;
    // Request 61 asks for wide parameters and 48 for narrow ones; the replies are types 60 and 49.
    EXPECT_TRUE(request.buildRequest(id, channel, wide ? 61 : 48, true));
    return bytesOf(request);
}

// The 13-byte header by hand, for requests that have no message class here. Length, ID and the
// sender 0xFFFC go low byte first, so a payload of 300 bytes is written as 0x2C, 0x01.
Bytes header(std::uint8_t type, std::uint32_t id, std::uint8_t sequence, std::size_t payloadLength)
{
    return {1,
            type,
            static_cast<std::uint8_t>(payloadLength),
            static_cast<std::uint8_t>(payloadLength >> 8),
            static_cast<std::uint8_t>(id),
            static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 24),
            0xFC,
            0xFF,
            0,
            0,
            sequence};
}

/// A one-part tunnelled DFU request: OUT with `data`, or IN asking for
/// `wanted` bytes.
Bytes dfuFrame(std::uint32_t id, std::uint8_t sequence, bool in, std::uint8_t request, const Bytes& data,
               std::uint16_t wanted = 0)
{
    // The total is the size of the whole transfer and n the part carried in this frame. An IN
    // request for 6 bytes has total 6 and n 0; an OUT request with 6 bytes has 6 for both.
    const std::uint16_t total = in ? wanted : static_cast<std::uint16_t>(data.size());
    const std::uint16_t n = in ? 0 : static_cast<std::uint16_t>(data.size());
    // Twelve field bytes precede the data, so an OUT request with 6 data bytes announces a payload
    // of 18.
    Bytes frame = header(19, id, sequence, 12 + n);
    // 0xA1 and 0x21 are the USB request types for a class request to an interface; the top bit
    // marks data flowing to the host.
    const Bytes fields{1,
                       0,
                       static_cast<std::uint8_t>(in ? 0xA1 : 0x21),
                       request,
                       0,
                       0,
                       0,
                       0,
                       static_cast<std::uint8_t>(total),
                       static_cast<std::uint8_t>(total >> 8),
                       static_cast<std::uint8_t>(n),
                       static_cast<std::uint8_t>(n >> 8)};
    frame.insert(frame.end(), fields.begin(), fields.end());
    if (!in)
        frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// Asks for one part of an answer that did not fit in a single frame. Parts are numbered from 0.
Bytes partRequest(std::uint32_t id, std::uint8_t sequence, std::uint8_t part)
{
    Bytes frame = header(20, id, sequence, 1);
    frame.push_back(part);
    return frame;
}

/// The FLIP program command for `data` at FLASH index `first` (page 0).
Bytes programCommand(std::uint16_t first, const Bytes& data)
{
    // The end index is inclusive, hence the minus one. The data must not be empty, and the end
    // must fit in 16 bits.
    const std::uint16_t last = static_cast<std::uint16_t>(first + data.size() - 1);
    // The data starts behind a 64-byte block plus first % 64 filler bytes, which keeps its
    // position within a 64-byte step. For index 100 that is 64 + 36 = 100 zero bytes before the
    // data.
    Bytes command(64 + first % 64, 0);
    command[0] = 0x01;
    // Addresses inside the command go high byte first, unlike the fields of the unit frame around
    // it.
    command[2] = static_cast<std::uint8_t>(first >> 8);
    command[3] = static_cast<std::uint8_t>(first);
    command[4] = static_cast<std::uint8_t>(last >> 8);
    command[5] = static_cast<std::uint8_t>(last);
    command.insert(command.end(), data.begin(), data.end());
    // Sixteen closing bytes with the DFU signature follow the data and are not programmed.
    const Bytes suffix{0, 0, 0, 0, 0x10, 'D', 'F', 'U', 0x01, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    command.insert(command.end(), suffix.begin(), suffix.end());
    return command;
}

/// One reply frame, decoded into a copy.
struct Reply {
    std::uint8_t type = 0;
    std::uint8_t sequence = 0;
    // Holds its own bytes, because the callers often pass a temporary response that is gone when
    // the body is read.
    Bytes body;
};

/// The single reply of a response.
Reply onlyReply(const SimResponse& response)
{
    Reply reply;
    EXPECT_EQ(response.replies.size(), 1u);
    UnitFrame frame;
    // The count is tested again because a failed EXPECT does not stop the function, and replies[0]
    // must not be touched when there is none.
    if (response.replies.size() != 1 ||
        UnitFrameParser::parseExact(response.replies[0].frame, frame) != FrameStatus::Ok) {
        ADD_FAILURE() << "not one well-formed reply";
        // The body is empty here, so a caller's body.at(0) throws instead of reading outside the
        // vector.
        return reply;
    }
    reply.type = frame.type;
    reply.sequence = frame.header.sequence;
    reply.body.assign(frame.body.begin(), frame.body.end());
    return reply;
}

// Request numbers of the USB DFU class, sent as the request field of a tunnelled frame.
constexpr std::uint8_t dfuDownload = 1;
constexpr std::uint8_t dfuUpload = 2;
constexpr std::uint8_t dfuGetStatus = 3;

class EveryModelTest : public testing::TestWithParam<std::uint16_t> {};

// Takes the expected shape from the model table and asks a fresh unit of each hardware type for
// it, then writes one value and reads it back.
TEST_P(EveryModelTest, AnswersItsOwnWidthPerChannelAndKeepsWrites)
{
    const std::uint16_t type = GetParam();
    const UnitModel model = unitModelFor(type);
    SimUnit unit(SimUnitDescription::forModel(type, 500));
    const unsigned channels = model.configChannels();
    EXPECT_EQ(unit.entry().getChannelCount(), model.virtualChannels);
    EXPECT_EQ(unit.entry().getNodeType(), model.nodeType);
    for (unsigned c = 0; c < channels; ++c) {
        // Both widths are asked on purpose. The width the unit does not use must still bring a
        // well-formed reply with an empty list, not silence.
        for (const bool wide : {false, true}) {
            const Bytes request = query(500, static_cast<std::uint8_t>(c), wide);
            const SimResponse response = unit.handleFrame(request);
            ASSERT_EQ(response.replies.size(), 1u);
            UnitFrame frame;
            ASSERT_EQ(UnitFrameParser::parseExact(response.replies[0].frame, frame), FrameStatus::Ok);
            // The reply repeats the request's sequence number, which is how a sender matches the
            // two.
            EXPECT_EQ(frame.header.sequence, request[12]);
            EXPECT_EQ(frame.header.addressA, 500u);
            EXPECT_EQ(frame.channel, c);
            EXPECT_EQ(frame.type, wide ? 60 : 49);
            ParamListView list;
            ASSERT_EQ(ParamListView::parse(frame.body, wide, list), FrameStatus::Ok);
            // The comparison binds tighter than the ?:, so a model with 58 narrow parameters must
            // give 58 to the narrow query and 0 to the wide one.
            EXPECT_EQ(list.count(), wide == model.wide ? model.paramsPerChannel : 0);
        }
    }
    // Without this return, the index of the last parameter would wrap from 0 - 1 to 255.
    if (model.paramsPerChannel == 0)
        return;
    // A write of the last parameter of the last channel reads back.
    const std::uint8_t last = static_cast<std::uint8_t>(model.paramsPerChannel - 1);
    const std::uint8_t channel = static_cast<std::uint8_t>(channels - 1);
    Bytes write;
    if (model.wide) {
        // A negative value outside the range of a byte shows that wide entries keep both sign and
        // size.
        const WideParam entry{last, -1234};
        HWConfig message(0xFFFC, 500, channel, &entry, 1);
        write = bytesOf(message);
    } else {
        // 201 is above 127, so a narrow value read as a signed byte would come back negative.
        const NarrowParam entry{last, 201};
        HWConfig message(0xFFFC, 500, channel, &entry, 1);
        write = bytesOf(message);
    }
    unit.handleFrame(write);
    // Read from the unit directly, so a write that was acknowledged but not stored would fail
    // here.
    EXPECT_EQ(unit.factoryParam(channel, last), model.wide ? -1234 : 201);
}

TEST_P(EveryModelTest, CarriesTheBootloaderOfItsMicrocontroller)
{
    const std::uint16_t type = GetParam();
    // Four different bytes in the ID, and two in the hardware version, reveal their byte order in
    // the identity record below.
    SimUnitDescription description = SimUnitDescription::forModel(type, 0x01020304);
    description.hwVersion = 0x0506;
    SimUnit unit(description);
    // The microcontroller is looked up independently of the unit, which gives the test something
    // to compare the bootloader with.
    const int mcu = JOXConfigManager::getMCUType(description.vendorId, type);
    const auto bootloader = unit.bootloader();

    // Request 17 puts the unit into its bootloader. The entry changes with it: status 0 and a
    // version of 0xFFFF.0xFFFF instead of the application's.
    const SimResponse entered = unit.handleFrame(header(17, 0x01020304, 1, 0));
    EXPECT_TRUE(entered.entryChanged);
    EXPECT_EQ(onlyReply(entered).body.at(0), 1) << "bootloader entry is acknowledged";
    const ConnectionEntry e = unit.entry();
    EXPECT_EQ(e.getSWStatus(), 0);
    EXPECT_EQ(e.getVersion().major, 0xFFFF);
    EXPECT_EQ(e.getVersion().minor, 0xFFFF);

    const Reply status = onlyReply(unit.handleFrame(dfuFrame(0x01020304, 2, true, dfuGetStatus, {}, 6)));
    // A type without a microcontroller still switches its status above, but it has nothing to
    // carry the tunnelled request to, so the reply is a refusal.
    if (mcu == McuType::None) {
        EXPECT_EQ(bootloader, nullptr);
        EXPECT_EQ(status.type, UnitReply::Generic);
        EXPECT_EQ(status.body.at(0), 0) << "no bootloader to carry the request";
        return;
    }
    ASSERT_NE(bootloader, nullptr);
    EXPECT_EQ(bootloader->chip().name, BootloaderChip::forMcuType(mcu).name);
    ASSERT_EQ(status.type, UnitReply::TunnelPart);
    // Five bytes describe the part and six are the DFU status: bStatus at 5, a three-byte poll
    // time, bState at 9 and the string index.
    ASSERT_EQ(status.body.size(), 5u + 6u);
    EXPECT_EQ(status.body.at(0), 1);
    EXPECT_EQ(status.body.at(5), 0) << "bStatus OK";
    EXPECT_EQ(status.body.at(9), 2) << "dfuIDLE";

    // Chips without EEPROM have no identity record to check.
    if (bootloader->chip().eepromSize == 0)
        return;
    // The checks below take iterators from one named copy; begin and end from two separate calls
    // might belong to different vectors.
    const Bytes eeprom = bootloader->eeprom();
    const Bytes record(eeprom.begin() + BootloaderIdentity::EepromOffset,
                       eeprom.begin() + BootloaderIdentity::EepromOffset + 16);
    // The record from its seventh byte on: the ID low byte first, the type in two bytes, the
    // hardware version as 06 05, a zero and the microcontroller. The types run up to 24, so the
    // type's high byte is 0.
    const Bytes expected{0x04, 0x03, 0x02, 0x01, static_cast<std::uint8_t>(type), 0, 0x06, 0x05, 0,
                         static_cast<std::uint8_t>(mcu)};
    EXPECT_EQ(Bytes(record.begin() + 6, record.end()), expected);
}

// The end of the range is exclusive: types 0 to 24 are tested.
INSTANTIATE_TEST_SUITE_P(HardwareTypes, EveryModelTest, testing::Range<std::uint16_t>(0, 25),
                         [](const auto& info) { return "type" + std::to_string(info.param); });

// The expected shape is written out by hand, not taken from the model table, so a change to that
// table is noticed.
struct FactoryShapeCase {
    std::uint16_t hwType;
    unsigned channels;
    unsigned params;
    bool wide;
};

/// The factory page of each model: the unit answers the query of its width
/// with P entries on each of its C channels, and nothing on channel C.
TEST(SimUnitTest, ModelsWithAFactoryPageHaveItsShape)
{
    const FactoryShapeCase cases[] = {{2, 2, 30, false},  {3, 1, 58, false},  {5, 1, 5, false},   {8, 1, 2, false},
                                      {9, 2, 10, false},  {11, 16, 2, true},  {12, 2, 12, false}, {13, 1, 24, false},
                                      {15, 1, 38, false}, {16, 2, 24, false}, {17, 2, 128, false}, {18, 1, 7, false},
                                      {19, 2, 30, false}, {20, 16, 33, true}, {24, 1, 2, false}};
    for (const FactoryShapeCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.hwType));
        SimUnit unit(SimUnitDescription::forModel(c.hwType, 700));
        // The bound is inclusive on purpose: the last round asks one channel beyond the model's
        // and expects an empty list.
        for (unsigned channel = 0; channel <= c.channels; ++channel) {
            const Reply reply = onlyReply(unit.handleFrame(query(700, static_cast<std::uint8_t>(channel), c.wide)));
            ParamListView list;
            ASSERT_EQ(ParamListView::parse(reply.body, c.wide, list), FrameStatus::Ok);
            EXPECT_EQ(list.count(), channel < c.channels ? c.params : 0u) << "channel " << channel;
        }
    }
}

TEST(SimUnitTest, ScenarioFactoryValuesAndSwitchItemsReplaceTheDefaults)
{
    SimUnitDescription description = SimUnitDescription::forModel(3, 701);
    // Type 3 has one channel of 58 parameters, so parameter 99 and channel 3 do not exist. Such
    // values are dropped and do not enlarge the factory page.
    description.factoryValues = {{0, 10, 44}, {0, 11, 1}, {0, 99, 5}, {3, 1, 1}};
    description.switchItems = {{0, 2, true}, {1, 7, true}, {1, 3, false}};
    SimUnit unit(description);
    EXPECT_EQ(unit.factoryParam(0, 10), 44);
    EXPECT_EQ(unit.factoryParam(0, 11), 1);
    EXPECT_EQ(unit.factoryParam(0, 99), std::nullopt) << "a parameter the model lacks is not added";

    const Reply list = onlyReply(unit.handleFrame(header(UnitRequest::SwitchListQuery, 701, 9, 0)));
    EXPECT_EQ(list.type, UnitReply::SwitchList);
    EXPECT_EQ(list.sequence, 9);
    // A count of 3, then type, index and state per item. The items come back sorted by type and
    // index: 1:3 stands before 1:7 although it was given after it.
    EXPECT_EQ(list.body, (Bytes{3, 0, 2, 1, 1, 3, 0, 1, 7, 1}));
}

TEST(SimUnitTest, PlixReportsItsAdcValueWhenItsMonitorSwitchTurnsOn)
{
    SimUnitDescription description = SimUnitDescription::forModel(13, 702);
    description.adcValue = 77;
    SimUnit unit(description);
    // Builds the same switch request twice, differing in the last byte, so on and off are compared
    // under equal conditions.
    auto switchFrame = [](std::uint8_t state) {
        Bytes frame = header(UnitRequest::UnitSwitch, 702, 4, 3);
        frame.insert(frame.end(), {2, 0, state});
        return frame;
    };
    const SimResponse on = unit.handleFrame(switchFrame(1));
    ASSERT_EQ(on.replies.size(), 2u) << "the acknowledgement and one report";
    UnitFrame report;
    ASSERT_EQ(UnitFrameParser::parseExact(on.replies[1].frame, report), FrameStatus::Ok);
    EXPECT_EQ(report.type, UnitReply::ParameterBulk);
    // The report is the unit's own message and not an answer, so it carries sequence 0 instead of
    // the request's 4.
    EXPECT_EQ(report.header.sequence, 0);
    // The last byte is the scenario's ADC value of 77.
    EXPECT_EQ(Bytes(report.body.begin(), report.body.end()), (Bytes{0x34, 0, 77}));
    EXPECT_EQ(unit.handleFrame(switchFrame(0)).replies.size(), 1u) << "off: no report";
}

TEST(SimUnitTest, EveryFrameIsJournaledEvenWhenUndecodable)
{
    SimUnit unit(SimUnitDescription::forModel(3, 7));
    // Too short for a header, so no sequence number can be answered; the frame is nevertheless
    // kept exactly as it came.
    const Bytes garbage{2, 0, 0};
    EXPECT_TRUE(unit.handleFrame(garbage).replies.empty());
    ASSERT_EQ(unit.journal().size(), 1u);
    EXPECT_EQ(unit.journal()[0], garbage);
}

TEST(SimUnitTest, BootloaderUnitRefusesApplicationRequests)
{
    SimUnitDescription description = SimUnitDescription::forModel(3, 7);
    // Status 0 in the description makes the unit start in its bootloader, without an entry
    // request.
    description.swStatus = 0;
    SimUnit unit(description);
    const SimResponse response = unit.handleFrame(query(7, 0, false));
    ASSERT_EQ(response.replies.size(), 1u);
    UnitFrame frame;
    ASSERT_EQ(UnitFrameParser::parseExact(response.replies[0].frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.type, UnitReply::Generic);
    // A generic reply begins with its result: 0 for refused, 1 for accepted.
    EXPECT_EQ(frame.body[0], 0);
}

TEST(SimUnitTest, StuckUnitStaysInItsBootloaderAfterRestart)
{
    SimUnit unit(SimUnitDescription::forModel(3, 7));
    unit.addFault({SimFault::Kind::StuckInBootloader, 0, 0, -1});
    // Adding the fault is enough to put the unit into its bootloader; no request is needed.
    EXPECT_TRUE(unit.inBootloader());
    unit.finishRestart();
    EXPECT_TRUE(unit.inBootloader());
    unit.clearFaults();
    // The unit is asked to restart once more after the fault is cleared, and this time it reaches
    // its application.
    unit.finishRestart();
    EXPECT_FALSE(unit.inBootloader());
}

TEST(SimUnitTest, FaultCountsRunOut)
{
    SimUnit unit(SimUnitDescription::forModel(3, 7));
    // The fault is for type 48 and has two strikes. The wide query in between is type 61 and
    // neither suffers from the fault nor uses up a strike.
    unit.addFault({SimFault::Kind::NoReply, 48, 0, 2});
    EXPECT_TRUE(unit.handleFrame(query(7, 0, false)).replies.empty());
    EXPECT_EQ(unit.handleFrame(query(7, 0, true)).replies.size(), 1u) << "other types are not affected";
    EXPECT_TRUE(unit.handleFrame(query(7, 0, false)).replies.empty());
    EXPECT_EQ(unit.handleFrame(query(7, 0, false)).replies.size(), 1u);
}

TEST(SimUnitTest, FaultStrikesAfterTheRequestsItLetsPass)
{
    SimUnit unit(SimUnitDescription::forModel(3, 7));
    SimFault refusal{SimFault::Kind::Refuse, 48, 0, 1};
    // Two matching requests pass, the third is refused, and the fourth is answered again because
    // the single strike is spent.
    refusal.after = 2;
    unit.addFault(refusal);
    const std::uint8_t expectedTypes[] = {49, 49, UnitReply::Generic, 49};
    for (const std::uint8_t expected : expectedTypes)
        EXPECT_EQ(onlyReply(unit.handleFrame(query(7, 0, false))).type, expected);
}

TEST(SimUnitTest, TunnelAnswerLongerThanOnePartComesInParts)
{
    SimUnitDescription description = SimUnitDescription::forModel(13, 9);
    description.swStatus = 0;
    SimUnit unit(description);
    Bytes flash(3000);
    // Adding i / 256 makes the pattern differ from one block of 256 to the next: byte 0 is 0, byte
    // 256 is 1. Data taken from a wrong offset would therefore show.
    for (std::size_t i = 0; i < flash.size(); ++i)
        flash[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    unit.bootloader()->setFlash(0, flash);

    // Read block 0 to 2999, then DFU_UPLOAD of 3000 bytes: parts of 1200,
    // 1200 and 600 bytes.
    const Reply read = onlyReply(unit.handleFrame(dfuFrame(9, 4, false, dfuDownload, {3, 0, 0, 0, 0x0B, 0xB7})));
    // The read command gives its inclusive end high byte first, 0x0B 0xB7 being 2999. It is merely
    // acknowledged; the data comes with the upload that follows.
    ASSERT_EQ(read.type, UnitReply::Generic);
    EXPECT_EQ(read.body.at(0), 1);
    const Reply first = onlyReply(unit.handleFrame(dfuFrame(9, 5, true, dfuUpload, {}, 3000)));
    ASSERT_EQ(first.type, UnitReply::TunnelPart);
    EXPECT_EQ(first.sequence, 5);
    EXPECT_EQ(first.body.at(0), 1);
    EXPECT_EQ(first.body.at(2), 3) << "part count";
    EXPECT_EQ(Bytes(first.body.begin() + 5, first.body.end()), Bytes(flash.begin(), flash.begin() + 1200));

    // Part 2 is fetched without part 1, so parts may be asked for by number in a free order. It
    // starts at 2 * 1200 = 2400 and holds the last 600 bytes.
    const Reply last = onlyReply(unit.handleFrame(partRequest(9, 6, 2)));
    ASSERT_EQ(last.type, UnitReply::TunnelPart);
    EXPECT_EQ(last.body.at(1), 2);
    EXPECT_EQ(Bytes(last.body.begin() + 5, last.body.end()), Bytes(flash.begin() + 2400, flash.end()));

    const Reply missing = onlyReply(unit.handleFrame(partRequest(9, 7, 9)));
    ASSERT_EQ(missing.type, UnitReply::TunnelPart);
    EXPECT_EQ(missing.body.at(0), 0) << "a part that does not exist is a failed part";
    // A failed part has the five descriptive bytes and no data.
    EXPECT_EQ(missing.body.size(), 5u);
}

TEST(SimUnitTest, RunningUnitLeavesTunnelRequestsToItsBootloader)
{
    SimUnit unit(SimUnitDescription::forModel(13, 9));
    const Reply refused = onlyReply(unit.handleFrame(dfuFrame(9, 1, true, dfuGetStatus, {}, 6)));
    ASSERT_EQ(refused.type, UnitReply::Generic);
    EXPECT_EQ(refused.body.at(0), 0);
    // The reason follows the result as two bytes, low byte first; the shift binds tighter than the
    // |.
    EXPECT_EQ(refused.body.at(1) | refused.body.at(2) << 8, ReplyDetail::NotInBootloader);
    // The request was refused before it reached the bootloader, whose counter is still 0.
    EXPECT_EQ(unit.bootloader()->requestCount(dfuGetStatus), 0u);
}

/// A unit programmed through its tunnel and started by its bootloader.
struct RestartCase {
    const char* name;
    bool stamped;
    bool stuck;
    std::uint8_t status;
    const char* version;
};

class BootloaderRestart : public testing::TestWithParam<RestartCase> {};

TEST_P(BootloaderRestart, ComesBackAsItsImageAndFaultsSay)
{
    const RestartCase& c = GetParam();
    SimUnit unit(SimUnitDescription::forModel(13, 9));
    // The fault is added before the bootloader entry, and the same steps then run as for a healthy
    // unit; it decides what finishRestart does.
    if (c.stuck)
        unit.addFault({SimFault::Kind::StuckInBootloader, 0, 0, -1});
    ASSERT_EQ(onlyReply(unit.handleFrame(header(17, 9, 1, 0))).body.at(0), 1);
    ASSERT_TRUE(unit.inBootloader());

    const auto stamp = ApplicationStamp::encode({20, 1, 6000});
    // The plain image has the size of a stamp but holds 0x5A throughout, so no version can be read
    // from it.
    const Bytes image = c.stamped ? Bytes(stamp.begin(), stamp.end()) : Bytes(ApplicationStamp::Size, 0x5A);
    // The order is part of the protocol: page 0 is selected, the image is programmed into it, and
    // the start command comes last.
    const Bytes steps[] = {
        dfuFrame(9, 2, false, dfuDownload, {6, 3, 0, 0}),
        dfuFrame(9, 3, false, dfuDownload, programCommand(ApplicationStamp::Offset, image)),
        dfuFrame(9, 4, false, dfuDownload, {4, 3, 0}),
    };
    for (const Bytes& step : steps) {
        const SimResponse response = unit.handleFrame(step);
        EXPECT_EQ(onlyReply(response).body.at(0), 1);
        // Not even the start command restarts the unit; it takes the empty download below.
        EXPECT_FALSE(response.restart);
    }
    EXPECT_EQ(unit.bootloader()->flash(ApplicationStamp::Offset, ApplicationStamp::Size), image);

    // The empty DNLOAD after the start command leaves DFU mode.
    const SimResponse started = unit.handleFrame(dfuFrame(9, 5, false, dfuDownload, {}));
    EXPECT_TRUE(started.restart);
    EXPECT_TRUE(unit.bootloader()->applicationStarted());
    // The caller completes the restart. The returned ID is the one the unit answers to from then
    // on, here unchanged.
    EXPECT_EQ(unit.finishRestart(), 9u);

    const ConnectionEntry e = unit.entry();
    EXPECT_EQ(e.getSWStatus(), c.status);
    EXPECT_EQ(e.getVersion().toString(), c.version);
    EXPECT_FALSE(unit.bootloader()->applicationStarted()) << "the bootloader starts afresh";
    if (c.stuck) {
        const Reply status = onlyReply(unit.handleFrame(dfuFrame(9, 6, true, dfuGetStatus, {}, 6)));
        ASSERT_EQ(status.type, UnitReply::TunnelPart);
        EXPECT_EQ(status.body.at(0), 1) << "a stuck unit's bootloader still answers";
    }
}

// The stuck unit was given a valid stamp and still shows 65535.65535, the 0xFFFF pair of a unit in
// its bootloader, while the build number stays at 5973.
INSTANTIATE_TEST_SUITE_P(
    Images, BootloaderRestart,
    testing::Values(RestartCase{"StampedImageGivesItsVersion", true, false, 1, "20.1.6000"},
                    RestartCase{"PlainImageKeepsTheVersion", false, false, 1, "19.0.5973"},
                    RestartCase{"StuckUnitStaysInItsBootloader", true, true, 0, "65535.65535.5973"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimUnitTest, NewElementIdReachesTheIdentityRecord)
{
    SimUnit unit(SimUnitDescription::forModel(24, 9));
    const std::uint32_t newId = 0x0A0B0C0D;
    ConfigExtSetRequest set(0xFFFC, 9, 1);
    ASSERT_TRUE(set.push(0, 4, &newId));
    ASSERT_EQ(onlyReply(unit.handleFrame(bytesOf(set))).type, UnitReply::ConfigExtSetResult);
    // The new ID was accepted above and becomes the unit's own with the restart.
    ASSERT_EQ(unit.finishRestart(), newId);
    const Bytes eeprom = unit.bootloader()->eeprom();
    // The ID in the EEPROM must follow, low byte first, or the bootloader would go on naming the
    // old one.
    EXPECT_EQ(Bytes(eeprom.begin() + 0x76, eeprom.begin() + 0x7A), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
}


/// A plug-in's frame to the whole unit: a header and `body`.
Bytes linkFrame(std::uint8_t type, const Bytes& body)
{
    // 900 is the ID of the unit in the test below, and sequence 0 is used throughout.
    Bytes frame = header(type, 900, 0, body.size());
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

/// One write of `value` at `address`.
Bytes linkWrite(std::uint8_t address, std::uint8_t value)
{
    return linkFrame(UnitRequest::ParamChangeFlagged, {1, 0, address, value});
}

/// A parameter state making `active` the running setup, with one byte value
/// per setup at `address` (setup s holds values[s]).
Bytes linkState(std::uint8_t active, std::uint8_t address, const Bytes& values)
{
    // Five leading bytes, then setup, address and value for each setup. linkState(1, 3, {10, 5})
    // gives 1, 2, 1, 0, 0, then 0, 3, 10 and 1, 3, 5.
    Bytes body{active, static_cast<std::uint8_t>(values.size()), 1, 0, 0};
    for (std::size_t setup = 0; setup < values.size(); ++setup)
        body.insert(body.end(), {static_cast<std::uint8_t>(setup), address, values[setup]});
    return linkFrame(UnitRequest::ParametersState, body);
}

TEST(SimUnitTest, WhatTheUnitHoldsIsTheLaterOfAWriteAndAParameterState)
{
    constexpr std::uint8_t address = 3;
    // The key under which the link state files values that belong to the whole unit and not to a
    // single channel.
    constexpr std::uint8_t wholeUnit = 250;
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        std::uint16_t held;
    };
    // Each frame overrides what came before it at this address. In the last case setup 1 is
    // active, so the held value is 5 and not the 10 of setup 0.
    const Case cases[] = {
        {"a write", {linkWrite(address, 20)}, 20},
        {"a state after a write replaces it", {linkWrite(address, 20), linkState(0, address, {10})}, 10},
        {"a write after a state changes that value", {linkState(0, address, {10}), linkWrite(address, 30)}, 30},
        {"the state's active setup counts, not its first", {linkWrite(address, 20), linkState(1, address, {10, 5})},
         5},
    };
    for (const Case& c : cases) {
        // A fresh unit for each case, so that no value is left from the one before.
        SimUnit unit(SimUnitDescription::forModel(24, 900));
        for (const Bytes& frame : c.frames)
            (void)unit.handleFrame(frame);
        const SimLinkState state = unit.linkState();
        // The presence of both keys is asserted first, since at() would throw on a missing one and
        // the case's name would be lost.
        ASSERT_EQ(state.current.count(wholeUnit), 1u) << c.name;
        ASSERT_EQ(state.current.at(wholeUnit).count(address), 1u) << c.name;
        EXPECT_EQ(state.current.at(wholeUnit).at(address), c.held) << c.name;
    }
}

} // namespace
