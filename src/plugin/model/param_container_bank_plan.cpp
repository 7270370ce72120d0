// Storing tables of plain bank values by a plan worked out once per table.
#include <plugin_model/param_container.h>

#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;
using Way = BankValuePlan::Way;

namespace {

// A range keeps the quotient of each of its whole numbers (8 bytes each)
// when it has no more than this many: a unit's ranges span a few hundred or
// thousand steps.
constexpr double MaxWholes = 4096;
// Whole bounds below this convert to an integer and back exactly.
constexpr double WholeBoundLimit = 2147483648.0; // 2^31

bool isWholeBound(double bound)
{
    return std::fabs(bound) < WholeBoundLimit && std::floor(bound) == bound;
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Added to a whole number below 2^51, this leaves it in the low bits of the
// sum; taken away again, it gives the number back exactly, and anything else
// (a fraction, a -0) changed.
constexpr double WholeShift = 6755399441055744.0; // 1.5 x 2^52
constexpr double WholeShiftLimit = 2251799813685248.0; // 2^51

/// The kept quotient of a whole number in the step's range; false for any
/// other value (outside the range, a fraction, a -0 or no number at all).
/// Without a branch until the answer: which values come is not foreseeable.
inline bool keptQuotient(const BankValuePlan::Step& step, const double* quotients, double value, double& normalized)
{
    const double shifted = value + WholeShift;
    const std::uint32_t k = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(shifted)) - step.lowWhole;
    if (!((k < step.wholes) & sameBits(shifted - WholeShift, value) & (std::fabs(value) < WholeShiftLimit)))
        return false;
    normalized = quotients[step.firstQuotient + k];
    return true;
}

// Four values at a time in the compiler's vector types: one source gives a
// 256-bit loop on processors with AVX2 and 128-bit halves elsewhere. A load
// stores every value of every bank here, thousands per table.
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));
using LaneWords = std::uint32_t __attribute__((vector_size(16)));

using LaneOctets = std::uint8_t __attribute__((vector_size(32)));
using LaneQuartets = std::uint8_t __attribute__((vector_size(16)));

// The lanes of `v` in the order of the constant indices that follow; the
// compilers spell this differently.
#if defined(__clang__)
#define VEXO_LANE_SHUFFLE(v, ...) __builtin_shufflevector(v, v, __VA_ARGS__)
#else
#define VEXO_LANE_SHUFFLE(v, ...) __builtin_shuffle(v, decltype(v){__VA_ARGS__})
#endif

// Each lane's eight bytes in the other order.
#define VEXO_BYTE_SWAP_ORDER \
    7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 23, 22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24

inline std::int64_t loadWord(const std::byte* from)
{
    std::int64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return word;
}

template <class Vector, class T>
Vector loadLanes(const T* from)
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// Each lane's four bytes in the other order.
#define VEXO_WORD_SWAP_ORDER 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12

inline std::uint32_t loadId(const std::byte* from)
{
    std::uint32_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return word;
}

/// All bits set in each of four lanes whose id is the plan's.
template <bool Swapped>
[[gnu::always_inline]] inline LaneBits sameIds(const BankValuePlan::Columns& c, const PlainValueTable& values,
                                               std::size_t i)
{
    const std::byte* const first = values.ids + i * values.stride;
    LaneWords words = {loadId(first), loadId(first + values.stride), loadId(first + 2 * values.stride),
                       loadId(first + 3 * values.stride)};
    if constexpr (Swapped)
        words = (LaneWords)(VEXO_LANE_SHUFFLE((LaneQuartets)(words), VEXO_WORD_SWAP_ORDER));
    return __builtin_convertvector(words == loadLanes<LaneWords>(c.ids + i), LaneBits);
}

