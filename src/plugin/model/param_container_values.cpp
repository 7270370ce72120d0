// Values, unit values and the records built for the unit.
#include <plugin_model/param_container.h>

#include "numeric_p.h"

#include <core/logger/log.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

/// How many of `ids[0..most)` go on from `first` one by one. Looked at in
/// blocks without an early exit, which the compiler turns into a few wide
/// comparisons: the runs here are whole channels of tens of ids.
std::size_t consecutiveRun(const std::uint32_t* ids, std::size_t most, std::uint32_t first)
{
    // Tables in parameter order put a channel's next id far away: most
    // runs there are single ids.
    if (most < 2 || ids[1] != first + 1)
        return most == 0 ? 0 : 1;
    // Eight ids are tested per round. A shorter remainder is left to the loop at the end, so no id
    // past `most` is read.
    constexpr std::size_t Block = 8;
    std::size_t run = 0;
    for (; run + Block <= most; run += Block) {
        // XOR gives 0 only for an id that equals the expected one, and OR gathers all eight
        // results. From first 100, ids 100 to 107 leave 0 and the run goes on; 205 in place of 105
        // leaves bits set and ends the block loop.
        std::uint32_t differs = 0;
        for (std::size_t k = 0; k < Block; ++k)
            differs |= ids[run + k] ^ (first + static_cast<std::uint32_t>(run + k));
        if (differs != 0)
            break;
    }
    // Finishes the remainder or the block that failed, id by id, so the run stops exactly at the
    // first mismatch: 100 to 104 followed by 205 gives 5.
    while (run < most && ids[run] == first + run)
        ++run;
    return run;
}

} // namespace

// The unlocked read that the public getters share; the caller holds the mutex. An unknown slot or
// an id that does not resolve gives 0.0, which cannot be told from a stored zero.
double ParamContainer::valueOf(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id) const
{
    if (!values_.holds(bank, configuration))
        return 0.0;
    if (ParamIds::isExtended(id)) {
        const auto* d = find(id);
        // Global extended values live only in bank 0, configuration 0, and storeValue writes them
        // there. Every slot asked for is therefore redirected to that one.
        if (d != nullptr && d->isGlobal()) {
            bank = 0;
            configuration = 0;
        }
        return values_.extendedValue(bank, configuration, id);
    }
    std::uint32_t local = 0;
    std::uint32_t channel = 0;
    if (!resolve(id, local, channel))
        return 0.0;
    return values_.channelValue(channel, bank, configuration, local);
}

double ParamContainer::getBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id) const
{
    Lock lock(mutex_);
    return valueOf(bank, configuration, id);
}

// Fills as many values as the shorter of the two spans has room for and leaves the rest untouched.
// The lock is held throughout, so the values belong to one state.
void ParamContainer::getBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                                   std::span<double> values) const
{
    Lock lock(mutex_);
    const std::size_t count = std::min(ids.size(), values.size());
    // Zeros are what valueOf would answer for each id, so both ways agree on an unknown slot.
    if (!values_.holds(bank, configuration)) {
        std::fill_n(values.begin(), count, 0.0);
        return;
    }
    // The channel ids in use resolve as `valueOf` resolves them, without its
    // checks; every other id takes its way.
    const auto plane = values_.channelPlane(bank, configuration);
    const std::uint32_t channels = channelCount_;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t id = ids[i];
        // An id is channel times stride plus local number. If the stride were 100, id 203 would be
        // channel 2, local 3.
        const std::uint32_t channel = id / ParamIds::ChannelStride;
        const std::uint32_t local = id - channel * ParamIds::ChannelStride;
        // Extended ids and ids of unused channels fail this test and go through valueOf. Only
        // after it may the plane be indexed directly.
        if (!(channel < channels && local < LocalCount)) {
            values[i++] = valueOf(bank, configuration, id);
            continue;
        }
        // Consecutive ids of one channel lie side by side in the plane: a
        // channel's parameters come as one copy; a single id as one load.
        if (i + 1 == count || ids[i + 1] != id + 1) {
            values[i++] = plane.at(channel, local);
            continue;
        }
        // The run is capped by the ids left and by the slots left in the channel, so the copy
        // cannot reach into the next channel. With 50 local numbers and local 48, at most 2 values
        // are copied.
        const std::size_t run = consecutiveRun(&ids[i], std::min<std::size_t>(count - i, LocalCount - local), id);
        std::memcpy(&values[i], &plane.at(channel, local), run * sizeof(double));
        i += run;
    }
}

