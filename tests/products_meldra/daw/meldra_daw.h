#pragma once
// vtMeldra as the daw rig plays it: its files, a 16-channel unit of type 20
// paired for every channel, and the parameter the sessions move, "THD CH1"
// (0 to 100 %, which the first channel of the unit takes as it is).

#include <test_support_daw/daw_rig.h>

namespace vexo::test::meldra {

inline constexpr std::uint8_t kThdAddress = 10;
inline constexpr std::uint8_t kBalanceAddress = 18;
/// The first channel's THD: its parameter id.
inline constexpr std::uint32_t kThdId = 10;
/// The hosts' indexes of the first channel's THD and Balance.
inline constexpr int kThdIndex = 16;
inline constexpr int kBalanceIndex = 137;
/// Every channel of the unit, as the editor's unit choice pairs them.
inline constexpr std::uint8_t kEveryChannel = 249;

inline vexo::test::daw::Product dawProduct()
{
    vexo::test::daw::Product product;
    product.name = "vtMeldra_16";
    product.vst3Bundle = VEXO_TEST_MELDRA_VST3_BUNDLE;
    product.vst2Bundle = VEXO_TEST_MELDRA_VST2_BUNDLE;
    product.vst2File = VEXO_TEST_MELDRA_VST2_FILE;
    product.vst2Libraries = VEXO_TEST_MELDRA_VST2_LIBS;
    product.unitId = 3103;
    product.hardwareType = 20;
    product.virtualChannel = kEveryChannel;
    product.index = kThdIndex;
    product.lowestPlain = 0;
    product.highestPlain = 100;
    product.vid = 0;
    product.address = kThdAddress;
    product.top = 100;
    return product;
}

} // namespace vexo::test::meldra