/// Whether a value of each lane may be stored: its kept quotient (the lane
/// of `at` says which) or, for values normalized already, the value itself
/// in 0..1.
template <bool Normalized>
[[gnu::always_inline]] inline LaneBits storable(const BankValuePlan::Columns& c, Lanes v, std::size_t i,
                                                LaneWords& at)
{
    if constexpr (Normalized) {
        return (v >= 0.0) & (v <= 1.0);
    } else {
        const Lanes shifted = v + WholeShift;
        const LaneWords k =
            __builtin_convertvector((LaneBits)(shifted), LaneWords) - loadLanes<LaneWords>(c.lowWholes + i);
        const LaneBits kept = __builtin_convertvector(k < loadLanes<LaneWords>(c.wholes + i), LaneBits);
        const LaneBits whole = (LaneBits)(shifted - WholeShift) == (LaneBits)(v);
        const LaneBits magnitude = (LaneBits)(v) & std::numeric_limits<std::int64_t>::max();
        const LaneBits small = (Lanes)(magnitude) < WholeShiftLimit;
        at = k + loadLanes<LaneWords>(c.firstQuotients + i);
        return kept & whole & small;
    }
}

/// Four positions from `i` on, all stored at once into the four slots that
/// follow each other from `slot` on; false (nothing stored) unless each of
/// the four values may be stored (and, with `CheckIds`, has the plan's id).
template <bool Swapped, bool Normalized, bool CheckIds>
[[gnu::always_inline]] inline bool storeFour(const BankValuePlan::Columns& c, const PlainValueTable& values,
                                             std::size_t i, double* plane, std::uint32_t slot)
{
    // Four loads, then one byte swap of all four when the table is the
    // other way round.
    const std::byte* const first = values.first + i * values.stride;
    LaneBits raw = {loadWord(first), loadWord(first + values.stride), loadWord(first + 2 * values.stride),
                    loadWord(first + 3 * values.stride)};
    if constexpr (Swapped)
        raw = (LaneBits)(VEXO_LANE_SHUFFLE((LaneOctets)(raw), VEXO_BYTE_SWAP_ORDER));
    const auto v = (Lanes)(raw);
    LaneWords at = {};
    LaneBits ok = storable<Normalized>(c, v, i, at);
    if constexpr (CheckIds)
        ok &= sameIds<Swapped>(c, values, i);
    // All four or none: the lanes folded onto the first.
    const LaneBits halves = ok & VEXO_LANE_SHUFFLE(ok, 2, 3, 0, 1);
    if (!(halves & VEXO_LANE_SHUFFLE(halves, 1, 0, 3, 2))[0])
        return false;
    if constexpr (Normalized) {
        if (slot == BankValuePlan::NoSlots) {
            // Scattered: each value into its own slot, in order.
            const std::uint32_t* const own = c.normalizedSlots + i;
            for (std::size_t k = 0; k < 4; ++k) {
                if constexpr (CheckIds)
                    if (values.replaced != nullptr)
                        values.replaced[i + k] = plane[own[k]];
                plane[own[k]] = v[k];
            }
            return true;
        }
    }
    double* const slots = plane + slot;
    if constexpr (CheckIds)
        if (values.replaced != nullptr)
            std::memcpy(values.replaced + i, slots, 4 * sizeof(double));
    if constexpr (Normalized) {
        std::memcpy(slots, &v, sizeof v);
    } else {
        const Lanes normalized = {c.quotients[at[0]], c.quotients[at[1]], c.quotients[at[2]], c.quotients[at[3]]};
        std::memcpy(slots, &normalized, sizeof normalized);
    }
    return true;
}

/// Whether the four positions from `i` on each store a value normalized
/// already into a slot of its own.
inline bool scatteredFour(const BankValuePlan::Columns& c, std::size_t i)
{
    const std::uint32_t* const own = c.normalizedSlots + i;
    return own[0] != BankValuePlan::NoSlots && own[1] != BankValuePlan::NoSlots &&
           own[2] != BankValuePlan::NoSlots && own[3] != BankValuePlan::NoSlots;
}

