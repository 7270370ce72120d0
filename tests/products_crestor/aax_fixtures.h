#pragma once
// What the tests of vtCrestor's AAX bundle share: where the bundle is, its
// effect ids and the identifiers of the product's host parameters.

#include <test_support_aax/test_host.h>

#include <string>
#include <vector>

namespace vexo::test::crestor {

inline const std::string kAaxBundle = VEXO_TEST_CRESTOR_AAX_BUNDLE;
inline const std::string kAaxMonoEffect = std::string(VEXO_TEST_AAX_MAKER_DOMAIN) + ".aax.jox.vtcrestor.mono";
inline const std::string kAaxStereoEffect = std::string(VEXO_TEST_AAX_MAKER_DOMAIN) + ".aax.jox.vtcrestor.stereo";

/// The AAX identifiers of the product's 32 host parameters (ids 0 to 31),
/// from the product's own table.
std::vector<std::string> aaxProductParameterIds();

/// The AAX identifier of the product parameter `id`; empty for none.
std::string aaxIdentifierOf(std::uint32_t id);

} // namespace vexo::test::crestor
