#pragma once

#include <cstdint>

namespace JOX {

/// The numbers and flags of a parameter description that hot paths need,
/// copied without the description's strings and lists (no allocation).
struct ParameterTraits {
    double min = 0;
    double max = 0;
    double remoteMin = 0;
    double remoteMax = 0;
    std::int32_t precision = 0;
    bool solitary = false;
    bool local = false;
    bool global = false;
};

} // namespace JOX
