// The version 6 writer: main section, then blocks 1 to 5.
#include "chunk_writer_p.h"
#include "chunk_trace_p.h"
#include "unit_value_p.h"

#include <core/logger/log.h>
#include <core/version_keeper.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/numeric.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <span>

namespace JOX::detail {

namespace {

using namespace ChunkFormat;

// Bank values are evaluated through the parameter mappers, as every save of
// a version 6 chunk does.
constexpr bool UseMapper = true;

std::uint64_t systemVersionSize(const std::string& text)
{
    return 20 + taggedStringLength(text);
}

std::uint64_t configBankRecallSize(std::size_t excludedCount)
{
    return excludedCount == 0 ? 0 : 16 + 4 * std::uint64_t{excludedCount};
}

std::uint32_t sizeWord(std::uint64_t size)
{
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

const std::string NoText;

} // namespace

// Gathering -------------------------------------------------------------------

void ChunkWriter::gatherParameters(IParamContainer& container)
{
    // Everything gathered here follows from the descriptions alone.
    const std::uint64_t revision = container.getDescriptionRevision();
    if (revision == gathered_)
        return;
    index_.build(container);
    banked_.clear();
    bankedIds_.clear();
    triggering_.clear();
    excluded_.clear();
    for (const auto& [id, d] : index_.all()) {
        if (d->isExcludedFromBankRecall())
            excluded_.push_back(id);
        if (d->isGlobal())
            continue;
        BankedParameter p;
        p.id = id;
        p.description = d;
        p.defaultPlain = d->getDefault();
        p.traits = parameterTraits(*d);
        p.span = p.traits.max - p.traits.min;
        p.raw = d->isRawValue();
        p.mapper = d->getParamMapper() != nullptr;
        p.sameScale = p.traits.min == p.traits.remoteMin && p.traits.max == p.traits.remoteMax &&
                      p.traits.precision <= 0;
        p.wholeOnSameScale = p.sameScale && !p.raw && !p.mapper;
        // Without a mapper the default's unit value depends on nothing that a
        // save changes.
        if (!p.mapper)
            p.defaultUnit = unitValueOf(*d, plainToNormalized(*d, p.defaultPlain, UseMapper));
        if (d->hasTriggeredMapper())
            triggering_.push_back(banked_.size());
        banked_.push_back(p);
        bankedIds_.push_back(id);
    }
    gatherWholeColumns();
    gathered_ = revision;
}

ChunkWriter::Stored ChunkWriter::storedValue(const BankedParameter& p, double value)
{
    if (p.raw)
        return {value, true};
    if (!p.mapper) {
        // What the description's conversions give without a mapper, from
        // its numbers taken once. On the same scale both take the same sum
        // and round it half away from zero: the plain value gives the
        // unit's. Computed whole and combined without a branch, as whether a
        // value differs from its default follows no pattern.
        const ParameterTraits& t = p.traits;
        const double plain = normalizedToPlain(t.min, t.max, t.precision, value);
        const std::uint16_t unit = p.sameScale ? detail::low16(detail::truncToInt32(plain))
                                               : normalizedToRemote(value, t.remoteMin, t.remoteMax);
        return {plain, static_cast<bool>((plain != p.defaultPlain) & (unit != p.defaultUnit))};
    }
    const DefaultParameterConfig& d = *p.description;
    const double plain = normalizedToPlain(d, value, UseMapper, false);
    return {plain, !(plain == p.defaultPlain ||
                     unitValueOf(d, value) == unitValueOf(d, plainToNormalized(d, p.defaultPlain, UseMapper)))};
}

namespace {

// Below 2^52, `roundToDecimals(x, 0)` is truncation toward zero of
// x + copysign(0.5, x) (what floor and ceil of it give), a zero keeping its
// sign: free of branches, unlike the general rounding.
constexpr double ExactWholeLimit = 4503599627370496.0; // 2^52

} // namespace

/// `storedValue` of a parameter with `wholeOnSameScale`: the common kind,
/// converted inline.
inline ChunkWriter::Stored ChunkWriter::storedWholeValue(const BankedParameter& p, double value)
{
    const ParameterTraits& t = p.traits;
    const double x = t.min + p.span * value;
    if (!(std::fabs(x) < ExactWholeLimit)) // NaN too
        return storedValue(p, value);
    // The whole number once as an integer: it gives the plain value and,
    // clamped as `truncToInt32` clamps, the unit's value without a second
    // conversion.
    const std::int64_t whole = static_cast<std::int64_t>(x + std::copysign(0.5, x));
    const double plain = x == 0.0 ? x : static_cast<double>(whole);
    const std::int64_t clamped = std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    const std::uint16_t unit = detail::low16(static_cast<std::int32_t>(clamped));
    return {plain, static_cast<bool>((plain != p.defaultPlain) & (unit != p.defaultUnit))};
}

namespace {

// Four parameters at a time in the compiler's vector types (a cast between
// two of them of the same size keeps the bits): one source gives
// a 256-bit loop on processors with AVX2 and two 128-bit halves (SSE2, every
// x86-64) elsewhere. A save walks every value of every bank here, thousands
// per table.
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));
using LaneInts = std::int32_t __attribute__((vector_size(16)));
using LaneOctets = std::uint8_t __attribute__((vector_size(32)));

// Below this the sum rounded half away from zero truncates into an int32, so
// the whole number and its clamped unit value come from one conversion.
constexpr double Int32WholeLimit = 2147483647.0;

// Each lane's eight bytes in the other order (the chunk is big-endian).
constexpr LaneOctets ByteSwapOrder = {7,  6,  5,  4,  3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9,  8,
                                      23, 22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24};

template <class Vector, class T>
Vector loadLanes(const T* from)
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

/// `storedWholeValue` of `count` values (a multiple of `WholeLaneCount`) by
/// the columns: the plain value's bytes as the chunk holds them into
/// `plains`, and into `states` bit 0 when it differs from its default, bit 1
/// when the lane must take the scalar way instead (a column without the
/// inline conversion, a value too large or no number).
__attribute__((target_clones("avx2", "default"))) void
convertWholeLanes(const double* min, const double* span, const double* defaultPlain, const std::int32_t* defaultUnit,
                  const double* values, std::size_t count, std::uint64_t* plains, std::int64_t* states)
{
    const LaneBits signBit = LaneBits{} + std::numeric_limits<std::int64_t>::min();
    const LaneBits half = LaneBits{} + std::bit_cast<std::int64_t>(0.5);
    for (std::size_t k = 0; k < count; k += 4) {
        const Lanes x = loadLanes<Lanes>(min + k) + loadLanes<Lanes>(span + k) * loadLanes<Lanes>(values + k);
        const auto bits = (LaneBits)(x);
        const auto magnitude = (Lanes)(bits & ~signBit);
        const LaneBits inline_ = magnitude < Int32WholeLimit;
        // x + copysign(0.5, x), zero in the lanes that go the scalar way so
        // that the conversion below only sees numbers it can hold.
        const LaneBits roundedBits = (bits & signBit) | half;
        const Lanes sum = x + (Lanes)(roundedBits);
        const LaneBits sumBits = inline_ & (LaneBits)(sum);
        const LaneInts whole = __builtin_convertvector((Lanes)(sumBits), LaneInts);
        const Lanes wholeValue = __builtin_convertvector(whole, Lanes);
        // A zero keeps its own sign, as in the scalar way.
        const LaneBits zero = x == 0.0;
        const LaneBits plainBits = (zero & bits) | (~zero & (LaneBits)(wholeValue));
        const auto plain = (Lanes)(plainBits);
        const LaneBits plainDiffers = plain != loadLanes<Lanes>(defaultPlain + k);
        const LaneBits unitDiffers =
            __builtin_convertvector((whole & 0xFFFF) != loadLanes<LaneInts>(defaultUnit + k), LaneBits);
        const LaneBits state = (plainDiffers & unitDiffers & 1) | (~inline_ & 2);
        static_assert(std::endian::native == std::endian::little);
        const LaneOctets swapped = __builtin_shuffle((LaneOctets)(plain), ByteSwapOrder);
        std::memcpy(plains + k, &swapped, sizeof swapped);
        std::memcpy(states + k, &state, sizeof state);
    }
}

constexpr std::int64_t DiffersState = 1;
constexpr std::int64_t ScalarState = 2;

} // namespace

