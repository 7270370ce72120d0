#pragma once
// What the tests of vtCrestor's AAX bundle share: where the bundle is, its
// effect ids and the identifiers of the product's host parameters.

#include <test_support_aax/test_host.h>

#include <cstdint>
#include <map>
#include <optional>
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

/// The product's 9 meters (ids 50 to 58) with their names and their
/// default normalized values, from the product's own table.
struct MeterRow {
    std::string name;
    double defaultNormalized = 0.0;
};
std::map<std::uint32_t, MeterRow> productMeters();

/// The values an AAX state chunk (header included) carries for the active
/// configuration, by parameter id; nothing when its main section is cut
/// short.
std::optional<std::map<std::uint32_t, double>> chunkValues(const std::vector<unsigned char>& chunk);

} // namespace vexo::test::crestor
