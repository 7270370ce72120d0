// Four values at a time in 256-bit lanes. The chunk's entries are 12 bytes,
// so four of them are three 16-byte stores: a bank table's are its defaults
// table's bytes (the ids in place) with the values blended in, the main
// section's are picked from the ids and the values by byte shuffles; the
// byte swap comes with the pick. Kept or not is a 4-bit mask per four, taken
// in one step; a four whose values are all kept (or none) takes no
// lane-by-lane work at all. A whole table is one call, so its constants are
// set up once, not once per run.
#include "chunk_lanes_p.h"

#include "chunk_codec_p.h"

#include <plugin_model/numeric.h>

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXO_CHUNK_LANES 1
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>

namespace JOX::detail {

using ChunkFormat::ValueEntrySize;

namespace {

void writeEntriesOneByOne(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out)
{
    for (std::size_t k = 0; k < count; ++k, out += ValueEntrySize) {
        encodeU32(out, ids[k]);
        encodeF64(out + 4, values[k]);
    }
}

std::size_t tableOneByOne(std::span<const LaneRun> runs, std::uint8_t* out, ScalarTableEntry scalar,
                          const void* writer)
{
    std::size_t kept = 0;
    for (const LaneRun& run : runs)
        for (std::size_t i = 0; i < run.count; ++i)
            kept = scalar(writer, run.first + i, run.values[i], out, kept);
    return kept;
}

} // namespace

bool takesTableLanes(double min, double defaultPlain, std::uint16_t defaultUnit)
{
    // A value that close to a default this far inside int32 stays inside it.
    constexpr double Reach = 2147483647.0 - 2 * LaneDefaultDistance;
    if (min == 0.0 && std::signbit(min))
        return false;
    if (!(std::fabs(defaultPlain) <= Reach) || std::trunc(defaultPlain) != defaultPlain)
        return false;
    return low16(static_cast<std::int32_t>(defaultPlain)) == defaultUnit;
}

#if defined(VEXO_CHUNK_LANES)

#define VEXO_LANES_TARGET __attribute__((target("avx2")))
#define VEXO_LANES_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

constexpr std::int8_t Z = -128; // a shuffle index that gives a zero byte

/// Which bytes of the ids (I), the first two values (A) and the last two
/// (B) make up the three 16-byte words of four entries, each id and value
/// swapped to big-endian on the way.
struct EntryShuffles {
    static constexpr std::int8_t id(int lane, int byte) { return static_cast<std::int8_t>(lane * 4 + 3 - byte); }
    __m128i ids0, values0;        // id0, value 0, id1
    __m128i values1, ids1, tail1; // value 1, id2, the first half of value 2
    __m128i tail2, ids2;          // the rest of value 2, id3, value 3

    VEXO_LANES_INLINE static EntryShuffles make()
    {
        EntryShuffles s;
        s.ids0 = _mm_setr_epi8(id(0, 0), id(0, 1), id(0, 2), id(0, 3), Z, Z, Z, Z, Z, Z, Z, Z, id(1, 0), id(1, 1),
                               id(1, 2), id(1, 3));
        s.values0 = _mm_setr_epi8(Z, Z, Z, Z, 7, 6, 5, 4, 3, 2, 1, 0, Z, Z, Z, Z);
        s.values1 = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, Z, Z, Z, Z, Z, Z, Z, Z);
        s.ids1 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, id(2, 0), id(2, 1), id(2, 2), id(2, 3), Z, Z, Z, Z);
        s.tail1 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 7, 6, 5, 4);
        s.tail2 = _mm_setr_epi8(3, 2, 1, 0, Z, Z, Z, Z, 15, 14, 13, 12, 11, 10, 9, 8);
        s.ids2 = _mm_setr_epi8(Z, Z, Z, Z, id(3, 0), id(3, 1), id(3, 2), id(3, 3), Z, Z, Z, Z, Z, Z, Z, Z);
        return s;
    }

    /// Four whole entries, 48 bytes from `out` on.
    VEXO_LANES_INLINE void put(std::uint8_t* out, __m128i ids, __m256d values) const
    {
        const __m128i a = _mm256_castsi256_si128(_mm256_castpd_si256(values));
        const __m128i b = _mm256_extracti128_si256(_mm256_castpd_si256(values), 1);
        const __m128i first = _mm_or_si128(_mm_shuffle_epi8(ids, ids0), _mm_shuffle_epi8(a, values0));
        const __m128i second = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, values1), _mm_shuffle_epi8(ids, ids1)),
                                            _mm_shuffle_epi8(b, tail1));
        const __m128i third = _mm_or_si128(_mm_shuffle_epi8(b, tail2), _mm_shuffle_epi8(ids, ids2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
    }
};

