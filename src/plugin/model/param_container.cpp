/*
 * Holds a plugin's parameters: descriptions in registry_, values in values_, undo events in
 * history_, plus names, meter ranges and mapper modes. An id is either extended or made of a
 * channel and a local id, and resolve splits the latter for most lookups. Registering a parameter
 * creates its copies per channel, so the number of parameter channels has to be set before. Shared
 * state is guarded by one recursive mutex, which lets public methods call each other while holding
 * it.
 */
#include <plugin_model/param_container.h>

#include "numeric_p.h"

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/logger/scope_trace.h>
#include <plugin_model/icontainer_listener.h>
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Gives at least one channel, so channel 0 exists even when 0 is passed.
std::uint32_t clampChannels(std::uint32_t count)
{
    return std::clamp<std::uint32_t>(count, 1, ParamContainer::MaxChannels);
}

} // namespace

std::uint32_t ParamContainer::boundedBankCount(std::uint32_t count)
{
    return std::clamp<std::uint32_t>(count, 1, MaxBanks);
}

// The bank count is bounded before the value store is built, so 0 becomes one bank.
ParamContainer::ParamContainer(std::uint32_t bankCount)
    : values_(boundedBankCount(bankCount))
{
    JOX_LOG(LogLevel::Info, "Number of CONFIG BANKS: " << values_.bankCount());
    sortParameters(true);
}

// The lock on the source is a temporary that lives until the delegated constructor has finished,
// so all members are copied from one consistent state.
ParamContainer::ParamContainer(const ParamContainer& other)
    : ParamContainer(other, other.lockState())
{
}

// The lock parameter only proves that the source is locked. history_, presetNames_ and
// mapperModes_ are not in the list, so a copy starts with its own.
ParamContainer::ParamContainer(const ParamContainer& other, const ParamContainerLock& /*otherLock*/)
    : IParamContainer(other)
    , registry_(other.registry_)
    , values_(other.values_)
    , editorPreferences_(other.editorPreferences_)
    , channelCount_(other.channelCount_)
    , configCountSetting_(other.configCountSetting_)
    , hostParameterLimit_(other.hostParameterLimit_)
    , meterRanges_(other.meterRanges_)
    , channelNames_(other.channelNames_)
    , unitName_(other.unitName_)
    , listener_(other.listener_)
{
}

ParamContainer::~ParamContainer()
{
    sortParameters(false);
}

// Locks the mutex by hand and passes ownership to the returned object. Because the mutex is
// recursive, the holder can still call the container's methods on the same thread.
ParamContainerLock ParamContainer::lockState() const
{
    mutex_.lock();
    return adoptStateLock(*this);
}

// Counterpart of the lock in lockState; it must run on the thread that took the lock.
void ParamContainer::unlockState() const noexcept
{
    mutex_.unlock();
}

// The prototype is passed as a weak pointer, so this container doesn't keep it alive.
void ParamContainer::setPrototype(std::weak_ptr<IParamContainer> prototype)
{
    Lock lock(mutex_);
    editorPreferences_.setPrototype(std::move(prototype));
}

// ParamConfig does no locking of its own, so the history methods here take the container's mutex
// around it.
std::size_t ParamContainer::eventCount() const
{
    Lock lock(mutex_);
    return history_.eventCount();
}

void ParamContainer::clearHistory()
{
    Lock lock(mutex_);
    history_.clearHistory();
}

bool ParamContainer::canUndo() const
{
    Lock lock(mutex_);
    return history_.canUndo();
}

bool ParamContainer::canRedo() const
{
    Lock lock(mutex_);
    return history_.canRedo();
}

std::unique_ptr<IParamContainer> ParamContainer::clone() const
{
    return std::make_unique<ParamContainer>(*this);
}

// Identifier arithmetic ------------------------------------------------------

bool ParamContainer::isExtendedParameter(std::uint32_t id) const
{
    return ParamIds::isExtended(id);
}