void ChunkWriter::gatherWholeColumns()
{
    const std::size_t padded = (banked_.size() + WholeLaneCount - 1) / WholeLaneCount * WholeLaneCount;
    WholeColumns& c = wholeColumns_;
    // Padding lanes convert a zero and are never read.
    c.min.assign(padded, 0.0);
    c.span.assign(padded, 0.0);
    c.defaultPlain.assign(padded, 0.0);
    c.defaultUnit.assign(padded, 0);
    c.idWords.assign(padded, 0);
    c.plains.assign(padded, 0);
    c.states.assign(padded, 0);
    for (std::size_t k = 0; k < banked_.size(); ++k) {
        const BankedParameter& p = banked_[k];
        // No number: a parameter without the inline conversion always takes
        // the scalar way.
        c.min[k] = p.wholeOnSameScale ? p.traits.min : std::numeric_limits<double>::quiet_NaN();
        c.span[k] = p.span;
        c.defaultPlain[k] = p.defaultPlain;
        c.defaultUnit[k] = p.defaultUnit;
        std::uint8_t bytes[4];
        encodeU32(bytes, p.id);
        std::memcpy(&c.idWords[k], bytes, sizeof bytes);
    }
}

template <bool Keep>
std::size_t ChunkWriter::collectTable(std::span<const double> values, std::size_t kept)
{
    WholeColumns& c = wholeColumns_;
    convertWholeLanes(c.min.data(), c.span.data(), c.defaultPlain.data(), c.defaultUnit.data(), values.data(),
                      c.min.size(), c.plains.data(), c.states.data());
    // Every entry is written at the next free place and counted only when it
    // differs: room for all of them was made before. Encoded here as the
    // chunk holds them: the writer then copies each table whole.
    std::uint8_t* const bytes = tableBytes_.data();
    const std::uint64_t* const plains = c.plains.data();
    const std::int64_t* const states = c.states.data();
    const std::uint32_t* const idWords = c.idWords.data();
    const std::size_t count = banked_.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t plain = plains[k];
        std::size_t differs = static_cast<std::size_t>(states[k] & DiffersState);
        if (states[k] & ScalarState) [[unlikely]] {
            const BankedParameter& p = banked_[k];
            const Stored s = p.wholeOnSameScale ? storedWholeValue(p, values[k]) : storedValue(p, values[k]);
            std::uint8_t encoded[8];
            encodeF64(encoded, s.value);
            std::memcpy(&plain, encoded, sizeof plain);
            differs = s.differs ? 1 : 0;
        }
        if constexpr (Keep) {
            std::uint8_t* const entry = bytes + kept * ValueEntrySize;
            std::memcpy(entry, &idWords[k], 4);
            std::memcpy(entry + 4, &plain, 8);
        }
        kept += differs;
    }
    return kept;
}