/// Four entries of a bank table over their template, the defaults table
/// (each id already in place as the chunk holds it): the values' bytes,
/// swapped by the shuffles that pick them, are blended in over the
/// defaults. Fewer steps than picking ids and values apart.
struct TemplatedEntries {
    __m128i first;  // value 0 from the low half
    __m128i second; // value 1 and the first half of value 2, from both halves lined up
    __m128i third;  // the rest of value 2 and value 3, from the high half

    VEXO_LANES_INLINE static TemplatedEntries make()
    {
        TemplatedEntries s;
        s.first = _mm_setr_epi8(Z, Z, Z, Z, 7, 6, 5, 4, 3, 2, 1, 0, Z, Z, Z, Z);
        s.second = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, Z, Z, Z, Z, 15, 14, 13, 12);
        s.third = _mm_setr_epi8(3, 2, 1, 0, Z, Z, Z, Z, 15, 14, 13, 12, 11, 10, 9, 8);
        return s;
    }

    /// Four whole entries, 48 bytes from `out` on, over the 48 bytes of
    /// `entryTemplate`.
    VEXO_LANES_INLINE void put(std::uint8_t* out, const std::uint8_t* entryTemplate, __m256d values) const
    {
        const __m128i a = _mm256_castsi256_si128(_mm256_castpd_si256(values));
        const __m128i b = _mm256_extracti128_si256(_mm256_castpd_si256(values), 1);
        const auto templateAt = [entryTemplate](int offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entryTemplate + offset));
        };
        // Dwords taken from the values: 1-2, then 0-1 and 3, then 0 and 2-3.
        const __m128i s0 = _mm_blend_epi32(templateAt(0), _mm_shuffle_epi8(a, first), 0b0110);
        const __m128i s1 = _mm_blend_epi32(templateAt(16), _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 8), second), 0b1011);
        const __m128i s2 = _mm_blend_epi32(templateAt(32), _mm_shuffle_epi8(b, third), 0b1101);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), s1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), s2);
    }
};

/// What every four of a table's lanes uses, made once per table.
struct LaneConstants {
    TemplatedEntries entries;
    __m256d signBit;
    __m256d half;
    __m256d nearLimit;

    VEXO_LANES_INLINE static LaneConstants make()
    {
        return {TemplatedEntries::make(), _mm256_set1_pd(-0.0), _mm256_set1_pd(0.5),
                _mm256_set1_pd(LaneDefaultDistance)};
    }
};

/// The fours of one run from `k` on up to `whole`, as `writeTable` takes
/// them; answers the first position of a four that must take the scalar
/// way, or `whole`.
template <bool Keep>
VEXO_LANES_INLINE std::size_t runFours(const LaneConstants& lane, const LaneColumns& c, const double* values,
                                       std::size_t k, std::size_t whole, std::uint8_t* __restrict out,
                                       std::size_t& keptOut)
{
    // Everything in locals: stores through a byte pointer would otherwise
    // make the compiler reload whatever they might reach.
    const double* __restrict const min = c.min;
    const double* __restrict const span = c.span;
    const double* __restrict const defaultPlain = c.defaultPlain;
    const std::uint8_t* __restrict const entryTemplate = c.entryTemplate;
    std::size_t kept = keptOut;
    for (; k < whole; k += 4) {
        const __m256d defaults = _mm256_loadu_pd(defaultPlain + k);
        const __m256d x = _mm256_add_pd(_mm256_loadu_pd(min + k),
                                        _mm256_mul_pd(_mm256_loadu_pd(span + k), _mm256_loadu_pd(values + k)));
        // Close to its default, a whole value differs in its low 16 bits
        // exactly when it differs. No number compares false: it leaves the
        // lanes too.
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(lane.signBit, _mm256_sub_pd(x, defaults)),
                                             lane.nearLimit, _CMP_LT_OQ)) != 0xF)
            break;
        // x + copysign(0.5, x) truncated, as the scalar way rounds.
        const __m256d rounded =
            _mm256_round_pd(_mm256_add_pd(x, _mm256_or_pd(_mm256_and_pd(lane.signBit, x), lane.half)),
                            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const auto differs =
            static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(rounded, defaults, _CMP_NEQ_UQ)));
        if constexpr (Keep) {
            // The truncation leaves -0 for a sum between -1 and 0; the plain
            // value there is the whole number 0.
            const __m256d plain = _mm256_add_pd(rounded, _mm256_setzero_pd());
            std::uint8_t* entry = out + kept * ValueEntrySize;
            const std::uint8_t* const fourTemplate = entryTemplate + k * ValueEntrySize;
            if (differs == 0xFu) {
                lane.entries.put(entry, fourTemplate, plain);
            } else if (differs != 0) {
                alignas(32) double lanes[4];
                _mm256_store_pd(lanes, plain);
                for (unsigned j = 0; j < 4; ++j) {
                    std::memcpy(entry, fourTemplate + j * ValueEntrySize, 4);
                    encodeF64(entry + 4, lanes[j]);
                    entry += ValueEntrySize & (0 - static_cast<std::size_t>(differs >> j & 1u));
                }
            }
        }
        kept += static_cast<std::size_t>(__builtin_popcount(differs));
    }
    keptOut = kept;
    return k < whole ? k : whole;
}

