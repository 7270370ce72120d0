#pragma once
// Chunks written out by hand from the format, byte for byte, for a container
// with one channel, one config bank and the parameters 0 and 1 (0..100,
// default 0): 0.5 for parameter 0 in configuration 0, 0.25 for parameter 1 in
// configuration 1, preset "N" in category "C" in configuration 0 and channel
// name "A".

#include "preset_fixtures.h"

namespace vexo::test {

inline std::unique_ptr<JOX::ParamContainer> goldenContainer()
{
    auto container = std::make_unique<JOX::ParamContainer>(1);
    EXPECT_TRUE(container->setParameterConfig(0, percentParam(0, "P0")));
    EXPECT_TRUE(container->setParameterConfig(1, percentParam(1, "P1")));
    container->sortParameters(false);
    container->setChannelCount(1);
    return container;
}

/// The state of the golden chunk, set into `container`.
inline void setGoldenState(JOX::IParamContainer& container)
{
    container.setBankValue(0, 0, 0, 0.5);
    container.setBankValue(0, 1, 1, 0.25);
    container.setCurrentPresetInfo(0, "N", "C");
    container.setChannelName(0, "A");
}

/// Main section of version `version`: active configuration 0, 3 x 2 values.
inline std::vector<std::uint8_t> goldenMainSection(const char* versionWord)
{
    return hexBytes(std::string(versionWord) +
                    " 00000000 00000003 00000002" // active 0, C = 3, P = 2
                    " 00000000 3FE0000000000000"  // c0: id 0 = 0.5
                    " 00000001 0000000000000000"  //     id 1 = 0
                    " 00000000 0000000000000000"  // c1: id 0 = 0
                    " 00000001 3FD0000000000000"  //     id 1 = 0.25
                    " 00000000 0000000000000000"  // c2
                    " 00000001 0000000000000000");
}

/// Body of block 1 (also the version 2 preset section).
inline std::vector<std::uint8_t> goldenPresetSection()
{
    return hexBytes("00000050"                                        // size 80
                    " 00000001 00000002 4E00 00000002 00000002 4300" // c0: "N", "C"
                    " 000000FF 00000000"
                    " 00000001 00000000 00000002 00000000 000000FF 00000000"  // c1: empty texts
                    " 00000001 00000000 00000002 00000000 000000FF 00000000"); // c2
}

inline std::vector<std::uint8_t> goldenBlock1()
{
    return concat({hexBytes("FFFFFFFF 00000000 00000001 00000002 00000001 00000001 00000002 00000003 00000004"),
                   goldenPresetSection()});
}

inline std::vector<std::uint8_t> goldenBlock2()
{
    return hexBytes("FFFFFFFF 00000001 00000003 00000005 00000002 00000001 00000003 00000005 00000007"
                    " 0000001A 00000001"           // size 26, one channel
                    " 00000003 00000002 4100"      // "A"
                    " 000000FF 00000000");
}

inline std::vector<std::uint8_t> goldenBlock3()
{
    return hexBytes("FFFFFFFF 00000002 00000005 00000008 00000003 00000001 00000004 00000007 0000000A"
                    " 0000001E"                                     // size 30
                    " 00000004 0000000A 31392E302E3539373300"       // "19.0.5973"
                    " 000000FF 00000000");
}

/// Block 4 with plain values (0.5 of 0..100 is 50, 0.25 is 25).
inline std::vector<std::uint8_t> goldenBlock4()
{
    return hexBytes("FFFFFFFF 00000003 00000007 0000000B 00000004 00000001 00000005 00000009 0000000D"
                    " 00000170"                      // size estimate 368
                    " 00000000 00000001"             // current bank 0, one bank record
                    " 0000FFFF 00000002"             // default bank id, two template entries
                    " 00000000 0000000000000000"     // id 0, default 0
                    " 00000001 0000000000000000"     // id 1, default 0
                    " 000000FE 00000000"
                    " 00000000 00000003 00000000"    // bank 0, three entries, current configuration 0
                    " 00000001 00000002 4E00 00000002 00000002 4300 000000FF 00000000"
                    " 00000000 00000001 00000000 4049000000000000"  // c0: id 0 = 50
                    " 00000001 00000000 00000002 00000000 000000FF 00000000"
                    " 00000001 00000001 00000001 4039000000000000"  // c1: id 1 = 25
                    " 00000001 00000000 00000002 00000000 000000FF 00000000"
                    " 00000002 00000000"                            // c2: no values
                    " 000000FE 00000000"
                    " 000000FF 00000000");
}

/// The version 6 chunk the writer must produce for the golden state.
inline std::vector<std::uint8_t> goldenChunkV6()
{
    return concat({goldenMainSection("00000006"), goldenBlock1(), goldenBlock2(), goldenBlock3(), goldenBlock4()});
}

} // namespace vexo::test