// Command ids fill the upper end of channel 0's id range, from FirstCommand up to the stride.
bool ParamContainer::isCommandParameter(std::uint32_t id) const
{
    return id >= ParamIds::FirstCommand && id < ParamIds::ChannelStride;
}

// Ids are laid out as channel * ChannelStride + local, so local id 5 on channel 2 is 2 *
// ChannelStride + 5. resolve does the reverse.
std::uint32_t ParamContainer::channelBaseId(std::uint32_t channel) const
{
    return channel * ParamIds::ChannelStride;
}

// Tests only the range of the channels in use; the id need not be registered.
bool ParamContainer::isChannelParameter(std::uint32_t id) const
{
    Lock lock(mutex_);
    return !ParamIds::isExtended(id) && id < channelBaseId(channelCount_);
}

// Reads channelCount_ without locking, so the caller must hold the mutex. The outputs stay
// untouched when the result is false.
bool ParamContainer::resolve(std::uint32_t id, std::uint32_t& local, std::uint32_t& channel) const
{
    if (ParamIds::isExtended(id) || id >= channelBaseId(channelCount_))
        return false;
    const std::uint32_t c = id / ParamIds::ChannelStride;
    const std::uint32_t l = id - c * ParamIds::ChannelStride;
    // A remainder of LocalCount or more lies outside the local ids, even though the channel itself
    // is valid.
    if (l >= LocalCount) {
        JOX_LOG(LogLevel::Error, "Tag too high " << l << "!");
        return false;
    }
    local = l;
    channel = c;
    return true;
}

// The locking form of resolve, with the channel as a signed number.
bool ParamContainer::resolveId(std::uint32_t id, std::uint32_t& local, std::int32_t& channel) const
{
    Lock lock(mutex_);
    std::uint32_t c = 0;
    if (!resolve(id, local, c))
        return false;
    channel = static_cast<std::int32_t>(c);
    return true;
}

// Returns 255 when the id is extended, beyond the channels in use or has no valid local id.
std::uint8_t ParamContainer::getChannel(std::uint32_t id) const
{
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    return resolveId(id, local, channel) ? static_cast<std::uint8_t>(channel) : 255;
}

// Needs both a resolvable id and a registered description. The channel is already set when only
// the second test fails.
bool ParamContainer::isKnownChannelParam(std::uint32_t id, std::int32_t& channel) const
{
    Lock lock(mutex_);
    std::uint32_t local = 0;
    return resolveId(id, local, channel) && registry_.contains(id);
}

// Lists the same local id on each channel in use, whichever channel the given id is on. An
// extended id yields just itself and an unresolvable one an empty list. The results aren't checked
// against the registry.
std::vector<std::uint32_t> ParamContainer::getAllInstances(std::uint32_t id) const
{
    Lock lock(mutex_);
    if (ParamIds::isExtended(id))
        return {id};
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (!resolveId(id, local, channel))
        return {};
    std::vector<std::uint32_t> ids;
    ids.reserve(channelCount_);
    for (std::uint32_t c = 0; c < channelCount_; ++c)
        ids.push_back(channelBaseId(c) + local);
    return ids;
}

bool ParamContainer::isOnChannel(std::uint32_t id, std::uint32_t channel) const
{
    std::uint32_t local = 0;
    std::int32_t c = 0;
    return !ParamIds::isExtended(id) && resolveId(id, local, c) && static_cast<std::uint32_t>(c) == channel;
}

// local is written only if the id is registered and its description is solitary.
bool ParamContainer::isSolitaryParameter(std::uint32_t id, std::uint32_t& local) const
{
    Lock lock(mutex_);
    const auto* description = find(id);
    std::int32_t channel = 0;
    return description != nullptr && description->isSolitary() && resolveId(id, local, channel);
}