// Hands out pointers into the stored values instead of copies. The mutex is released on return, so
// this call's own lock does not cover later reads through them. A null entry tells the caller to
// fetch that run another way, such as getBankValues.
void ParamContainer::locateBankValues(std::uint8_t bank, std::uint8_t configuration,
                                      std::span<const BankValueRun> runs, std::span<const double*> at) const
{
    Lock lock(mutex_);
    const std::size_t count = std::min(runs.size(), at.size());
    if (!values_.holds(bank, configuration)) {
        std::fill_n(at.begin(), count, nullptr);
        return;
    }
    // Where `getBankValues` reads channel ids in use: a channel's local
    // numbers lie side by side in the plane.
    const auto plane = values_.channelPlane(bank, configuration);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t channel = runs[i].first / ParamIds::ChannelStride;
        const std::uint32_t local = runs[i].first - channel * ParamIds::ChannelStride;
        // The order of the tests matters: `local < LocalCount` comes first so that the unsigned
        // subtraction cannot wrap. If LocalCount were 16, a run of 6 from local 10 would fit,
        // while 7 would give null.
        const bool inPlane = channel < channelCount_ && local < LocalCount && runs[i].count <= LocalCount - local;
        at[i] = inPlane ? &plane.at(channel, local) : nullptr;
    }
}

// Reads from the bank in use; getBankValue takes any bank.
double ParamContainer::getConfigValue(std::uint8_t configuration, std::uint32_t id) const
{
    Lock lock(mutex_);
    return valueOf(values_.currentBank(), configuration, id);
}

double ParamContainer::getParameterValue(std::uint32_t id) const
{
    Lock lock(mutex_);
    return valueOf(values_.currentBank(), values_.currentConfig(), id);
}

// An unregistered id gives 0.0, which may also be a valid plain value.
double ParamContainer::getPlainValue(std::uint32_t id) const
{
    Lock lock(mutex_);
    const auto* d = find(id);
    if (d == nullptr)
        return 0.0;
    return normalizedToPlain(*d, getParameterValue(id), true, false);
}

void ParamContainer::setBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id, double value)
{
    Lock lock(mutex_);
    storeValue(bank, configuration, id, value);
}

// Two ways take turns: storeChannelRuns stores as far as it can, then storeValue handles the one
// value it stopped at. Each round therefore advances by at least one, and the values are written
// in the order given. An unknown slot stores nothing.
void ParamContainer::setBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                                   std::span<const double> values)
{
    Lock lock(mutex_);
    if (!values_.holds(bank, configuration))
        return;
    const std::size_t count = std::min(ids.size(), values.size());
    // Without constant parameters, a value in 0..1 of a channel id in use
    // that drives no mapper in the configuration in use is stored as
    // `storeValue` stores it, without its checks; everything else takes its
    // way.
    const bool drivesMappers = registry_.anyTriggeredMapper() && bank == values_.currentBank() &&
                               configuration == values_.currentConfig();
    const auto plane = values_.channelPlane(bank, configuration);
    std::size_t i = 0;
    while (i < count) {
        // As soon as any constant parameter exists the quick way is left out entirely, because it
        // does not ask isConstant; every value then goes through storeValue.
        if (!values_.hasConstants())
            i = storeChannelRuns(plane, ids, values, i, drivesMappers);
        if (i < count) {
            storeValue(bank, configuration, ids[i], values[i]);
            ++i;
        }
    }
}

