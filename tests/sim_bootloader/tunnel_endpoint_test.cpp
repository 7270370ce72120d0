// The unit's side of the bootloader tunnel: which received frames it
// decodes, and how it puts the parts of an OUT transfer together before the
// bootloader sees the request.
#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader/bootloader_tunnel_endpoint.h>

#include <test_support/image_files.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::sim::BootloaderModel;
using Endpoint = JOX::sim::BootloaderTunnelEndpoint;

// Builds a frame as it arrives over the tunnel: 13 header bytes, then the payload. The length
// field is always taken from the payload itself, so a case that needs a frame with surplus bytes
// has to append them afterwards.
Bytes frameBytes(std::uint8_t type, const Bytes& payload)
{
    // The payload size goes in low byte first and has two bytes: 14 bytes of payload give 14, 0.
    // The 0x2A and the closing 9 are the address and sequence that the decode test looks for, so
    // change them together.
    Bytes frame{1, type, static_cast<std::uint8_t>(payload.size()), static_cast<std::uint8_t>(payload.size() >> 8),
                0x2A, 0, 0, 0, 0xFC, 0xFF, 0, 0, 9};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The name is used both for printing the parameter and as the test's suffix, so it must be unique
// in the suite and hold only letters, digits or underscores.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    bool decoded;
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class TunnelEndpointDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TunnelEndpointDecode, TakesOnlyWholeTunnelFrames)
{
    const auto frame = Endpoint::decode(GetParam().bytes);
    // This has to stop the test on a mismatch. After it, an empty frame means a refusal that was
    // expected, and only decoded cases go on to the field checks.
    ASSERT_EQ(frame.has_value(), GetParam().decoded);
    if (frame) {
        EXPECT_EQ(frame->sequence, 9);
        EXPECT_EQ(frame->addressA, 0x2Au);
    }
}

