#pragma once
// Storing whole tables of plain bank values (a saved state's configuration
// bank entries): what each position of a table of ids needs, worked out
// once for the table, so that storing thousands of values takes no lookup
// and no division per value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace JOX {

/// Plain values `stride` bytes apart from `first` on: the value field of a
/// table of records, read in place, in this machine's byte order or, with
/// `bigEndian`, as a saved file holds them.
struct PlainValueTable {
    const std::byte* first = nullptr;
    std::size_t stride = sizeof(double);
    std::size_t count = 0;
    bool bigEndian = false;
    /// Where set: each record's id field (the same stride, the same byte
    /// order). Values are stored only while the id at each position is the
    /// plan's, so that a caller need not check a table's ids first.
    const std::byte* ids = nullptr;
    /// Where set with `ids`: the value each position's store replaced goes
    /// to the same position here (sized as the table), so that a caller
    /// that finds the table was not the plan's after all can put it back
    /// (`IParamContainer::restorePlainBankValues`).
    double* replaced = nullptr;

    /// Whether the bytes are in the other order than this machine's.
    bool swapped() const { return bigEndian != (std::endian::native == std::endian::big); }
    /// Value `i`, its bytes swapped as `Swapped` says (`swapped()`).
    template <bool Swapped>
    double at(std::size_t i) const
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, first + i * stride, sizeof bits);
        if constexpr (Swapped)
            bits = __builtin_bswap64(bits);
        return std::bit_cast<double>(bits);
    }
    double operator[](std::size_t i) const { return swapped() ? at<true>(i) : at<false>(i); }
    /// Id `i` of `ids`, swapped as `at` swaps.
    template <bool Swapped>
    std::uint32_t idAt(std::size_t i) const
    {
        std::uint32_t word = 0;
        std::memcpy(&word, ids + i * stride, sizeof word);
        if constexpr (Swapped)
            word = __builtin_bswap32(word);
        return word;
    }
};

/// `count` consecutive parameter ids from `first` on, whose stored values a
/// caller reads in place (`IParamContainer::locateBankValues`).
struct BankValueRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

/// The conversion of each position of one table of parameter ids, made by
/// `IParamContainer::planBankValues` and used by
/// `IParamContainer::storePlainBankValues`. Opaque to everyone else; keeps
/// its capacity, so that planning the same shape again allocates nothing.
class BankValuePlan {
public:
    /// How a table's source converts its plain values.
    struct Rules {
        /// Raw parameters hold their normalized value (only clamped to 0..1).
        bool rawIsNormalized = false;
        /// Parameters with a mapper convert through it.
        bool throughMappers = false;
        /// The values are normalized already: stored as they are when in
        /// 0..1, any other left to the caller.
        bool normalized = false;

        bool operator==(const Rules&) const = default;
    };

    /// The number of positions planned.
    std::size_t size() const { return steps_.size(); }

    // What a plan holds, for the container that makes and reads it.

    enum class Way : std::uint8_t {
        Skip,     ///< no description: nothing is stored
        Linear,   ///< the description's linear conversion
        Clamped,  ///< the value itself, clamped into 0..1
        OneByOne, ///< left to the caller (a mapper, or no channel slot)
        Normalized, ///< the value itself when in 0..1, else left to the caller
    };

    /// Per position; small, as a load walks it for every table it stores.
    /// Holds its range's kept quotients (none: `wholes` 0), so that a whole
    /// number converts without a look at the range.
    struct Step {
        std::uint32_t slot = 0; ///< the value's place in a channel plane
        std::uint32_t lowWhole = 0;
        std::uint32_t wholes = 0;
        std::uint32_t firstQuotient = 0;
        std::uint16_t range = 0; ///< index in `ranges_` (Linear)
        Way way = Way::Skip;
        bool drivesMapper = false;
    };

    /// A linear conversion's numbers. When the range's bounds are whole
    /// numbers close enough together, the normalized value of each whole
    /// number in it is kept (`wholes` of them from `quotients_[firstQuotient]`
    /// on), each computed once by the conversion itself: a saved whole
    /// number then converts by a look-up, bit for bit as the division gives.
    struct Range {
        std::uint32_t lowWhole = 0; ///< `low` as a 32-bit two's complement number
        std::uint32_t wholes = 0;
        std::uint32_t firstQuotient = 0;
        double low = 0;
        double high = 0;
        double min = 0;
        double span = 0;
    };

    /// A four whose slots do not follow each other.
    static constexpr std::uint32_t NoSlots = 0xFFFFFFFFu;
    /// What storing four positions at a time reads, borrowed from the plan.
    struct Columns {
        const std::uint32_t* lowWholes = nullptr;
        const std::uint32_t* wholes = nullptr;
        const std::uint32_t* firstQuotients = nullptr;
        const std::uint32_t* fourSlots = nullptr;
        const double* quotients = nullptr;
        const std::uint32_t* ids = nullptr;
        const std::uint32_t* normalizedSlots = nullptr;
    };
    Columns columns() const
    {
        return {lowWholes_.data(), wholes_.data(), firstQuotients_.data(), fourSlots_.data(), quotients_.data(),
                ids_.data(), normalizedSlots_.data()};
    }

private:
    friend class ParamContainer;

    std::vector<std::uint32_t> ids_;
    std::vector<Step> steps_;
    /// The steps' kept-quotient numbers side by side (`Step::lowWhole`,
    /// `wholes`, `firstQuotient`), read four positions at a time.
    std::vector<std::uint32_t> lowWholes_;
    std::vector<std::uint32_t> wholes_;
    std::vector<std::uint32_t> firstQuotients_;
    /// Per four positions from 0 on: the slot of the first when the four
    /// slots follow each other (one store takes all four), else `NoSlots`.
    std::vector<std::uint32_t> fourSlots_;
    /// Per position: the slot of a value normalized already (`NoSlots` for
    /// any other way), so that four such values are stored at once wherever
    /// their slots lie (a container's own order mixes the channels).
    std::vector<std::uint32_t> normalizedSlots_;
    std::vector<Range> ranges_;
    std::vector<double> quotients_;
    // What the plan was made for; another container state plans again.
    std::uint64_t revision_ = 0;
    std::uint32_t channels_ = 0;
    std::uint32_t banks_ = 0;
    Rules rules_;
};

} // namespace JOX