// The tests run in order and the first match wins. 0 stands both for an unknown id and for a
// parameter of none of these kinds.
std::int32_t ParamContainer::getParamKind(std::uint32_t id) const
{
    Lock lock(mutex_);
    const auto* d = find(id);
    if (d == nullptr)
        return 0;
    if (d->isCategoryTwo())
        return 2;
    if (d->isCategoryThree())
        return 3;
    if (d->isLocal())
        return 4;
    return 0;
}

// Registration ---------------------------------------------------------------

bool ParamContainer::setParameterConfig(std::uint32_t id, DefaultParameterConfig description)
{
    ScopeLogger scope(__FILE__, __LINE__, "setParameterConfig ID: " + std::to_string(id), LogLevel::Info);
    Lock lock(mutex_);
    if (id == ParamIds::Reserved) {
        JOX_LOG(LogLevel::Error, "This parameter ID is reserved, param won't be added!");
        return false;
    }
    if (!registry_.isOpen())
        return false;
    if (id >= ParamIds::ChannelStride) {
        // Channel copies are made here; only channel-0 ids are registered.
        JOX_LOG(LogLevel::Error, "Parameter: " << id << " is not a channel-0 or extended parameter, not added.");
        return false;
    }
    if (ParamIds::isExtended(id)) {
        // Registering an extended id again keeps the first description and value, and still counts
        // as success.
        if (registry_.contains(id))
            return true;
        // The start value and the global flag are read here because the description is moved into
        // the registry next.
        const double normalized = plainToNormalized(description, description.getDefault(), false);
        const bool global = description.isGlobal();
        registry_.add(id, std::move(description));
        values_.addExtended(id, normalized, global);
        return true;
    }
    registerChannelCopies(id, description);
    return true;
}

// Creates one copy for each parameter channel, a number separate from channelCount_. Copies that
// exist are kept, so registering again after raising the number adds only the missing ones.
void ParamContainer::registerChannelCopies(std::uint32_t local, const DefaultParameterConfig& description)
{
    for (std::uint32_t c = 0; c < registry_.parameterChannels(); ++c) {
        const std::uint32_t copyId = local + channelBaseId(c);
        if (registry_.contains(copyId)) {
            JOX_LOG(LogLevel::Info, "Parameter: " << copyId << " already exists.");
            continue;
        }
        // A unit-wide parameter exists once, on channel 0.
        if (c > 0 && description.isUnitWide())
            continue;
        DefaultParameterConfig copy = ParameterRegistry::channelCopy(description, c, copyId);
        const double normalized = plainToNormalized(copy, copy.getDefault(), true);
        // Stores the default as it comes back from the normalized form, so that the description
        // and the start value below stem from the same number.
        copy.setDefault(normalizedToPlain(copy, normalized, true, false));
        registry_.add(copyId, std::move(copy));
        values_.fillChannelValue(c, local, normalized);
        // The previous value starts at the same default as the current one.
        values_.setPreviousValue(c, local, normalized);
        JOX_LOG(LogLevel::Info, "setParameterConfig ID: " << copyId << ", setting default value: " << normalized);
    }
}

void ParamContainer::sortParameters(bool open)
{
    Lock lock(mutex_);
    registry_.sort(open);
}

// Decides how many copies registerChannelCopies makes. Parameters registered earlier are not
// extended by this call.
void ParamContainer::setParameterChannels(std::uint32_t count)
{
    Lock lock(mutex_);
    registry_.setParameterChannels(clampChannels(count));
}

// Sets how many channels resolve accepts. With more than one channel, names are marked too:
// solitary parameters get MASTER and the others on channel 0 get CH1.
void ParamContainer::setChannelCount(std::uint32_t count)
{
    Lock lock(mutex_);
    channelCount_ = clampChannels(count);
    if (channelCount_ <= 1)
        return;
    // The search for the suffix keeps repeated calls from adding it twice: "Gain" becomes "Gain
    // CH1" and then stays so.
    registry_.editEach([this](std::uint32_t id, DefaultParameterConfig& description) {
        std::string name = description.getName();
        if (description.isSolitary()) {
            if (name.find(" MASTER") == std::string::npos)
                description.setName(name + " MASTER");
            return;
        }
        std::int32_t channel = -1;
        if (isKnownChannelParam(id, channel) && channel == 0 && name.find(" CH1") == std::string::npos)
            description.setName(name + " CH1");
    });
}