// The request payload has 12 bytes ahead of its data. RequestWithData announces 2 bytes and
// carries AA BB; DataLengthDisagrees announces 3 over the same two, and RequestHeaderCut ends
// after 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, TunnelEndpointDecode,
    ::testing::Values(
        DecodeCase{"RequestWithData", frameBytes(19, {1, 0, 0x21, 1, 0, 0, 0, 0, 2, 0, 2, 0, 0xAA, 0xBB}), true},
        DecodeCase{"DataLengthDisagrees", frameBytes(19, {1, 0, 0x21, 1, 0, 0, 0, 0, 3, 0, 3, 0, 0xAA, 0xBB}), false},
        DecodeCase{"RequestHeaderCut", frameBytes(19, {1, 0, 0x21, 1, 0, 0, 0, 0, 0, 0}), false},
        DecodeCase{"PartRequest", frameBytes(20, {4}), true},
        DecodeCase{"PartRequestTooLong", frameBytes(20, {4, 5}), false},
        DecodeCase{"UpgradeStart", frameBytes(17, {}), true},
        DecodeCase{"UpgradeStop", frameBytes(22, {}), true},
        DecodeCase{"OtherType", frameBytes(48, {}), false},
        DecodeCase{"WrappedForAChannel", frameBytes(41, {0, 19, 1, 0, 0xA1, 3, 0, 0, 0, 0, 6, 0, 0, 0}), false},
        DecodeCase{"BytesAfterTheFrame", [] {
                       // The length field still says 1 while two bytes now follow the header, so
                       // the frame is 15 bytes long instead of 14.
                       Bytes b = frameBytes(20, {4});
                       b.push_back(0);
                       return b;
                   }(),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

/// One part of a 2500-byte transfer: the bytes [from, to) of it under a
/// part index and count and an announced total.
struct Part {
    std::uint8_t index;
    std::uint8_t count;
    std::uint16_t total;
    std::size_t from;
    std::size_t to;
    // The flag expected in answer to this very part, not to the transfer as a whole.
    bool acknowledged;
};

struct AssemblyCase {
    const char* name;
    std::vector<Part> parts;
    // True expects exactly one command in the model and the firmware in its FLASH; false expects
    // no command at all.
    bool programmed;
    friend void PrintTo(const AssemblyCase& c, std::ostream* out) { *out << c.name; }
};

class TunnelEndpointAssembly : public ::testing::TestWithParam<AssemblyCase> {};

// A program command of 2420 data bytes for FLASH index 0 (header block,
// data, suffix: 2500 bytes), sent in parts.
TEST_P(TunnelEndpointAssembly, HandsOnlyAWholeTransferInOrderToTheBootloader)
{
    // A fresh model for each case, so the command count at the end starts from zero.
    auto model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    Endpoint endpoint(model);
    const Bytes firmware = vexo::test::patternBytes(2420, 4);
    Bytes command(64, 0);
    command[0] = 0x01;
    // 0x09 and 0x73 make 0x0973 = 2419, high byte first: the last index of 2420 data bytes counted
    // from 0. It must change with the firmware size.
    command[4] = 0x09;
    command[5] = 0x73;
    command.insert(command.end(), firmware.begin(), firmware.end());
    // 64 header bytes and 2420 data bytes make 2484, so this adds a 16-byte suffix of 0xFF.
    command.resize(2500, 0xFF);

    for (const Part& part : GetParam().parts) {
        Endpoint::Frame frame;
        frame.type = Endpoint::RequestType;
        frame.requestType = 0x21;
        frame.request = 1;
        frame.partIndex = part.index;
        frame.partCount = part.count;
        frame.totalLength = part.total;
        frame.data.assign(command.begin() + static_cast<std::ptrdiff_t>(part.from),
                          command.begin() + static_cast<std::ptrdiff_t>(part.to));
        frame.dataLength = static_cast<std::uint16_t>(frame.data.size());
        const Endpoint::Answer answer = endpoint.handle(frame);
        // The flag is compared only once the answer is known to be of the kind that carries one.
        ASSERT_EQ(answer.kind, Endpoint::Answer::Kind::Flag);
        EXPECT_EQ(answer.flag, part.acknowledged) << "part " << int{part.index};
    }
    EXPECT_EQ(model->commands().size(), GetParam().programmed ? 1u : 0u);
    EXPECT_EQ(model->flash(0, 2420) == firmware, GetParam().programmed);
}

// InOrder adds up 1200 + 1200 + 100 = 2500, the announced total. With 2400 announced the third
// part goes 100 over; with 2600 the last part leaves 100 missing, and in both cases only that last
// part is refused. A repeated part 0 must drop the first 1200 bytes, or the sum would reach 3700.
// Indexes count from 0, so index 3 of 3 is out of range.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TunnelEndpointAssembly,
    ::testing::Values(
        AssemblyCase{"InOrder",
                     {{0, 3, 2500, 0, 1200, true}, {1, 3, 2500, 1200, 2400, true}, {2, 3, 2500, 2400, 2500, true}},
                     true},
        AssemblyCase{"FirstPartMissing", {{1, 3, 2500, 1200, 2400, false}, {2, 3, 2500, 2400, 2500, false}}, false},
        AssemblyCase{"FirstPartAgainStartsOver",
                     {{0, 3, 2500, 0, 1200, true},
                      {0, 3, 2500, 0, 1200, true},
                      {1, 3, 2500, 1200, 2400, true},
                      {2, 3, 2500, 2400, 2500, true}},
                     true},
        AssemblyCase{"PartSkipped", {{0, 3, 2500, 0, 1200, true}, {2, 3, 2500, 2400, 2500, false}}, false},
        AssemblyCase{"PartLongerThanAPart", {{0, 3, 2500, 0, 1300, false}}, false},
        AssemblyCase{"IndexBeyondTheCount", {{3, 3, 2500, 0, 1200, false}}, false},
        AssemblyCase{"MoreThanAnnounced",
                     {{0, 3, 2400, 0, 1200, true}, {1, 3, 2400, 1200, 2400, true}, {2, 3, 2400, 2400, 2500, false}},
                     false},
        AssemblyCase{"LessThanAnnounced",
                     {{0, 3, 2600, 0, 1200, true}, {1, 3, 2600, 1200, 2400, true}, {2, 3, 2600, 2400, 2500, false}},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