// Stores values from index `from` on and returns the index of the first one it did not store, or
// the count when all are done. The caller holds the mutex and has checked that the slot exists and
// that there are no constants, since neither is tested here.
std::size_t ParamContainer::storeChannelRuns(ValueStore::ChannelPlane<double> plane, std::span<const std::uint32_t> ids,
                                             std::span<const double> values, std::size_t from, bool drivesMappers) const
{
    const std::size_t count = std::min(ids.size(), values.size());
    const std::uint32_t channels = channelCount_;
    std::size_t i = from;
    while (i < count) {
        const std::uint32_t id = ids[i];
        const std::uint32_t channel = id / ParamIds::ChannelStride;
        const std::uint32_t local = id - channel * ParamIds::ChannelStride;
        if (channel >= channels || local >= LocalCount)
            return i;
        // Consecutive ids of one channel lie side by side in the plane.
        const std::size_t run = consecutiveRun(&ids[i], std::min<std::size_t>(count - i, LocalCount - local), id);
        // `slots[k]` belongs to id + k. That holds only because the run is consecutive and ends
        // within the channel.
        double* const slots = &plane.at(channel, local);
        if (!drivesMappers) {
            // The usual case, with nothing but the range to check.
            const double* const from = &values[i];
            // `i` moves along with `k`, so a return in the middle of a run names exactly the
            // refused value: if the fourth is 1.2, three are stored and the fourth is handed back.
            for (std::size_t k = 0; k < run; ++k, ++i) {
                // Written as a negated range test so that NaN is refused too; it fails both
                // comparisons. storeValue then logs the value.
                if (!(from[k] >= 0.0 && from[k] <= 1.0))
                    return i;
                slots[k] = from[k];
            }
            continue;
        }
        for (std::size_t k = 0; k < run; ++k, ++i) {
            const double value = values[i];
            if (!(value >= 0.0 && value <= 1.0))
                return i;
            if (drivesMappers) {
                // A parameter that drives a mapper must go through storeValue, which also sets the
                // mapper's mode. It is handed back before its slot is written.
                const DefaultParameterConfig* d = find(id + static_cast<std::uint32_t>(k));
                if (d != nullptr && d->hasTriggeredMapper())
                    return i;
            }
            slots[k] = value;
        }
    }
    return i;
}

// Single writes end here, with the mutex held by the caller. A value outside 0..1 is logged but
// not clamped or refused for that reason. An unknown slot or an id that does not resolve is
// dropped.
void ParamContainer::storeValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id, double value)
{
    if (!values_.holds(bank, configuration))
        return;
    if (!(value >= 0.0 && value <= 1.0))
        JOX_LOG(LogLevel::Info, "Something went wrong, as value outside borders! - p_id: " << id
                                                                                         << ", value: " << value);
    if (ParamIds::isExtended(id)) {
        const auto* d = find(id);
        if (d == nullptr)
            return;
        // Global extended values go to slot 0/0 whatever slot was asked for, matching the redirect
        // in valueOf.
        const std::uint32_t b = d->isGlobal() ? 0 : bank;
        const std::uint32_t k = d->isGlobal() ? 0 : configuration;
        // A pairing id is never reset to its "none" value while a real one is
        // set: such a write comes from a preset load and would drop the pairing.
        const bool connection = id == ParamIds::ConnectionId || id == ParamIds::ConnectionIdStereo;
        if (connection || id == ParamIds::ConnectionVirtualId) {
            const double none = connection ? ParamIds::NoConnection : ParamIds::NoVirtualChannel;
            const double current = normalizedToPlain(*d, getParameterValue(id), false, false);
            const double requested = normalizedToPlain(*d, value, false, false);
            if (connection)
                JOX_LOG(LogLevel::Info, "Currently set ID: " << current << ", value to set: " << requested
                                                             << ", paramID: " << id);
            // Plain values below `none` stand for a real pairing. If `none` were 100, a change
            // from 3 to 100 would be refused, while 3 to 4 and 100 to 3 would pass.
            if (requested >= none && current < none) {
                JOX_LOG(LogLevel::Info, (connection ? "Currently set ID: " : "Currently set virtualID: ")
                                            << current
                                            << ", but trying to set DEFAULT value - this is not possible, so "
                                               "probably this is a preset load - let's IGNORE!");
                return;
            }
        }
        values_.setExtendedValue(b, k, id, value);
        return;
    }
    std::uint32_t local = 0;
    std::uint32_t channel = 0;
    if (!resolve(id, local, channel))
        return;
    // The mapper follows the values in use only. A write to another bank or configuration is
    // stored without touching the mode.
    if (bank == values_.currentBank() && configuration == values_.currentConfig()) {
        const auto* d = find(id);
        if (d != nullptr && d->hasTriggeredMapper()) {
            JOX_LOG(LogLevel::Trace, "We update Mapper - updated Param: " << id << ", triggered mapper id: "
                                                                          << d->getTriggeredMapperId());
            setMapperMode(static_cast<std::int32_t>(channel), static_cast<std::int32_t>(d->getTriggeredMapperId()),
                          detail::truncToUint32(normalizedToPlain(*d, value, false, false)));
        }
    }
    // Checked inline first: a product without constant parameters pays nothing here.
    if (values_.hasConstants() && isConstant(static_cast<std::uint8_t>(configuration), id))
        return;
    values_.setChannelValue(channel, bank, configuration, local, value);
}