std::uint32_t ParamContainer::getChannelCount() const
{
    Lock lock(mutex_);
    return channelCount_;
}

// The limit applies to local ids and takes effect in isHostParameter.
void ParamContainer::setHostParameterLimit(std::uint32_t limit)
{
    Lock lock(mutex_);
    hostParameterLimit_ = limit;
}

// Descriptions -----------------------------------------------------------------

bool ParamContainer::getParameterConfig(std::uint32_t id, DefaultParameterConfig& description) const
{
    Lock lock(mutex_);
    const auto* stored = find(id);
    if (stored == nullptr)
        return false;
    description = *stored;
    return true;
}

// Gives just the traits, which spares the caller a copy of the whole description.
bool ParamContainer::getParameterTraits(std::uint32_t id, ParameterTraits& traits) const
{
    Lock lock(mutex_);
    const auto* d = find(id);
    if (d == nullptr)
        return false;
    traits = parameterTraits(*d);
    return true;
}

// The description returned is that of channel 0, looked up by the local id, while channel tells
// where the given id lies. channel can be set even if the result is false.
bool ParamContainer::getChannelParameterConfig(std::uint32_t id, DefaultParameterConfig& description,
                                               std::int32_t& channel) const
{
    Lock lock(mutex_);
    std::uint32_t local = 0;
    return resolveId(id, local, channel) && getParameterConfig(local, description);
}

// Changes only the default in the description; the parameter's current value stays as it is.
bool ParamContainer::setDefaultValue(std::uint32_t id, double plain)
{
    Lock lock(mutex_);
    auto* d = edit(id);
    if (d == nullptr)
        return false;
    d->setDefault(plain);
    return true;
}

std::vector<std::uint32_t> ParamContainer::getParameterIds() const
{
    std::vector<std::uint32_t> ids;
    getParameterIds(ids);
    return ids;
}

void ParamContainer::getParameterIds(std::vector<std::uint32_t>& ids) const
{
    Lock lock(mutex_);
    // Written in place and cut to size: a save and a load each list every
    // id, and a push per id costs more than the test.
    const auto& order = registry_.order();
    // Sized for the case that every id is kept, so the writes below stay in bounds.
    ids.resize(order.size());
    const std::uint32_t limit = channelBaseId(channelCount_);
    std::size_t kept = 0;
    // Each id is written at position kept, which advances only if the id counts. With 5, a
    // rejected id and 7, the 7 overwrites the rejected one and the final size is 2.
    for (const std::uint32_t id : order) {
        ids[kept] = id;
        kept += (ParamIds::isExtended(id) || id < limit) ? 1 : 0;
    }
    ids.resize(kept);
}

// Lets a reader find out whether what it derived from the descriptions is still current.
std::uint64_t ParamContainer::getDescriptionRevision() const
{
    Lock lock(mutex_);
    return registry_.revision();
}

// The references point at the registry's own descriptions. The mutex is released on return, so a
// caller that reads them while other threads may edit should hold lockState. Unlike
// getParameterIds, this also lists channels beyond channelCount_.
void ParamContainer::getParameterConfigRefs(std::vector<ParameterConfigRef>& refs) const
{
    Lock lock(mutex_);
    refs.clear();
    refs.reserve(registry_.descriptions().size());
    for (const auto& [id, d] : registry_.descriptions())
        refs.push_back({id, &d});
}

