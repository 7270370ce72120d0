// The model reads the tunnel frames on its own (its own types, part size and
// field offsets); here its reading is held against what the host's side of
// the protocol writes, so that a layout fault on either side shows.
#include <sim_bootloader/bootloader_tunnel_endpoint.h>

#include <dfu_protocol/dfu_tunnel_frames.h>
#include <unit/message_type.h>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Endpoint = JOX::sim::BootloaderTunnelEndpoint;
using JOX::DFUTunnelRequestFields;

/// A frame to the unit 0x2A with sequence 9, written from the host's layout.
Bytes hostFrame(const DFUTunnelRequestFields& fields, const Bytes& data)
{
    // The length covers the request fields and the data but not the 13-byte header, and goes out
    // low byte first: a payload of 300 would be written as 44, 1.
    const std::size_t length = DFUTunnelRequestFields::Size + data.size();
    Bytes frame{1, JOX::DFUTunnel::RequestType, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                0x2A, 0, 0, 0, 0xFC, 0xFF, 0, 0, 9};
    // The fields go through the host's own encoder. Writing their offsets out here would only
    // compare the model with this test.
    for (const std::uint8_t byte : fields.encode())
        frame.push_back(byte);
    for (const std::uint8_t byte : data)
        frame.push_back(byte);
    return frame;
}

// GoogleTest finds PrintTo through the argument's type and shows the case's name in failures
// instead of a dump of its bytes.
struct AgreementCase {
    const char* name;
    DFUTunnelRequestFields fields;
    Bytes data;
    friend void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }
};

class TunnelProtocolAgreement : public testing::TestWithParam<AgreementCase> {};

TEST_P(TunnelProtocolAgreement, TheModelReadsWhatTheHostWrites)
{
    const AgreementCase& c = GetParam();
    const auto frame = Endpoint::decode(hostFrame(c.fields, c.data));
    // Has to stop the test here, because reading through an empty optional below would be
    // undefined.
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, Endpoint::RequestType);
    EXPECT_EQ(frame->partCount, c.fields.partCount);
    EXPECT_EQ(frame->partIndex, c.fields.partIndex);
    EXPECT_EQ(frame->requestType, c.fields.requestType);
    EXPECT_EQ(frame->request, c.fields.request);
    EXPECT_EQ(frame->value, c.fields.value);
    EXPECT_EQ(frame->index, c.fields.index);
    EXPECT_EQ(frame->totalLength, c.fields.totalLength);
    // The length field and the bytes taken are checked apart, since a decoder could read the one
    // correctly and still cut the data at the wrong place.
    EXPECT_EQ(frame->dataLength, c.fields.dataLength);
    EXPECT_EQ(frame->data, c.data);
}

// Values are picked so that a misplaced field shows. 0x1234 with its bytes swapped would read
// 0x3412, and in LargestFields neighbouring fields of the same size differ, such as 255 and 254.
// The total of 0x0A0B = 2571 bytes fits the three parts given at 1200 each. InRequest names a
// total of 6 yet carries no data, because the total there is what the unit is to send back. In
// each case dataLength has to match the bytes listed after the fields.
INSTANTIATE_TEST_SUITE_P(
    Requests, TunnelProtocolAgreement,
    testing::Values(AgreementCase{"OutPartWithData",
                                  {.partCount = 3, .partIndex = 1, .requestType = 0x21, .request = 1, .value = 0x1234,
                                   .index = 0x0002, .totalLength = 0x0A0B, .dataLength = 3},
                                  {7, 8, 9}},
                    AgreementCase{"InRequest",
                                  {.partCount = 1, .partIndex = 0, .requestType = 0xA1, .request = 3, .totalLength = 6},
                                  {}},
                    AgreementCase{"LargestFields",
                                  {.partCount = 255, .partIndex = 254, .requestType = 0xFF, .request = 0xFE,
                                   .value = 0xFFFF, .index = 0xFFFE, .totalLength = 0xFFFD, .dataLength = 1},
                                  {0xEE}}),
    [](const testing::TestParamInfo<AgreementCase>& info) { return std::string(info.param.name); });

// Both sides are widened to size_t so that message types and the part size can share one table.
struct NumberCase {
    const char* name;
    std::size_t model;
    std::size_t host;
    friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }
};

class TunnelNumbersAgreement : public testing::TestWithParam<NumberCase> {};

TEST_P(TunnelNumbersAgreement, TheModelsCopyEqualsTheHosts)
{
    EXPECT_EQ(GetParam().model, GetParam().host);
}

// The model keeps its own copies of these numbers, so a change on one side alone fails here. The
// part size matters as much as the types: 3000 bytes make three parts at 1200 but only two at
// 1500, and the sides would then disagree on which parts exist.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TunnelNumbersAgreement,
    testing::Values(NumberCase{"UpgradeStart", Endpoint::UpgradeStartType, JOX::MessageType::BootloaderConfigurator},
                    NumberCase{"Request", Endpoint::RequestType, JOX::DFUTunnel::RequestType},
                    NumberCase{"PartRequest", Endpoint::PartRequestType, JOX::DFUTunnel::PartRequestType},
                    NumberCase{"UpgradeStop", Endpoint::UpgradeStopType, JOX::MessageType::BootloaderConfiguratorStop},
                    NumberCase{"PartSize", Endpoint::MaxPartSize, JOX::DFUTunnel::MaxPartData}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

} // namespace