// Writes into the bank in use, with storeValue's checks for constants, pairings and mappers.
void ParamContainer::setConfigValue(std::uint8_t configuration, std::uint32_t id, double value)
{
    Lock lock(mutex_);
    storeValue(values_.currentBank(), configuration, id, value);
}

void ParamContainer::setParameterValue(std::uint32_t id, double value)
{
    Lock lock(mutex_);
    JOX_LOG(LogLevel::Trace, "setParameterValue : " << id << ", value: " << value);
    storeValue(values_.currentBank(), values_.currentConfig(), id, value);
}

// True means that the id is registered, not that the value was stored: storeValue may still refuse
// it for a constant parameter or a pairing.
bool ParamContainer::setPlainValue(std::uint32_t id, double plain)
{
    Lock lock(mutex_);
    const auto* d = find(id);
    if (d == nullptr)
        return false;
    setParameterValue(id, plainToNormalized(*d, plain, false));
    return true;
}

// Writes one value to each configuration of each bank. Extended globals are left untouched, as
// they have a single slot and not one per bank.
void ParamContainer::setValueInAllBanks(std::uint32_t id, double value)
{
    Lock lock(mutex_);
    if (ParamIds::isExtended(id)) {
        const auto* d = find(id);
        if (d != nullptr && d->isGlobal())
            return;
    }
    for (std::uint32_t b = 0; b < values_.bankCount(); ++b)
        for (std::uint32_t k = 0; k < ConfigsPerBank; ++k)
            setBankValue(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(k), id, value);
}

// Takes the values in use as the reference for the global parameters; afterwards the channel-based
// ones agree in all banks and configurations, apart from constants.
void ParamContainer::spreadConfigIndependentValues()
{
    Lock lock(mutex_);
    for (const std::uint32_t id : registry_.globalIds())
        setValueInAllBanks(id, getConfigValue(values_.currentConfig(), id));
}

// The value is stored in all banks first and declared constant last. The other way round,
// storeValue would already refuse the channel values being set.
void ParamContainer::setConstantParameter(std::uint8_t configuration, std::uint32_t id, double plain)
{
    Lock lock(mutex_);
    if (const auto* d = find(id)) {
        const double normalized = plainToNormalized(*d, plain, false);
        for (std::uint32_t b = 0; b < values_.bankCount(); ++b)
            setBankValue(static_cast<std::uint8_t>(b), configuration, id, normalized);
    }
    values_.addConstant(configuration, id, plain);
}

bool ParamContainer::isConstant(std::uint8_t configuration, std::uint32_t id) const
{
    if (!values_.hasConstants())
        return false;
    // Channel ids are reduced to their local number, so one entry holds for that parameter in
    // every channel. Extended ids are looked up unchanged.
    const std::uint32_t key = ParamIds::isExtended(id) ? id : id % ParamIds::ChannelStride;
    if (!values_.isConstant(configuration, key))
        return false;
    JOX_LOG(LogLevel::Info, "Constant parameter - config: " << unsigned(configuration) << ", p_id: " << key);
    return true;
}

// Unit values are kept per channel and have no bank or configuration. Extended ids and ids that do
// not resolve give 0.
std::uint16_t ParamContainer::getUnitValue(std::uint32_t id) const
{
    Lock lock(mutex_);
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (ParamIds::isExtended(id) || !resolveId(id, local, channel))
        return 0;
    return values_.unitValue(static_cast<std::uint32_t>(channel), local);
}

void ParamContainer::setUnitValue(std::uint32_t id, std::uint16_t value)
{
    Lock lock(mutex_);
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (ParamIds::isExtended(id) || !resolveId(id, local, channel))
        return;
    values_.setUnitValue(static_cast<std::uint32_t>(channel), local, value);
}

