#pragma once
// The chunk writer's vector loops: bank table values converted, compared
// with their defaults and written four at a time, and (id, value) entries
// written as the chunk holds them. A save walks every value of every bank
// through them, thousands per table.

#include <cstddef>
#include <cstdint>

namespace JOX::detail {

/// The banked parameters' columns that the table loops read, side by side
/// in the writer's order of banked parameters.
struct LaneColumns {
    const double* min = nullptr; ///< no number for a parameter that takes the scalar way
    const double* span = nullptr;
    const double* defaultPlain = nullptr;
    const std::int32_t* defaultUnit = nullptr;
    const std::uint32_t* idWords = nullptr; ///< the id as the chunk holds it
};

/// The stored value of whole values on their own unit scale, from `k` on
/// four at a time up to `whole` (a multiple of four): the plain value is
/// min + span * value rounded half away from zero, a zero keeping its sign,
/// and it is kept when both it and its low 16 bits differ from the
/// default's. Each kept entry is counted in `kept` and written as the chunk
/// holds it after the `kept` entries from `out` on (room for an entry per
/// value). Stops at the first four with a value that must take the scalar way
/// (a column without a number, a value whose magnitude reaches 2^31 - 1, or
/// no number) and answers its first position; `whole` when all went this way.
/// On a processor without AVX2 it takes none and answers `k`.
std::size_t writeTableLanes(const LaneColumns& columns, const double* values, std::size_t k, std::size_t whole,
                            std::uint8_t* out, std::size_t& kept);
/// `writeTableLanes` that only counts.
std::size_t countTableLanes(const LaneColumns& columns, const double* values, std::size_t k, std::size_t whole,
                            std::size_t& kept);

/// `count` entries of the main section: each id and its value big-endian,
/// twelve bytes an entry.
void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out);

} // namespace JOX::detail