/// `storeFour` from position `i` (a multiple of four) on while it stores;
/// answers the position it stopped at.
template <bool Swapped, bool Normalized, bool CheckIds>
[[gnu::always_inline]] inline std::size_t storeFours(const BankValuePlan::Columns& columns,
                                                     const PlainValueTable& table, std::size_t i, std::size_t count,
                                                     double* plane)
{
    // Copies in locals: a store into the plane could otherwise reach them,
    // and the compiler would read them again for every four.
    const BankValuePlan::Columns c = columns;
    const PlainValueTable values = table;
    for (; i + 4 <= count; i += 4) {
        const std::uint32_t slot = c.fourSlots[i / 4];
        if (slot == BankValuePlan::NoSlots && !(Normalized && scatteredFour(c, i)))
            break;
        if (!storeFour<Swapped, Normalized, CheckIds>(c, values, i, plane, slot))
            break;
    }
    return i;
}

using FoursFunction = std::size_t (*)(const BankValuePlan::Columns&, const PlainValueTable&, std::size_t, std::size_t,
                                      double*);

// One function per byte order, kind of value and id check, each built for
// processors with AVX2 and without.
#define VEXO_STORE_FOURS(name, swapped, normalized, checkIds)                                                      \
    __attribute__((target_clones("avx2", "default"))) std::size_t name(                                            \
        const BankValuePlan::Columns& c, const PlainValueTable& values, std::size_t i, std::size_t count,          \
        double* plane)                                                                                             \
    {                                                                                                              \
        return storeFours<swapped, normalized, checkIds>(c, values, i, count, plane);                              \
    }
VEXO_STORE_FOURS(storeNativeFours, false, false, false)
VEXO_STORE_FOURS(storeSwappedFours, true, false, false)
VEXO_STORE_FOURS(storeNativeNormalizedFours, false, true, false)
VEXO_STORE_FOURS(storeSwappedNormalizedFours, true, true, false)
VEXO_STORE_FOURS(storeNativeCheckedFours, false, false, true)
VEXO_STORE_FOURS(storeSwappedCheckedFours, true, false, true)
VEXO_STORE_FOURS(storeNativeNormalizedCheckedFours, false, true, true)
VEXO_STORE_FOURS(storeSwappedNormalizedCheckedFours, true, true, true)
#undef VEXO_STORE_FOURS

/// The four-at-a-time store for a table: [swapped][normalized][ids checked].
constexpr FoursFunction FoursFunctions[2][2][2] = {
    {{storeNativeFours, storeNativeCheckedFours}, {storeNativeNormalizedFours, storeNativeNormalizedCheckedFours}},
    {{storeSwappedFours, storeSwappedCheckedFours},
     {storeSwappedNormalizedFours, storeSwappedNormalizedCheckedFours}},
};

#if defined(__x86_64__) && defined(__GNUC__)