template <bool Keep>
VEXO_LANES_INLINE std::size_t tableLanes(const LaneColumns& columns, std::span<const LaneRun> runs,
                                         std::uint8_t* out, ScalarTableEntry scalar, const void* writer)
{
    const auto lane = LaneConstants::make();
    std::size_t kept = 0;
    for (const LaneRun& run : runs) {
        // The lanes read the run's values in place and its columns from its
        // first position on.
        const LaneColumns at{columns.min + run.first, columns.span + run.first, columns.defaultPlain + run.first,
                             columns.entryTemplate + run.first * ValueEntrySize};
        const std::size_t whole = run.count / 4 * 4;
        for (std::size_t i = 0; i < run.count;) {
            i = runFours<Keep>(lane, at, run.values, i, whole, out, kept);
            // The four the lanes stopped at, or the last few, the scalar way.
            const std::size_t end = i < whole ? i + 4 : run.count;
            for (; i < end; ++i)
                kept = scalar(writer, run.first + i, run.values[i], out, kept);
        }
    }
    return kept;
}

bool lanesAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Entered only where the processor has AVX2: the set-up before the loop is
// already in its instructions.
VEXO_LANES_TARGET std::size_t writeTableAvx2(const LaneColumns& columns, std::span<const LaneRun> runs,
                                             std::uint8_t* out, ScalarTableEntry scalar, const void* writer)
{
    return tableLanes<true>(columns, runs, out, scalar, writer);
}

VEXO_LANES_TARGET std::size_t countTableAvx2(const LaneColumns& columns, std::span<const LaneRun> runs,
                                             ScalarTableEntry scalar, const void* writer)
{
    return tableLanes<false>(columns, runs, nullptr, scalar, writer);
}

VEXO_LANES_TARGET void writeEntryLanes(const std::uint32_t* ids, const double* values, std::size_t count,
                                       std::uint8_t* out)
{
    const auto shuffles = EntryShuffles::make();
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4, out += 4 * ValueEntrySize)
        shuffles.put(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k)), _mm256_loadu_pd(values + k));
    writeEntriesOneByOne(ids + k, values + k, count - k, out);
}

} // namespace

std::size_t writeTable(const LaneColumns& columns, std::span<const LaneRun> runs, std::uint8_t* out,
                       ScalarTableEntry scalar, const void* writer)
{
    return lanesAvailable() ? writeTableAvx2(columns, runs, out, scalar, writer)
                            : tableOneByOne(runs, out, scalar, writer);
}

std::size_t countTable(const LaneColumns& columns, std::span<const LaneRun> runs, ScalarTableEntry scalar,
                       const void* writer)
{
    return lanesAvailable() ? countTableAvx2(columns, runs, scalar, writer)
                            : tableOneByOne(runs, nullptr, scalar, writer);
}

void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out)
{
    if (lanesAvailable())
        writeEntryLanes(ids, values, count, out);
    else
        writeEntriesOneByOne(ids, values, count, out);
}

#else

std::size_t writeTable(const LaneColumns&, std::span<const LaneRun> runs, std::uint8_t* out, ScalarTableEntry scalar,
                       const void* writer)
{
    return tableOneByOne(runs, out, scalar, writer);
}

std::size_t countTable(const LaneColumns&, std::span<const LaneRun> runs, ScalarTableEntry scalar, const void* writer)
{
    return tableOneByOne(runs, nullptr, scalar, writer);
}

void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out)
{
    writeEntriesOneByOne(ids, values, count, out);
}

#endif

} // namespace JOX::detail
