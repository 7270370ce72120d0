/*
 * Splits the low three bits of a configuration value into one switch per row and hands them on as
 * pairs.
 */
#include <products_meldra/meldra_binary_config_converter.h>

namespace JOX {

std::map<std::uint32_t, std::uint8_t> RMeldraBinaryConfigConverter::convert(std::uint16_t value)
{
    const auto bit = [value](int n) { return static_cast<std::uint8_t>((value >> n) & 1u); };
    return {{9, bit(0)}, {14, bit(1)}, {10, bit(2)}};
}

void RMeldraBinaryConfigConverter::decode(std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions,
                                          std::uint8_t value)
{
    // The map iterates by row, not by bit: value 5 appends (9, 1), (10, 1), (14, 0).
    for (const auto& [row, flag] : convert(value))
        positions.emplace_back(row, flag);
}

} // namespace JOX
