// Four values at a time in 256-bit lanes. The chunk's entries are 12 bytes,
// so four of them are three 16-byte stores, their bytes (big-endian ids and
// values) picked from the ids and the values by byte shuffles: the byte
// swap comes with the pick. Kept or not is a 4-bit mask per four, taken in
// one step; a four whose values are all kept (or none) takes no lane-by-lane
// work at all.
#include "chunk_lanes_p.h"

#include "chunk_codec_p.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXO_CHUNK_LANES 1
#include <immintrin.h>
#endif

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

} // namespace

#if defined(VEXO_CHUNK_LANES)

#define VEXO_LANES_TARGET __attribute__((target("avx2")))
#define VEXO_LANES_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

constexpr std::int8_t Z = -128; // a shuffle index that gives a zero byte

/// Which bytes of the ids (I), the first two values (A) and the last two
/// (B) make up the three 16-byte words of four entries. `IdsInChunkOrder`:
/// the ids are already big-endian, else they are swapped as well.
template <bool IdsInChunkOrder>
struct EntryShuffles {
    static constexpr std::int8_t id(int lane, int byte)
    {
        return static_cast<std::int8_t>(lane * 4 + (IdsInChunkOrder ? byte : 3 - byte));
    }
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

// Below this the sum rounded half away from zero truncates into an int32, so
// the whole number and its unit value's low 16 bits come from one conversion.
constexpr double Int32WholeLimit = 2147483647.0;

template <bool Keep>
VEXO_LANES_INLINE std::size_t tableLanes(const LaneColumns& c, const double* values, std::size_t k, std::size_t whole,
                                         std::uint8_t* __restrict out, std::size_t& keptOut)
{
    // Everything in locals: stores through a byte pointer would otherwise
    // make the compiler reload whatever they might reach.
    const double* __restrict const min = c.min;
    const double* __restrict const span = c.span;
    const double* __restrict const defaultPlain = c.defaultPlain;
    const std::int32_t* __restrict const defaultUnit = c.defaultUnit;
    const std::uint32_t* __restrict const idWords = c.idWords;
    const auto shuffles = EntryShuffles<true>::make();
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d limit = _mm256_set1_pd(Int32WholeLimit);
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    std::size_t kept = keptOut;
    for (; k < whole; k += 4) {
        const __m256d x = _mm256_add_pd(_mm256_loadu_pd(min + k),
                                        _mm256_mul_pd(_mm256_loadu_pd(span + k), _mm256_loadu_pd(values + k)));
        // No number compares false: it leaves the lanes too.
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(signBit, x), limit, _CMP_LT_OQ)) != 0xF)
            break;
        // x + copysign(0.5, x) truncated; a zero keeps its own sign.
        const __m256d sum = _mm256_add_pd(x, _mm256_or_pd(_mm256_and_pd(signBit, x), half));
        const __m128i wholeInt = _mm256_cvttpd_epi32(sum);
        const __m256d plain =
            _mm256_blendv_pd(_mm256_cvtepi32_pd(wholeInt), x, _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_EQ_OQ));
        const int plainDiffers =
            _mm256_movemask_pd(_mm256_cmp_pd(plain, _mm256_loadu_pd(defaultPlain + k), _CMP_NEQ_UQ));
        const __m128i unitSame = _mm_cmpeq_epi32(_mm_and_si128(wholeInt, low16),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(defaultUnit + k)));
        const auto differs = static_cast<unsigned>(plainDiffers & ~_mm_movemask_ps(_mm_castsi128_ps(unitSame))) & 0xFu;
        if constexpr (Keep) {
            std::uint8_t* entry = out + kept * ValueEntrySize;
            if (differs == 0xFu) {
                shuffles.put(entry, _mm_loadu_si128(reinterpret_cast<const __m128i*>(idWords + k)), plain);
            } else if (differs != 0) {
                alignas(32) double lanes[4];
                _mm256_store_pd(lanes, plain);
                for (unsigned j = 0; j < 4; ++j) {
                    std::memcpy(entry, &idWords[k + j], 4);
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

bool lanesAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Entered only where the processor has AVX2: the set-up before the loop is
// already in its instructions.
VEXO_LANES_TARGET std::size_t writeTableLanesAvx2(const LaneColumns& columns, const double* values, std::size_t k,
                                                  std::size_t whole, std::uint8_t* out, std::size_t& kept)
{
    return tableLanes<true>(columns, values, k, whole, out, kept);
}

VEXO_LANES_TARGET std::size_t countTableLanesAvx2(const LaneColumns& columns, const double* values, std::size_t k,
                                                  std::size_t whole, std::size_t& kept)
{
    return tableLanes<false>(columns, values, k, whole, nullptr, kept);
}

VEXO_LANES_TARGET void writeEntryLanes(const std::uint32_t* ids, const double* values, std::size_t count,
                                       std::uint8_t* out)
{
    const auto shuffles = EntryShuffles<false>::make();
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4, out += 4 * ValueEntrySize)
        shuffles.put(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k)), _mm256_loadu_pd(values + k));
    writeEntriesOneByOne(ids + k, values + k, count - k, out);
}

} // namespace

std::size_t writeTableLanes(const LaneColumns& columns, const double* values, std::size_t k, std::size_t whole,
                            std::uint8_t* out, std::size_t& kept)
{
    return lanesAvailable() ? writeTableLanesAvx2(columns, values, k, whole, out, kept) : k;
}

std::size_t countTableLanes(const LaneColumns& columns, const double* values, std::size_t k, std::size_t whole,
                            std::size_t& kept)
{
    return lanesAvailable() ? countTableLanesAvx2(columns, values, k, whole, kept) : k;
}

void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out)
{
    if (lanesAvailable())
        writeEntryLanes(ids, values, count, out);
    else
        writeEntriesOneByOne(ids, values, count, out);
}

#else

std::size_t writeTableLanes(const LaneColumns&, const double*, std::size_t k, std::size_t, std::uint8_t*, std::size_t&)
{
    return k;
}

std::size_t countTableLanes(const LaneColumns&, const double*, std::size_t k, std::size_t, std::size_t&) { return k; }

void writeEntries(const std::uint32_t* ids, const double* values, std::size_t count, std::uint8_t* out)
{
    writeEntriesOneByOne(ids, values, count, out);
}

#endif

} // namespace JOX::detail