/// `storeFours` of whole values (not normalized ones) in AVX2 registers as
/// such: the compiler's vector types above fold the four answers and pick
/// the quotients lane by lane through the stack, which costs more than the
/// conversion on some processors. The same tests: all four stored or none.
template <bool Swapped, bool CheckIds>
__attribute__((target("avx2"))) std::size_t storeWholeFoursAvx2(const BankValuePlan::Columns& columns,
                                                                const PlainValueTable& table, std::size_t i,
                                                                std::size_t count, double* plane)
{
    const BankValuePlan::Columns c = columns;
    const PlainValueTable values = table;
    const std::size_t stride = values.stride;
    const __m256i swapBytes = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                               2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m128i swapWords = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i signWord = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const __m256d shift = _mm256_set1_pd(WholeShift);
    const __m256d limit = _mm256_set1_pd(WholeShiftLimit);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const auto words = [](const std::uint32_t* from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    };
    for (; i + 4 <= count; i += 4) {
        const std::uint32_t slot = c.fourSlots[i / 4];
        if (slot == BankValuePlan::NoSlots)
            break;
        const std::byte* const first = values.first + i * stride;
        __m256i raw = _mm256_setr_epi64x(loadWord(first), loadWord(first + stride), loadWord(first + 2 * stride),
                                         loadWord(first + 3 * stride));
        if constexpr (Swapped)
            raw = _mm256_shuffle_epi8(raw, swapBytes);
        const __m256d v = _mm256_castsi256_pd(raw);
        const __m256d shifted = _mm256_add_pd(v, shift);
        // Each sum's low 32 bits are the whole number; less the range's lowest.
        const __m128i k = _mm_sub_epi32(
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(shifted), lowWords)),
            words(c.lowWholes + i));
        // k < wholes as unsigned numbers.
        const __m128i kept = _mm_cmpgt_epi32(_mm_xor_si128(words(c.wholes + i), signWord), _mm_xor_si128(k, signWord));
        const __m256i whole = _mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_sub_pd(shifted, shift)), raw);
        const __m256d small = _mm256_cmp_pd(_mm256_andnot_pd(signBit, v), limit, _CMP_LT_OQ);
        int ok = _mm_movemask_ps(_mm_castsi128_ps(kept)) & _mm256_movemask_pd(_mm256_castsi256_pd(whole)) &
                 _mm256_movemask_pd(small);
        if constexpr (CheckIds) {
            const std::byte* const ids = values.ids + i * stride;
            __m128i found =
                _mm_setr_epi32(static_cast<int>(loadId(ids)), static_cast<int>(loadId(ids + stride)),
                               static_cast<int>(loadId(ids + 2 * stride)), static_cast<int>(loadId(ids + 3 * stride)));
            if constexpr (Swapped)
                found = _mm_shuffle_epi8(found, swapWords);
            ok &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(found, words(c.ids + i))));
        }
        if (ok != 0xF)
            break;
        // Four loads: a gather instruction is slower than these on some
        // processors.
        const __m128i at = _mm_add_epi32(k, words(c.firstQuotients + i));
        const __m256d normalized = _mm256_setr_pd(c.quotients[static_cast<std::uint32_t>(_mm_cvtsi128_si32(at))],
                                                  c.quotients[static_cast<std::uint32_t>(_mm_extract_epi32(at, 1))],
                                                  c.quotients[static_cast<std::uint32_t>(_mm_extract_epi32(at, 2))],
                                                  c.quotients[static_cast<std::uint32_t>(_mm_extract_epi32(at, 3))]);
        double* const slots = plane + slot;
        if constexpr (CheckIds)
            if (values.replaced != nullptr)
                std::memcpy(values.replaced + i, slots, 4 * sizeof(double));
        _mm256_storeu_pd(slots, normalized);
    }
    return i;
}

using WholeFours = FoursFunction[2][2];

/// The AVX2 stores of whole values, [swapped][ids checked], where the
/// processor has AVX2; null elsewhere.
const WholeFours* wholeFoursAvx2()
{
    static constexpr WholeFours functions = {
        {storeWholeFoursAvx2<false, false>, storeWholeFoursAvx2<false, true>},
        {storeWholeFoursAvx2<true, false>, storeWholeFoursAvx2<true, true>},
    };
    static const bool available = __builtin_cpu_supports("avx2");
    return available ? &functions : nullptr;
}

#else

using WholeFours = FoursFunction[2][2];
const WholeFours* wholeFoursAvx2() { return nullptr; }

#endif

/// The four-at-a-time store for a table.
FoursFunction foursFunction(bool swapped, bool normalized, bool checkIds)
{
    if (!normalized)
        if (const WholeFours* whole = wholeFoursAvx2())
            return (*whole)[swapped][checkIds];
    return FoursFunctions[swapped][normalized][checkIds];
}

/// The index in `plan`'s ranges of the linear conversion of `d`, added when
/// new; false when the plan holds as many ranges as a step can name.
bool findRange(const DefaultParameterConfig& d, std::vector<BankValuePlan::Range>& ranges,
               std::vector<double>& quotients, std::uint16_t& index)
{
    const ParameterTraits traits = parameterTraits(d);
    BankValuePlan::Range range;
    range.low = std::min(traits.min, traits.max);
    range.high = std::max(traits.min, traits.max);
    range.min = traits.min;
    range.span = traits.max - traits.min;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto& r = ranges[i];
        if (sameBits(r.low, range.low) && sameBits(r.high, range.high) && sameBits(r.min, range.min) &&
            sameBits(r.span, range.span)) {
            index = static_cast<std::uint16_t>(i);
            return true;
        }
    }
    if (ranges.size() > std::numeric_limits<std::uint16_t>::max())
        return false;
    if (isWholeBound(range.low) && isWholeBound(range.high) && range.high - range.low < MaxWholes) {
        range.lowWhole = static_cast<std::uint32_t>(static_cast<std::int32_t>(range.low));
        range.wholes = static_cast<std::uint32_t>(range.high - range.low) + 1;
        range.firstQuotient = static_cast<std::uint32_t>(quotients.size());
        // Each by the conversion a value takes without the table.
        for (std::uint32_t k = 0; k < range.wholes; ++k)
            quotients.push_back(linearToNormalized(range.low, range.high, range.min, range.span,
                                                   range.low + k));
    }
    index = static_cast<std::uint16_t>(ranges.size());
    ranges.push_back(range);
    return true;
}

} // namespace