// Stops at the first preset parameter whose value in use is not its default.
bool ParamContainer::differsFromDefaults() const
{
    Lock lock(mutex_);
    for (const std::uint32_t id : getPresetParameterIds()) {
        const auto* d = find(id);
        if (d == nullptr)
            continue;
        // The default is converted to normalized and back, just as the current value is converted.
        // Both sides then carry the same rounding, and an untouched parameter is not taken for a
        // changed one.
        const double defaultNormalized = plainToNormalized(*d, d->getDefault(), true);
        const double current = normalizedToPlain(*d, getParameterValue(id), true, false);
        const double reference = normalizedToPlain(*d, defaultNormalized, true, false);
        // Without decimals only the whole part counts: 3.2 and 3.9 both become 3 and are equal.
        // With a precision set, the plain values must match exactly.
        if (d->getPrecision() != 0) {
            if (current != reference)
                return true;
        } else if (detail::truncToInt32(current) != detail::truncToInt32(reference)) {
            return true;
        }
    }
    return false;
}

// Records for the unit ---------------------------------------------------------

void ParamContainer::appendBean(std::uint8_t configuration, std::uint32_t id,
                                std::vector<ParamChangeBean>& out) const
{
    // Local and unregistered parameters produce no record, so the caller's list can end up shorter
    // than its list of ids.
    const auto* d = find(id);
    if (d == nullptr || d->isLocal())
        return;
    std::uint32_t local = 0;
    std::uint32_t channel = 0;
    if (!resolve(id, local, channel))
        return;
    // For a solitary parameter the local number serves as the id, which is its channel 0 id. Each
    // channel's record then carries channel 0's value.
    const double value = valueOf(values_.currentBank(), configuration, d->isSolitary() ? local : id);
    out.emplace_back(static_cast<std::uint8_t>(local), value, *d);
}

// Records follow the order of `ids`, with duplicates kept. The values come from the bank in use;
// an invalid configuration gives an empty list.
std::vector<ParamChangeBean> ParamContainer::buildParamChangeBeans(std::uint8_t configuration,
                                                                   const std::vector<std::uint32_t>& ids) const
{
    Lock lock(mutex_);
    std::vector<ParamChangeBean> beans;
    if (configuration >= ConfigsPerBank)
        return beans;
    beans.reserve(ids.size());
    for (const std::uint32_t id : ids)
        appendBean(configuration, id, beans);
    return beans;
}

// Adds to `out` without clearing it; the public callers provide an empty list. The mutex must be
// held.
void ParamContainer::appendChannelBeans(std::uint8_t configuration, std::uint32_t channel,
                                        std::vector<ParamChangeBean>& out) const
{
    if (configuration >= ConfigsPerBank || channel >= channelCount_)
        return;
    forEachChannelId(channel, [&](std::uint32_t id) { appendBean(configuration, id, out); });
}

std::vector<ParamChangeBean> ParamContainer::getChannelParamChangeBeans(std::uint8_t configuration,
                                                                        std::uint32_t channel) const
{
    Lock lock(mutex_);
    std::vector<ParamChangeBean> beans;
    if (channel < channelCount_) {
        // The number of registered ids in the channel's range is an upper bound for the records,
        // as appendBean may leave some out.
        const std::uint32_t first = channelBaseId(channel);
        beans.reserve(registry_.countInRange(first, first + LocalCount));
    }
    appendChannelBeans(configuration, channel, beans);
    return beans;
}

std::vector<ParamChangeBean> ParamContainer::getCurrentChannelParamChangeBeans(std::uint32_t channel) const
{
    Lock lock(mutex_);
    return getChannelParamChangeBeans(values_.currentConfig(), channel);
}

// Clears the caller's list but keeps its memory, so repeated calls with the same list can avoid
// new allocations.
void ParamContainer::getCurrentChannelParamChangeBeans(std::uint32_t channel,
                                                       std::vector<ParamChangeBean>& out) const
{
    Lock lock(mutex_);
    out.clear();
    appendChannelBeans(values_.currentConfig(), channel, out);
}