std::size_t ChunkWriter::collectTable(std::span<const double> values, std::size_t kept, bool keep)
{
    return keep ? collectTable<true>(values, kept) : collectTable<false>(values, kept);
}

void ChunkWriter::collectBankData(IParamContainer& container, bool keep)
{
    bankCount_ = container.getBankCount();
    configCount_ = container.getConfigCount();
    tableEnds_.clear();
    driven_.clear();
    // The vector conversion reads whole lanes past the last banked value.
    values_.resize(std::max(wholeColumns_.min.size(), ids_.size()));
    const std::span<double> values(values_.data(), banked_.size());
    if (keep) {
        const std::size_t most = std::size_t{bankCount_} * configCount_ * banked_.size();
        if (tableBytes_.size() < most * ValueEntrySize)
            tableBytes_.resize(most * ValueEntrySize);
    }
    std::size_t kept = 0;
    for (std::uint32_t b = 0; b < bankCount_; ++b) {
        const auto bank = static_cast<std::uint8_t>(b);
        for (std::uint8_t c = 0; c < configCount_; ++c) {
            container.getBankValues(bank, c, bankedIds_, values);
            // Only parameters that drive a mapper change anything here.
            for (const std::size_t k : triggering_)
                if (container.updateMapperFromParam(banked_[k].id, values[k], UseMapper))
                    driven_.push_back(banked_[k].id);
            kept = collectTable(values, kept, keep);
            tableEnds_.push_back(kept);
        }
    }
    JOX_LOG(LogLevel::Info, "Refreshing Mappers to its original state (config & bank settings.");
    std::sort(driven_.begin(), driven_.end());
    driven_.erase(std::unique(driven_.begin(), driven_.end()), driven_.end());
    for (const std::uint32_t id : driven_)
        container.setParameterValue(id, container.getParameterValue(id));
}

// Sizes -------------------------------------------------------------------------