std::vector<DefaultParameterConfig> ParamContainer::getParameterConfigs() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids = getParameterIds();
    // Puts channel parameters before extended ones; the stable form keeps the registry's order
    // within both halves.
    std::stable_partition(ids.begin(), ids.end(), [](std::uint32_t id) { return !ParamIds::isExtended(id); });
    std::vector<DefaultParameterConfig> configs;
    configs.reserve(ids.size());
    for (const std::uint32_t id : ids)
        configs.push_back(*find(id));
    return configs;
}

std::vector<std::uint32_t> ParamContainer::getChannelParameterIds(std::uint32_t channel) const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids;
    forEachChannelId(channel, [&](std::uint32_t id) { ids.push_back(id); });
    return ids;
}

// Goes channel by channel, so extended parameters don't appear unless a channel's own list holds
// them.
std::vector<std::uint32_t> ParamContainer::getAllChannelParameterIds() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t c = 0; c < channelCount_; ++c) {
        const auto channelIds = getChannelParameterIds(c);
        ids.insert(ids.end(), channelIds.begin(), channelIds.end());
    }
    return ids;
}

std::vector<std::uint32_t> ParamContainer::getPresetParameterIds() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids;
    const std::uint32_t limit = channelBaseId(channelCount_);
    for (const auto& [id, d] : registry_.descriptions()) {
        // Commands, global parameters and those that aren't persistent, are ignored or return to
        // their default on a preset change don't belong in a preset.
        if (isCommandParameter(id) || !d.getPersistent() || d.getIgnoreOnPresetChange() ||
            d.getDefaultOnPresetChange() || d.isGlobal())
            continue;
        // The two unit mode parameters count only if exactly two channels are both in use and
        // registered.
        if ((id == ParamIds::UnitMode || id == ParamIds::UnitSetupMode) &&
            !(channelCount_ == 2 && registry_.parameterChannels() == 2))
            continue;
        if (ParamIds::isExtended(id)) {
            ids.push_back(id);
            continue;
        }
        if (id >= limit)
            continue;
        std::uint32_t local = 0;
        std::int32_t channel = 0;
        // A solitary parameter is listed by its local id, which is its channel-0 id, whichever
        // copy is met here.
        if (d.isSolitary()) {
            if (resolveId(id, local, channel))
                ids.push_back(local);
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

// Uses the same order as getParameterConfigs, channel parameters first. Only the flag for ignoring
// preset changes leads to removal.
std::vector<std::uint32_t> ParamContainer::getNonIgnoredIds() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids = getParameterIds();
    std::stable_partition(ids.begin(), ids.end(), [](std::uint32_t id) { return !ParamIds::isExtended(id); });
    std::erase_if(ids, [this](std::uint32_t id) { return find(id)->getIgnoreOnPresetChange(); });
    return ids;
}

std::vector<std::uint32_t> ParamContainer::getBankParameterIds() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, d] : registry_.descriptions())
        if (!d.isGlobal())
            ids.push_back(id);
    return ids;
}

// Walks the same map with the same filter as getBankParameterIds, so both lists match by index as
// long as the registry doesn't change between the calls.
std::vector<DefaultParameterConfig> ParamContainer::getBankParameterConfigs() const
{
    Lock lock(mutex_);
    std::vector<DefaultParameterConfig> configs;
    for (const auto& [id, d] : registry_.descriptions())
        if (!d.isGlobal())
            configs.push_back(d);
    return configs;
}

// Meters, host visibility and mappers ---------------------------------------------

void ParamContainer::setMeterRanges(std::uint32_t firstLow, std::uint32_t firstHigh, std::uint32_t secondLow,
                                    std::uint32_t secondHigh)
{
    Lock lock(mutex_);
    meterRanges_ = {firstLow, firstHigh, secondLow, secondHigh};
}

