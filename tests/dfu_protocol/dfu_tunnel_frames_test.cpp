// The fixed fields of a tunnelled DFU request, byte for byte as the units'
// bootloaders read them.
#include <dfu_protocol/dfu_tunnel_frames.h>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {

using JOX::DFUTunnelRequestFields;
using Fixed = std::array<std::uint8_t, DFUTunnelRequestFields::Size>;

// One row of the encode test: the field values and the twelve bytes they have to become.
struct EncodeCase {
    const char* name;
    DFUTunnelRequestFields fields;
    Fixed bytes;
    // gtest finds this overload by argument-dependent lookup, so a failing case is printed by its
    // name and not as a dump of its bytes.
    friend void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }
};

class TunnelRequestFields : public testing::TestWithParam<EncodeCase> {};

// In OutPart the low and high bytes of each 16-bit field differ, so a swapped byte order fails:
// value 0x1234 has to give 0x34, 0x12 at offsets 4 and 5, and dataLength 0x04B0 (1200) ends the
// block as 0xB0, 0x04.
TEST_P(TunnelRequestFields, AreWrittenInWireOrderLittleEndian)
{
    EXPECT_EQ(GetParam().fields.encode(), GetParam().bytes);
}

// Fields that a case leaves out keep their defaults, which the first row pins down: partCount is 1
// and the rest is 0. InRequest relies on this for value, index and dataLength.
INSTANTIATE_TEST_SUITE_P(
    Requests, TunnelRequestFields,
    testing::Values(
        EncodeCase{"Defaults", DFUTunnelRequestFields{}, Fixed{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        EncodeCase{"OutPart",
                   {.partCount = 3, .partIndex = 1, .requestType = 0x21, .request = 1, .value = 0x1234, .index = 0x0002,
                    .totalLength = 0x0A0B, .dataLength = 0x04B0},
                   Fixed{3, 1, 0x21, 1, 0x34, 0x12, 0x02, 0x00, 0x0B, 0x0A, 0xB0, 0x04}},
        EncodeCase{"InRequest",
                   {.partCount = 1, .partIndex = 0, .requestType = 0xA1, .request = 3, .totalLength = 6},
                   Fixed{1, 0, 0xA1, 3, 0, 0, 0, 0, 6, 0, 0, 0}},
        EncodeCase{"LargestValues",
                   {.partCount = 255, .partIndex = 254, .requestType = 0xFF, .request = 0xFE, .value = 0xFFFF,
                    .index = 0xFFFE, .totalLength = 0xFFFD, .dataLength = 0xFFFC},
                   Fixed{255, 254, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF}}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Both ends have to agree on these values, so a change here breaks the exchange with units already
// in use.
TEST(TunnelFrames, UseTheUnitsTypeNumbersAndPartSize)
{
    EXPECT_EQ(JOX::DFUTunnel::RequestType, 19);
    EXPECT_EQ(JOX::DFUTunnel::PartRequestType, 20);
    EXPECT_EQ(JOX::DFUTunnel::PartReplyType, 21);
    EXPECT_EQ(JOX::DFUTunnel::MaxPartData, 1200u);
}

} // namespace