void ParamContainer::planBankValues(std::span<const std::uint32_t> ids, const BankValuePlan::Rules& rules,
                                    BankValuePlan& plan) const
{
    Lock lock(mutex_);
    if (plan.revision_ == registry_.revision() && plan.channels_ == channelCount_ &&
        plan.banks_ == values_.bankCount() && plan.rules_ == rules &&
        std::equal(ids.begin(), ids.end(), plan.ids_.begin(), plan.ids_.end()))
        return;
    plan.ids_.assign(ids.begin(), ids.end());
    plan.steps_.clear();
    plan.ranges_.clear();
    plan.quotients_.clear();
    plan.revision_ = registry_.revision();
    plan.channels_ = channelCount_;
    plan.banks_ = values_.bankCount();
    plan.rules_ = rules;
    for (const std::uint32_t id : ids)
        planStep(id, rules, plan);
    planFours(plan);
}

void ParamContainer::planFours(BankValuePlan& plan)
{
    const std::size_t count = plan.steps_.size();
    plan.lowWholes_.resize(count);
    plan.wholes_.resize(count);
    plan.firstQuotients_.resize(count);
    plan.normalizedSlots_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        plan.lowWholes_[i] = plan.steps_[i].lowWhole;
        plan.wholes_[i] = plan.steps_[i].wholes;
        plan.firstQuotients_[i] = plan.steps_[i].firstQuotient;
        plan.normalizedSlots_[i] = plan.steps_[i].way == Way::Normalized ? plan.steps_[i].slot : BankValuePlan::NoSlots;
    }
    plan.fourSlots_.assign(count / 4, BankValuePlan::NoSlots);
    for (std::size_t g = 0; g < count / 4; ++g) {
        const BankValuePlan::Step* const four = &plan.steps_[4 * g];
        bool follow = true;
        for (std::uint32_t j = 1; j < 4; ++j)
            follow = follow && four[j].slot == four[0].slot + j;
        if (follow)
            plan.fourSlots_[g] = four[0].slot;
    }
}

void ParamContainer::planStep(std::uint32_t id, const BankValuePlan::Rules& rules, BankValuePlan& plan) const
{
    BankValuePlan::Step step;
    const DefaultParameterConfig* d = find(id);
    if (d != nullptr) {
        step.drivesMapper = d->hasTriggeredMapper();
        if (rules.normalized)
            step.way = Way::Normalized;
        else if (rules.rawIsNormalized && d->isRawValue())
            step.way = Way::Clamped;
        else if (rules.throughMappers && d->getParamMapper() != nullptr)
            step.way = Way::OneByOne;
        else if (findRange(*d, plan.ranges_, plan.quotients_, step.range))
            step.way = Way::Linear;
        else
            step.way = Way::OneByOne;
        if (step.way == Way::Linear) {
            const BankValuePlan::Range& range = plan.ranges_[step.range];
            step.lowWhole = range.lowWhole;
            step.wholes = range.wholes;
            step.firstQuotient = range.firstQuotient;
        }
        // Where `setBankValues` stores a value straight into the plane; any
        // other id takes the one-by-one way.
        const std::uint32_t channel = id / ParamIds::ChannelStride;
        const std::uint32_t local = id - channel * ParamIds::ChannelStride;
        if (channel < channelCount_ && local < LocalCount)
            step.slot = static_cast<std::uint32_t>(&values_.channelPlane(0, 0).at(channel, local) -
                                                   &values_.channelPlane(0, 0).at(0, 0));
        else
            step = {.way = Way::OneByOne};
    }
    plan.steps_.push_back(step);
}