void ParamContainer::getMeterRanges(std::uint32_t& firstLow, std::uint32_t& firstHigh, std::uint32_t& secondLow,
                                    std::uint32_t& secondHigh) const
{
    Lock lock(mutex_);
    firstLow = meterRanges_[0];
    firstHigh = meterRanges_[1];
    secondLow = meterRanges_[2];
    secondHigh = meterRanges_[3];
}

// The result comes from the description's local flag, not from the ranges, so it can be true with
// both range flags false. The ranges hold local ids, include both ends, and the first one wins
// where they overlap.
bool ParamContainer::isMeter(std::uint32_t id, bool& inFirstRange, bool& inSecondRange) const
{
    Lock lock(mutex_);
    inFirstRange = false;
    inSecondRange = false;
    const auto* d = find(id);
    if (d == nullptr)
        return false;
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (resolveId(id, local, channel)) {
        if (meterRanges_[0] <= local && local <= meterRanges_[1])
            inFirstRange = true;
        else if (meterRanges_[2] <= local && local <= meterRanges_[3])
            inSecondRange = true;
    }
    return d->isLocal();
}

bool ParamContainer::isHostParameter(std::uint32_t id) const
{
    Lock lock(mutex_);
    // Ids outside the channels in use are visible to the host only if they are in this fixed list.
    if (!isChannelParameter(id)) {
        switch (id) {
        case ParamIds::PluginId:
        case ParamIds::ConnectionId:
        case ParamIds::ConnectionSlot:
        case ParamIds::ConnectionStatus:
        case ParamIds::PluginIdStereo:
        case ParamIds::ConnectionIdStereo:
        case ParamIds::ConnectionSlotStereo:
        case ParamIds::ConnectionStatusStereo:
        case ParamIds::UnitMode:
        case ParamIds::ConfigBank:
        case ParamIds::Config:
        case ParamIds::DrawEqPlot:
        case ParamIds::UiMode:
            return true;
        default:
            return false;
        }
    }
    // The limit is exclusive and the same for each channel: with a limit of 40, local id 39 is
    // visible and 40 is not.
    return id % ParamIds::ChannelStride < hostParameterLimit_;
}

// Passes the value to the mappers of all parameters on the given channel; the mapper id goes along
// with it.
void ParamContainer::setMapperMode(std::int32_t channel, std::int32_t mapperId, std::uint32_t value)
{
    Lock lock(mutex_);
    JOX_LOG(LogLevel::Trace, "Setting mapper mode, channel: " << channel << ", id: " << mapperId
                                                               << ", value: " << value);
    mapperModes_[mapperId] = value;
    registry_.editEach([&](std::uint32_t id, DefaultParameterConfig& d) {
        std::int32_t c = -1;
        if (!isKnownChannelParam(id, c) || c != channel)
            return;
        if (const auto mapper = d.getParamMapper())
            mapper->setMode(mapperId, static_cast<int>(value));
    });
}

// There is one entry per mapper id, with the value last set on any channel.
std::map<std::int32_t, std::uint32_t> ParamContainer::getMapperModes() const
{
    Lock lock(mutex_);
    return mapperModes_;
}

// A change of one parameter can switch the mappers of others on its channel. Returns false if the
// id doesn't resolve, isn't registered or triggers no mapper.
bool ParamContainer::updateMapperFromParam(std::uint32_t id, double value, bool toPlain)
{
    Lock lock(mutex_);
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (!resolveId(id, local, channel))
        return false;
    const auto* d = find(id);
    if (d == nullptr || !d->hasTriggeredMapper())
        return false;
    const std::uint32_t mapperId = d->getTriggeredMapperId();
    JOX_LOG(LogLevel::Trace, "We update Mapper - updated Param: " << id << ", triggered mapper id: " << mapperId);
    // A normalized value must become plain first, because the mode is the whole number taken from
    // the plain value.
    if (toPlain)
        value = normalizedToPlain(*d, value, false, false);
    setMapperMode(channel, static_cast<std::int32_t>(mapperId), detail::truncToUint32(value));
    return true;
}