std::uint64_t ChunkWriter::bankPresetNamesSize(const IParamContainer& container, std::uint32_t bank)
{
    std::uint64_t size = 4;
    for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
        name_.clear();
        category_.clear();
        container.getPresetInfo(static_cast<std::uint8_t>(bank), c, name_, category_);
        size += 24 + taggedStringLength(name_) + taggedStringLength(category_);
    }
    return size;
}

std::uint64_t ChunkWriter::channelDescriptionSize(const IParamContainer& container)
{
    std::uint64_t size = 8;
    for (std::uint32_t k = 0; k < container.getChannelCount(); ++k) {
        container.getChannelName(k, name_);
        size += 16 + taggedStringLength(name_);
    }
    return size;
}

std::uint64_t ChunkWriter::configBanksSize(const IParamContainer& container)
{
    if (!hasBankData())
        return 20;
    std::uint64_t size = 28 + 12 * std::uint64_t{banked_.size()};
    std::size_t table = 0;
    std::size_t start = 0;
    for (std::uint32_t b = 0; b < bankCount_; ++b) {
        const std::uint64_t names = bankPresetNamesSize(container, b);
        size += 12;
        for (std::uint32_t c = 0; c < configCount_; ++c) {
            const std::size_t end = tableEnds_[table++];
            size += 8 + 12 * std::uint64_t{end - start} + names;
            start = end;
        }
        size += 8;
    }
    return size + 8;
}

void ChunkWriter::blockSizes(const IParamContainer& container, const std::string& version,
                             std::uint64_t (&sizes)[5])
{
    sizes[0] = bankPresetNamesSize(container, container.getCurrentBank());
    sizes[1] = channelDescriptionSize(container);
    sizes[2] = systemVersionSize(version);
    sizes[3] = configBanksSize(container);
    sizes[4] = configBankRecallSize(excluded_.size());
}

std::uint64_t ChunkWriter::sizeOf(IParamContainer& container)
{
    container.getParameterIds(ids_);
    std::uint64_t size = MainHeaderSize + std::uint64_t{ValueEntrySize} * container.getConfigCount() * ids_.size();
    gatherParameters(container);
    collectBankData(container, false);
    std::uint64_t blocks[5];
    blockSizes(container, VersionKeeper::getVersionText(), blocks);
    for (const std::uint64_t block : blocks)
        if (block != 0)
            size += block + BlockHeaderSize;
    return size;
}

// Writing -----------------------------------------------------------------------

void ChunkWriter::write(IParamContainer& container, ChunkBuffer& out)
{
    container.spreadConfigIndependentValues();
    container.getParameterIds(ids_);
    gatherParameters(container);
    collectBankData(container, true);
    const std::string version = VersionKeeper::getVersionText();

    std::uint64_t blocks[5];
    blockSizes(container, version, blocks);
    std::uint64_t estimate = MainHeaderSize + std::uint64_t{ValueEntrySize} * container.getConfigCount() * ids_.size();
    for (const std::uint64_t block : blocks)
        estimate += block + BlockHeaderSize;
    out.clear();
    out.reserve(static_cast<std::size_t>(estimate));

    writeMainSection(container, out);
    out.blockHeader(Block::PresetSection);
    writePresetSection(container, blocks[0], out);
    out.blockHeader(Block::ChannelDescription);
    writeChannelDescription(container, blocks[1], out);
    out.blockHeader(Block::SystemVersion);
    out.u32(sizeWord(blocks[2]));
    out.tagged(version, Tag::SystemVersion);
    out.tagged(NoText, Tag::EntryEnd);
    out.blockHeader(Block::ConfigBanks);
    writeConfigBanks(container, blocks[3], out);
    if (!excluded_.empty()) {
        out.blockHeader(Block::ConfigBankRecall);
        writeConfigBankRecall(blocks[4], out);
    }
}

