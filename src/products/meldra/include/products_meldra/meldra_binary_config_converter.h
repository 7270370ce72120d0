#pragma once

#include <plugin_controller/iparam_converter.h>

#include <cstdint>
#include <map>

namespace JOX {

/// Turns the unit's binary configuration value into the link switches of
/// three rows: bit 0 Level (9), bit 1 Volume Trim (14), bit 2 THD (10).
/// Stateless: any thread.
class RMeldraBinaryConfigConverter : public IBinaryConfigConverter {
public:
    /// Row base id -> switch (0 or 1) for `value`.
    static std::map<std::uint32_t, std::uint8_t> convert(std::uint16_t value);

    /// `convert` of the configuration's low byte, as (row, switch) pairs
    /// appended to `positions`.
    void decode(std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions, std::uint8_t value) override;
};

} // namespace JOX
