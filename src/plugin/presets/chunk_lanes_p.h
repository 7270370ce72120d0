#pragma once
// The chunk writer's vector loops: bank table values converted, compared
// with their defaults and written four at a time, and (id, value) entries
// written as the chunk holds them. A save walks every value of every bank
// through them, thousands per table.

#include <cstddef>
#include <cstdint>
#include <span>

namespace JOX::detail {

/// The banked parameters' columns that the table loops read, side by side
/// in the writer's order of banked parameters.
struct LaneColumns {
    const double* min = nullptr; ///< no number for a parameter that takes the scalar way
    const double* span = nullptr;
    const double* defaultPlain = nullptr;
    /// The defaults table as the chunk holds it (12 bytes an entry): the ids
    /// the entries are written with.
    const std::uint8_t* entryTemplate = nullptr;
};

/// How far from its default a value may lie and still take the lanes: that
/// close, its whole number differs from the default's in the low 16 bits
/// exactly when it differs at all.
inline constexpr double LaneDefaultDistance = 32767.0;

/// Whether a parameter's table values can take the lanes, once its plain
/// and unit values are on one scale in whole numbers (`sameScale` of the
/// writer): its range's low end is not -0 (so no sum is -0) and its default
/// is a whole number whose low 16 bits are `defaultUnit`, far enough inside
/// the int32 range that a value near it never saturates.
bool takesTableLanes(double min, double defaultPlain, std::uint16_t defaultUnit);

/// One run of a bank table: its values where the container keeps them, and
/// its first position among the banked parameters (the columns' order).
struct LaneRun {
    const double* values = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
};

/// The way of a value the lanes leave to the writer: the entry of banked
/// parameter `k` holding `value`, written after the `kept` entries from
/// `out` on if it is kept and `out` is not null; answers the new count.
using ScalarTableEntry = std::size_t (*)(const void* writer, std::size_t k, double value, std::uint8_t* out,
                                         std::size_t kept);

/// The entries of one bank table, run by run, from `out` on (room for an
/// entry per value); answers their number. Whole values on their own unit
/// scale go four at a time: the plain value is min + span * value rounded
/// half away from zero (a whole zero is +0), kept when it differs from the
/// default. A four with a value that must take the scalar way (a column
/// without a number, a value `LaneDefaultDistance` or further from its
/// default, or no number) and the last few of a run go to `scalar`, as does
/// every value on a processor without AVX2.
std::size_t writeTable(const LaneColumns& columns, std::span<const LaneRun> runs, std::uint8_t* out,
                       ScalarTableEntry scalar, const void* writer);
/// `writeTable` that only counts (`scalar` gets no `out`).
std::size_t countTable(const LaneColumns& columns, std::span<const LaneRun> runs, ScalarTableEntry scalar,
                       const void* writer);

/// `count` entries of the main section: each id and its value big-endian,
/// twelve bytes an entry.
void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out);

} // namespace JOX::detail