std::size_t ParamContainer::storePlainBankValues(std::uint8_t bank, std::uint8_t configuration,
                                                 const BankValuePlan& plan, PlainValueTable values, std::size_t from)
{
    Lock lock(mutex_);
    const std::size_t count = std::min(plan.steps_.size(), values.count);
    if (from >= count)
        return count;
    // Constant parameters are dropped with a line logged: every value takes
    // the one-by-one way then.
    if (!values_.holds(bank, configuration) || values_.hasConstants())
        return from;
    const bool drivesMappers = registry_.anyTriggeredMapper() && bank == values_.currentBank() &&
                               configuration == values_.currentConfig();
    double* const plane = &values_.channelPlane(bank, configuration).at(0, 0);
    const BankValuePlan::Step* const steps = plan.steps_.data();
    const BankValuePlan::Range* const ranges = plan.ranges_.data();
    const double* const quotients = plan.quotients_.data();
    const BankValuePlan::Columns columns = plan.columns();
    const bool checkIds = values.ids != nullptr;
    const bool keepsReplaced = checkIds && values.replaced != nullptr;
    const FoursFunction fours = foursFunction(values.swapped(), plan.rules_.normalized, checkIds);
    // The byte order is chosen once, outside the loop over the values.
    const auto store = [&](auto swapped) -> std::size_t {
        constexpr bool Swapped = decltype(swapped)::value;
        for (std::size_t i = from; i < count;) {
            // Whole fours in one go where nothing drives a mapper; the four
            // they stop at (or the values before the next four) one by one.
            if (!drivesMappers && i % 4 == 0)
                i = fours(columns, values, i, count, plane);
            for (const std::size_t end = std::min(count, i / 4 * 4 + 4); i < end; ++i) {
                if (checkIds && values.idAt<Swapped>(i) != columns.ids[i])
                    return i;
                const BankValuePlan::Step& step = steps[i];
                if (keepsReplaced)
                    values.replaced[i] = plane[step.slot];
                const double value = values.at<Swapped>(i);
                const bool takesMapper = drivesMappers && step.drivesMapper;
                double normalized = 0;
                if (!takesMapper && keptQuotient(step, quotients, value, normalized)) {
                    plane[step.slot] = normalized;
                    continue;
                }
                if (step.way == Way::Linear && std::isfinite(value) && !takesMapper) {
                    const BankValuePlan::Range& r = ranges[step.range];
                    plane[step.slot] = linearToNormalized(r.low, r.high, r.min, r.span, value);
                    continue;
                }
                if (step.way == Way::Normalized && !takesMapper && value >= 0.0 && value <= 1.0) {
                    plane[step.slot] = value;
                    continue;
                }
                if (step.way == Way::Skip)
                    continue;
                if (step.way == Way::OneByOne || step.way == Way::Normalized || !std::isfinite(value) || takesMapper)
                    return i;
                plane[step.slot] = value < 0.0 ? 0.0 : (1.0 < value ? 1.0 : value);
            }
        }
        return count;
    };
    return values.swapped() ? store(std::true_type{}) : store(std::false_type{});
}

void ParamContainer::restorePlainBankValues(std::uint8_t bank, std::uint8_t configuration, const BankValuePlan& plan,
                                            const double* replaced, std::size_t count)
{
    Lock lock(mutex_);
    if (!values_.holds(bank, configuration))
        return;
    double* const plane = &values_.channelPlane(bank, configuration).at(0, 0);
    const BankValuePlan::Step* const steps = plan.steps_.data();
    // Last first: a slot written twice (positions passed over share slot 0)
    // gets the value it held before the first write.
    for (std::size_t i = std::min(count, plan.steps_.size()); i-- > 0;)
        plane[steps[i].slot] = replaced[i];
}

} // namespace JOX

#undef VEXO_LANE_SHUFFLE
#undef VEXO_BYTE_SWAP_ORDER
#undef VEXO_WORD_SWAP_ORDER
