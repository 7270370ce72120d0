// The data-driven unit model: every hardware type answers with real frames.
#include <sim_units/sim_unit.h>
#include <sim_units/unit_model.h>
#include <sim_units/unit_protocol.h>
#include <unit/default_send_msg.h>
#include <unit/hw_config.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

// Serializes through the real message class and copies the bytes out, so the result outlives both
// the message and the buffer that serialize returned.
Bytes bytesOf(IMessage& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(p, p + size);
}

// A wide query goes out as type 61 and a narrow one as type 48. The expected reply types and the
// fault set on type 48 further down depend on these numbers.
Bytes query(std::uint32_t id, std::uint8_t channel, bool wide)
{
    DefaultSendMsg request;
    request.buildRequest(id, channel, wide ? 61 : 48, true);
    return bytesOf(request);
}

class EveryModelTest : public testing::TestWithParam<std::uint16_t> {};

TEST_P(EveryModelTest, AnswersItsOwnWidthPerChannelAndKeepsWrites)
{
    const std::uint16_t type = GetParam();
    const UnitModel model = unitModelFor(type);
    SimUnit unit(SimUnitSpec::forModel(type, 500));
    // A model without virtual channels still answers on channel 0, so the loop has to run once for
    // it, although its entry reports a channel count of 0.
    const unsigned channels = std::max<unsigned>(model.virtualChannels, 1);
    EXPECT_EQ(unit.entry().getChannelCount(), model.virtualChannels);
    EXPECT_EQ(unit.entry().getNodeType(), model.nodeType);
    for (unsigned c = 0; c < channels; ++c) {
        // Both widths are asked of each model: the width it does not use still gets a well-formed
        // reply, but with an empty list.
        for (const bool wide : {false, true}) {
            const Bytes request = query(500, static_cast<std::uint8_t>(c), wide);
            const SimResponse response = unit.handleFrame(request);
            ASSERT_EQ(response.replies.size(), 1u);
            UnitFrame frame;
            ASSERT_EQ(UnitFrameParser::parseExact(response.replies[0].frame, frame), FrameStatus::Ok);
            // Byte 12 ends the 13-byte header (version, type, two length bytes, two four-byte
            // addresses, sequence), and the reply has to echo it.
            EXPECT_EQ(frame.header.sequence, request[12]);
            EXPECT_EQ(frame.header.addressA, 500u);
            EXPECT_EQ(frame.channel, c);
            EXPECT_EQ(frame.type, wide ? 60 : 49);
            ParamListView list;
            ASSERT_EQ(ParamListView::parse(frame.body, wide, list), FrameStatus::Ok);
            EXPECT_EQ(list.count(), wide == model.wide ? model.paramsPerChannel : 0);
        }
    }
    // Without this return, 0 - 1 would be cast to 255 and the write would name a parameter the
    // model does not have.
    if (model.paramsPerChannel == 0)
        return;
    // A write of the last parameter of the last channel reads back.
    const std::uint8_t last = static_cast<std::uint8_t>(model.paramsPerChannel - 1);
    const std::uint8_t channel = static_cast<std::uint8_t>(channels - 1);
    Bytes write;
    if (model.wide) {
        // The test values expose a wrong width or sign: -1234 needs 16 bits, and 201 read as a
        // signed byte would come back as -55.
        const WideParam entry{last, -1234};
        HWConfig message(0xFFFC, 500, channel, &entry, 1);
        write = bytesOf(message);
    } else {
        const NarrowParam entry{last, 201};
        HWConfig message(0xFFFC, 500, channel, &entry, 1);
        write = bytesOf(message);
    }
    unit.handleFrame(write);
    EXPECT_EQ(unit.factoryParam(channel, last), model.wide ? -1234 : 201);
}

// Range leaves out its end, so types 0 to 24 are run.
INSTANTIATE_TEST_SUITE_P(HardwareTypes, EveryModelTest, testing::Range<std::uint16_t>(0, 25),
                         [](const auto& info) { return "type" + std::to_string(info.param); });

TEST(SimUnitTest, EveryFrameIsJournaledEvenWhenUndecodable)
{
    SimUnit unit(SimUnitSpec::forModel(3, 7));
    // Three bytes cannot hold the 13-byte header, so no reply is due, yet the journal must keep
    // them unchanged.
    const Bytes garbage{2, 0, 0};
    EXPECT_TRUE(unit.handleFrame(garbage).replies.empty());
    ASSERT_EQ(unit.journal().size(), 1u);
    EXPECT_EQ(unit.journal()[0], garbage);
}