// Presets, names, listener, bank recall ----------------------------------------------

void ParamContainer::setPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string name,
                                   std::string category)
{
    Lock lock(mutex_);
    presetNames_.set(bank, configuration, std::move(name), std::move(category));
}

// The current bank is read under the same lock as the write, so a bank switch made under it can't
// come in between.
void ParamContainer::setCurrentPresetInfo(std::uint8_t configuration, std::string name, std::string category)
{
    Lock lock(mutex_);
    presetNames_.set(static_cast<std::uint8_t>(values_.currentBank()), configuration, std::move(name),
                     std::move(category));
}

void ParamContainer::getPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string& name,
                                   std::string& category) const
{
    Lock lock(mutex_);
    (void)presetNames_.get(bank, configuration, name, category);
}

void ParamContainer::getCurrentPresetInfo(std::uint8_t configuration, std::string& name,
                                          std::string& category) const
{
    Lock lock(mutex_);
    (void)presetNames_.get(static_cast<std::uint8_t>(values_.currentBank()), configuration, name, category);
}

std::string ParamContainer::getChannelName(std::uint32_t channel) const
{
    std::string name;
    getChannelName(channel, name);
    return name;
}

void ParamContainer::getChannelName(std::uint32_t channel, std::string& name) const
{
    Lock lock(mutex_);
    const auto found = channelNames_.find(channel);
    // Clears the caller's string for an unnamed channel, so that a reused string doesn't show an
    // older name.
    if (found == channelNames_.end())
        name.clear();
    else
        name = found->second;
}

void ParamContainer::setChannelName(std::uint32_t channel, std::string name)
{
    Lock lock(mutex_);
    channelNames_[channel] = std::move(name);
}

std::string ParamContainer::getUnitName() const
{
    Lock lock(mutex_);
    return unitName_;
}

void ParamContainer::setUnitName(std::string name)
{
    Lock lock(mutex_);
    unitName_ = std::move(name);
}

void ParamContainer::setContainerListener(std::shared_ptr<IContainerListener> listener)
{
    Lock lock(mutex_);
    listener_ = std::move(listener);
}

void ParamContainer::containerLoaded(std::string text)
{
    ScopeTrace scope(__FILE__, __LINE__, "JOX::ParamContainer::containerLoaded", LogLevel::Info);
    // The listener is copied under the lock and called after its release, so this call doesn't
    // hold the mutex during the callback. The copy keeps the listener alive even if
    // setContainerListener replaces it meanwhile.
    std::shared_ptr<IContainerListener> listener;
    {
        Lock lock(mutex_);
        listener = listener_;
    }
    if (listener)
        listener->containerLoaded(*this, text);
}

// The description stores the exclusion, so the flag is inverted here and in
// isIncludedInBankRecall.
void ParamContainer::setIncludedInBankRecall(std::uint32_t id, bool included)
{
    Lock lock(mutex_);
    const auto* d = find(id);
    if (d == nullptr) {
        JOX_LOG(LogLevel::Info, "Config bank recall selection ignored, unknown parameter: " << id);
        return;
    }
    // Unchanged, the description keeps its revision (and readers what they
    // derived from it).
    if (d->isExcludedFromBankRecall() != !included)
        edit(id)->setExcludedFromBankRecall(!included);
}

// An unknown id counts as included, since only an explicit exclusion takes a parameter out.
bool ParamContainer::isIncludedInBankRecall(std::uint32_t id) const
{
    Lock lock(mutex_);
    const auto* d = find(id);
    return d == nullptr || !d->isExcludedFromBankRecall();
}

// Covers the whole registry, including channel copies beyond the channels in use.
std::vector<std::uint32_t> ParamContainer::getExcludedFromBankRecall() const
{
    Lock lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, d] : registry_.descriptions())
        if (d.isExcludedFromBankRecall())
            ids.push_back(id);
    return ids;
}


} // namespace JOX
