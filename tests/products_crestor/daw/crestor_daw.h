#pragma once
// vtCrestor as the daw rig plays it: its files, a unit of type 24, and the
// parameter the sessions move, "Input HPF Freq", which the unit counts in
// 41 linear steps (11 to 200 Hz as a VST3 host shows it).

#include <test_support_daw/daw_rig.h>

namespace vexo::test::crestor {

inline constexpr std::uint8_t kHpfAddress = 3;
inline constexpr std::uint16_t kHpfTop = 41;

inline vexo::test::daw::Product dawProduct()
{
    vexo::test::daw::Product product;
    product.name = "vtCrestor";
    product.vst3Bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
    product.vst2Bundle = VEXO_TEST_CRESTOR_VST2_BUNDLE;
    product.vst2File = VEXO_TEST_CRESTOR_VST2_FILE;
    product.vst2Libraries = VEXO_TEST_CRESTOR_VST2_LIBS;
    product.unitId = 2101;
    product.hardwareType = 24;
    product.index = 3;
    product.lowestPlain = 0;
    product.highestPlain = 200;
    product.address = kHpfAddress;
    product.top = kHpfTop;
    return product;
}

} // namespace vexo::test::crestor