// Like appendBean, but filtered for one channel: an id of another channel is dropped unless it is
// solitary. For channel 1, an ordinary channel 0 id gives nothing, while a solitary one gives a
// record with channel 0's value.
void ParamContainer::appendBeanFor(std::uint8_t configuration, std::uint32_t id, std::uint32_t channel,
                                   std::vector<ParamChangeBean>& out) const
{
    std::uint32_t local = 0;
    std::uint32_t c = 0;
    if (!resolve(id, local, c))
        return;
    const auto* d = find(id);
    if (d == nullptr || d->isLocal() || (c != channel && !d->isSolitary()))
        return;
    out.emplace_back(static_cast<std::uint8_t>(local),
                     valueOf(values_.currentBank(), configuration, d->isSolitary() ? local : id), *d);
}

std::vector<ParamChangeBean> ParamContainer::getParamChangeBeans(const std::vector<std::uint32_t>& ids,
                                                                 std::uint32_t channel) const
{
    Lock lock(mutex_);
    std::vector<ParamChangeBean> beans;
    const std::uint8_t configuration = values_.currentConfig();
    if (configuration >= ConfigsPerBank)
        return beans;
    beans.reserve(ids.size());
    for (const std::uint32_t id : ids)
        appendBeanFor(configuration, id, channel, beans);
    return beans;
}

// `out` is cleared before the configuration is checked, so an early return leaves an empty list
// and no records from the last call.
void ParamContainer::getParamChangeBeans(const LinkedChanges& changes, std::uint32_t channel,
                                         std::vector<ParamChangeBean>& out) const
{
    Lock lock(mutex_);
    out.clear();
    const std::uint8_t configuration = values_.currentConfig();
    if (configuration >= ConfigsPerBank)
        return;
    for (const auto& change : changes)
        appendBeanFor(configuration, change.id, channel, out);
}

// Collects the records of one channel for the first `count` configurations, limited to the
// configured number: 5 requested with 3 configured gives 0 to 2. A negative channel yields a state
// without parameter values, though the active setup is still set.
std::shared_ptr<ParametersState> ParamContainer::getParametersState(std::uint8_t count,
                                                                    std::int32_t channel) const
{
    Lock lock(mutex_);
    auto state = std::make_shared<ParametersState>();
    const std::uint8_t setups = std::min<std::uint8_t>(count, getConfigCount());
    for (std::uint8_t k = 0; k < setups; ++k) {
        if (channel < 0)
            break;
        for (const auto& bean : getChannelParamChangeBeans(k, static_cast<std::uint32_t>(channel))) {
            // High parameters keep their full word. The others are reduced to the low byte, so
            // 0x123 would be passed on as 0x23.
            if (bean.isHighParam())
                state->setWordParam(k, bean.getParamId(), bean.getValue());
            else
                state->setByteParam(k, bean.getParamId(), static_cast<std::uint8_t>(bean.getValue() & 0xFF));
        }
    }
    state->setActiveSetup(getCurrentConfig());
    return state;
}

// Returns null unless both mode parameters are registered. Otherwise one entry per configuration
// is added in ascending order, so an entry's position is its configuration number.
std::shared_ptr<UnitModeSetup> ParamContainer::getUnitModeSetup(std::uint8_t count) const
{
    Lock lock(mutex_);
    const auto* submodeDescription = find(ParamIds::UnitMode);
    const auto* modeDescription = find(ParamIds::UnitSetupMode);
    if (submodeDescription == nullptr || modeDescription == nullptr)
        return nullptr;
    auto setup = std::make_shared<UnitModeSetup>();
    const std::uint8_t setups = std::min<std::uint8_t>(count, ConfigsPerBank);
    for (std::uint8_t k = 0; k < setups; ++k) {
        // UnitMode supplies the submode and UnitSetupMode the mode, which is easy to swap. Both
        // are truncated to an integer and then cut to their low eight bits.
        const auto submode = detail::low8(detail::truncToInt32(
            normalizedToPlain(*submodeDescription, getConfigValue(k, ParamIds::UnitMode), false, false)));
        const auto mode = detail::low8(detail::truncToInt32(
            normalizedToPlain(*modeDescription, getConfigValue(k, ParamIds::UnitSetupMode), false, false)));
        // The mode goes first and the submode second, the reverse of the order in which they are
        // read above.
        setup->addMode(mode, submode);
    }
    return setup;
}

} // namespace JOX