void ChunkWriter::writeMainSection(IParamContainer& container, ChunkBuffer& out)
{
    // Entries that do not store their bank 0 value, looked up once.
    fixedEntries_.clear();
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const DefaultParameterConfig* d = index_.find(ids_[i]);
        if (d == nullptr)
            fixedEntries_.emplace_back(i, 0.0);
        else if (!d->getPersistent())
            fixedEntries_.emplace_back(i, plainToNormalized(*d, d->getDefault(), true));
    }
    const std::uint8_t configurations = container.getConfigCount();
    const std::uint8_t active = container.getCurrentConfig();
    const bool traceValues = logEnabled(LogLevel::Debug);
    JOX_LOG(LogLevel::Info, "Setting active configuration: " << unsigned{active});
    out.u32(WrittenVersion);
    out.u32(active);
    out.u32(configurations);
    out.u32(static_cast<std::uint32_t>(ids_.size()));
    const std::span<double> values(values_.data(), ids_.size());
    for (std::uint8_t c = 0; c < configurations; ++c) {
        JOX_LOG(LogLevel::Info, "Saving preset - config: " << unsigned{c});
        container.getBankValues(0, c, ids_, values);
        for (const auto& [i, value] : fixedEntries_)
            values[i] = value;
        std::uint8_t* bytes = out.extend(ValueEntrySize * ids_.size());
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            encodeU32(bytes, ids_[i]);
            encodeF64(bytes + 4, values[i]);
            bytes += ValueEntrySize;
        }
        if (traceValues)
            for (std::size_t i = 0; i < ids_.size(); ++i)
                JOX_LOG(LogLevel::Debug, "Saving preset / config: " << unsigned{c} << " - parameter: " << ids_[i]
                                                                    << ", value: " << values[i]);
    }
}

void ChunkWriter::writePresetInfo(ChunkBuffer& out)
{
    out.tagged(name_, Tag::PresetName);
    out.tagged(category_, Tag::PresetCategory);
    out.tagged(NoText, Tag::EntryEnd);
}

void ChunkWriter::writePresetSection(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
        name_.clear();
        category_.clear();
        container.getCurrentPresetInfo(c, name_, category_);
        writePresetInfo(out);
    }
}

void ChunkWriter::writeChannelDescription(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    const std::uint32_t channels = container.getChannelCount();
    out.u32(channels);
    for (std::uint32_t k = 0; k < channels; ++k) {
        container.getChannelName(k, name_);
        out.tagged(name_, Tag::ChannelName);
        out.tagged(NoText, Tag::EntryEnd);
    }
}

void ChunkWriter::writeConfigBanks(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out)
{
    const bool traceValues = logEnabled(LogLevel::Trace);
    out.u32(sizeWord(size));
    out.u32(container.getCurrentBank());
    out.u32(hasBankData() ? bankCount_ : 0);
    if (hasBankData()) {
        out.u32(DefaultBankId);
        out.u32(static_cast<std::uint32_t>(banked_.size()));
        for (const BankedParameter& p : banked_) {
            if (traceValues)
                JOX_LOG(LogLevel::Trace, "(Config bank) Writing default param: " << p.id
                                                                                 << ", value: " << p.defaultPlain);
            out.entry(p.id, p.defaultPlain);
        }
        out.tagged(NoText, Tag::GroupEnd);
        std::size_t table = 0;
        std::size_t start = 0;
        for (std::uint32_t bank = 0; bank < bankCount_; ++bank) {
            JOX_LOG(LogLevel::Debug, "(Config bank) Saving BANK_ID: " << bank);
            out.u32(bank);
            out.u32(configCount_);
            out.u32(container.getBankConfig(static_cast<std::uint8_t>(bank)));
            for (std::uint32_t configuration = 0; configuration < configCount_; ++configuration) {
                JOX_LOG(LogLevel::Trace, "(Config bank) Saving CONFIG_ID: " << configuration);
                name_.clear();
                category_.clear();
                container.getPresetInfo(static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>(configuration),
                                        name_, category_);
                writePresetInfo(out);
                const std::size_t end = tableEnds_[table++];
                out.u32(configuration);
                out.u32(static_cast<std::uint32_t>(end - start));
                const std::uint8_t* const table = tableBytes_.data() + start * ValueEntrySize;
                if (traceValues)
                    for (std::size_t i = 0; i < end - start; ++i)
                        JOX_LOG(LogLevel::Trace, "(Config bank) Saving Param: "
                                                     << decodeU32(table + i * ValueEntrySize)
                                                     << ", value: " << decodeF64(table + i * ValueEntrySize + 4));
                out.append(table, ValueEntrySize * (end - start));
                start = end;
            }
            out.tagged(NoText, Tag::GroupEnd);
        }
    }
    out.tagged(NoText, Tag::EntryEnd);
}

void ChunkWriter::writeConfigBankRecall(std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    out.u32(static_cast<std::uint32_t>(excluded_.size()));
    for (const std::uint32_t id : excluded_) {
        JOX_LOG(LogLevel::Trace, "(Config bank recall) Saving excluded param: " << id);
        out.u32(id);
    }
    out.tagged(NoText, Tag::EntryEnd);
}

} // namespace JOX::detail