TEST(SimUnitTest, BootloaderUnitRefusesApplicationRequests)
{
    SimUnitSpec spec = SimUnitSpec::forModel(3, 7);
    // A swStatus of 0 puts the unit in its bootloader; it has to be set before the unit is built
    // from the spec.
    spec.swStatus = 0;
    SimUnit unit(spec);
    const SimResponse response = unit.handleFrame(query(7, 0, false));
    ASSERT_EQ(response.replies.size(), 1u);
    UnitFrame frame;
    ASSERT_EQ(UnitFrameParser::parseExact(response.replies[0].frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.type, UnitReply::Generic);
    EXPECT_EQ(frame.body[0], 0);
}

TEST(SimUnitTest, StuckUnitStaysInItsBootloaderAfterRestart)
{
    SimUnit unit(SimUnitSpec::forModel(3, 7));
    // The fault acts at once, before any restart, and its count of -1 does not run out: it holds
    // until clearFaults, after which a finished restart leaves the bootloader.
    unit.addFault({SimFault::Kind::StuckInBootloader, 0, 0, -1});
    EXPECT_TRUE(unit.inBootloader());
    unit.finishRestart();
    EXPECT_TRUE(unit.inBootloader());
    unit.clearFaults();
    unit.finishRestart();
    EXPECT_FALSE(unit.inBootloader());
}

TEST(SimUnitTest, FaultCountsRunOut)
{
    SimUnit unit(SimUnitSpec::forModel(3, 7));
    // Drops two frames of type 48. The first narrow query uses one, the wide query (type 61) is
    // answered without using any, the next narrow query uses the second, and the last one gets its
    // reply.
    unit.addFault({SimFault::Kind::NoReply, 48, 0, 2});
    EXPECT_TRUE(unit.handleFrame(query(7, 0, false)).replies.empty());
    EXPECT_EQ(unit.handleFrame(query(7, 0, true)).replies.size(), 1u) << "other types are not affected";
    EXPECT_TRUE(unit.handleFrame(query(7, 0, false)).replies.empty());
    EXPECT_EQ(unit.handleFrame(query(7, 0, false)).replies.size(), 1u);
}

TEST(SimUnitTest, TunnelAnswerLongerThanOnePartComesInParts)
{
    SimUnitSpec spec = SimUnitSpec::forModel(21, 9);
    spec.swStatus = 0;
    SimUnit unit(spec);
    // DFU_UPLOAD of 3000 bytes: three parts of up to 1200 bytes.
    const Bytes upload{1, 19, 12, 0, 9, 0, 0, 0, 0xFC, 0xFF, 0, 0, 5, 1, 0, 0xA1, 2, 0, 0, 0, 0, 0xB8, 0x0B, 0, 0};
    // The request asks for 0x0BB8 = 3000 bytes but carries none itself. The unit answers with the
    // first part only; the host fetches the others by index.
    auto first = unit.handleFrame(upload);
    ASSERT_EQ(first.replies.size(), 1u);
    UnitFrame frame;
    ASSERT_EQ(UnitFrameParser::parseExact(first.replies[0].frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.type, UnitReply::TunnelPart);
    EXPECT_EQ(frame.body[2], 3) << "part count";
    const Bytes part2{1, 20, 1, 0, 9, 0, 0, 0, 0xFC, 0xFF, 0, 0, 6, 2};
    auto last = unit.handleFrame(part2);
    ASSERT_EQ(UnitFrameParser::parseExact(last.replies[0].frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.body[1], 2);
    // Parts count from 0, so index 2 is the last and holds 3000 - 2 * 1200 = 600 bytes, after five
    // bytes of part fields.
    EXPECT_EQ(frame.body.size(), 5u + 600u);
    const Bytes part9{1, 20, 1, 0, 9, 0, 0, 0, 0xFC, 0xFF, 0, 0, 7, 9};
    ASSERT_EQ(UnitFrameParser::parseExact(unit.handleFrame(part9).replies[0].frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.type, UnitReply::Generic) << "a part that does not exist is refused";
}

} // namespace
