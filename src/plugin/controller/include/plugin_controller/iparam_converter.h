#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace JOX {

class IParamContainer;

/// A product's converter of host changes: one change may become several
/// (bean "JOX_GLOBAL_PARAM_CONVERTER_ID"; no product registers one yet).
class IParamConverter {
public:
    virtual ~IParamConverter() = default;
    /// True with the changes to store instead of (id, value).
    virtual bool convert(std::uint32_t id, double value, const IParamContainer& container,
                         std::vector<std::pair<std::uint32_t, double>>& changes) = 0;
};

/// Decodes the link table that configuration parameter 130 carries (bean
/// "JOX_GLOBAL_PARAM_BINARY_CONVERTER_ID").
class IBinaryConfigConverter {
public:
    virtual ~IBinaryConfigConverter() = default;
    virtual void decode(std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions, std::uint8_t value) = 0;
};

} // namespace JOX
