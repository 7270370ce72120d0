// Channel copy, reset to defaults and comparison of two containers.
#include <plugin_model/param_container.h>

#include "numeric_p.h"

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/param_conversions.h>

#include <cmath>
#include <optional>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

// Copies one channel's values onto another within a single configuration. Each source id is
// resolved to its offset inside the channel, and that offset is added to the target channel's base
// id. The returned ids are the targets written, but only when `configuration` is the current one;
// a copy inside any other configuration stores its values and still returns an empty list.
std::vector<std::uint32_t> ParamContainer::copyChannels(std::uint8_t configuration, std::uint32_t sourceChannel,
                                                        std::uint32_t targetChannel, bool recordUndo)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::copyChannels", LogLevel::Info);
    Lock lock(mutex_);
    const bool isCurrent = configuration == getCurrentConfig();
    // Only undo is given up here: for a configuration that isn't current, the copy itself still
    // goes ahead.
    if (recordUndo && !isCurrent) {
        JOX_LOG(LogLevel::Info, "CopyChannels - configs are not equall, adding action to even system is not supported.");
        recordUndo = false;
    }
    if (channelCount_ <= 1 || targetChannel >= channelCount_ || configuration >= ConfigsPerBank)
        return {};
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    for (const std::uint32_t sourceId : getChannelParameterIds(sourceChannel)) {
        const double value = getConfigValue(configuration, sourceId);
        const auto* d = find(sourceId);
        std::uint32_t local = 0;
        std::int32_t channel = 0;
        // These parameters keep the target's own value. `resolveId` comes last because it also
        // fills `local`, which the target id below is built from.
        if (d == nullptr || d->isLocal() || d->isSolitary() || !resolveId(sourceId, local, channel))
            continue;
        const std::uint32_t targetId = channelBaseId(targetChannel) + local;
        // Has to come before `setConfigValue`, which overwrites the value being remembered here.
        if (recordUndo)
            setPreviousValue(targetId, getConfigValue(configuration, targetId));
        setConfigValue(configuration, targetId, value);
        if (isCurrent)
            changed.push_back(targetId);
        if (recordUndo)
            event[static_cast<int>(targetId)] = value;
    }
    // The whole copy becomes one event holding the new values by target id. When every parameter
    // was passed over, no event is added.
    if (recordUndo && !event.empty())
        addValuesEvent(std::move(event));
    return changed;
}

// Writes the normalized default of each parameter that isn't global into the current configuration
// and records all of them as one event. The returned ids include parameters that already held
// their default, since old and new values aren't compared.
std::vector<std::uint32_t> ParamContainer::resetParameters()
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::resetParameters", LogLevel::Debug);
    Lock lock(mutex_);
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    const std::uint8_t current = values_.currentConfig();
    for (const std::uint32_t id : getParameterIds()) {
        // Dereferenced without a check, so this relies on `getParameterIds` listing only ids that
        // `find` knows.
        const DefaultParameterConfig& d = *find(id);
        if (d.isGlobal())
            continue;
        std::int32_t channel = -1;
        // A solitary parameter known to belong to a channel is reset through channel 0 alone; its
        // counterparts on channels 1 and up are left out of the result and the event too.
        if (d.isSolitary() && isKnownChannelParam(id, channel) && channel != 0)
            continue;
        changed.push_back(id);
        setPreviousValue(id, getParameterValue(id));
        const double defaultValue = plainToNormalized(d, d.getDefault(), true);
        setConfigValue(current, id, defaultValue);
        event[static_cast<int>(id)] = defaultValue;
    }
    if (!event.empty())
        addValuesEvent(std::move(event));
    return changed;
}

// Walks this container's ids and stops at the first difference, so ids that only `other` has play
// no part. The answer reflects `other` as it was when its values were copied, not when the loop
// ends.
bool ParamContainer::compare(const IParamContainer* other) const
{
    ScopeLogger scope(__FILE__, __LINE__, "ParamContainer::compare(IParamContainer *container)", LogLevel::Debug);
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // What is needed of the other container is read under its lock alone, so
    // two containers are never locked at once.
    struct OtherParameter {
        // A copy, because it is read after the other container's lock is released. Empty means the
        // other container gave no description for the id.
        std::optional<DefaultParameterConfig> description;
        double value = 0.0;
    };
    const std::vector<std::uint32_t> ids = getParameterIds();
    std::vector<OtherParameter> others(ids.size());
    std::uint8_t otherConfig = 0;
    {
        // Ends with this block, before `mutex_` is taken. If both were held, a.compare(b) and
        // b.compare(a) on two threads could each wait for the other forever.
        const auto otherLock = other->lockState();
        otherConfig = other->getCurrentConfig();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            DefaultParameterConfig description;
            if (other->getParameterConfig(ids[i], description))
                others[i].description = std::move(description);
            others[i].value = other->getParameterValue(ids[i]);
        }
    }
    Lock lock(mutex_);
    if (otherConfig != getCurrentConfig())
        return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
        const auto* d = find(id);
        // The ids were gathered before `mutex_` was taken, so one may no longer be found here.
        if (d == nullptr)
            continue;
        if (!others[i].description) {
            JOX_LOG(LogLevel::Warning, "There is no such parameter config for tag: " << id);
            return false;
        }
        const DefaultParameterConfig& o = *others[i].description;
        // Tested ahead of the exemptions below, so even a global parameter makes the containers
        // differ when this flag does.
        if (d->isExcludedFromBankRecall() != o.isExcludedFromBankRecall()) {
            JOX_LOG(LogLevel::Debug, "COMPARE: Config bank recall selection doesn't match - Parameter: " << id);
            return false;
        }
        // The preset and persistence flags exempt a parameter only when both descriptions agree on
        // them, while being global on either side is enough. Solitary parameters are compared only
        // for ids below one channel stride.
        if ((d->getIgnoreOnPresetChange() && o.getIgnoreOnPresetChange()) ||
            (!d->getPersistent() && !o.getPersistent()) ||
            (d->getDefaultOnPresetChange() && o.getDefaultOnPresetChange()) || d->isGlobal() || o.isGlobal() ||
            (d->isSolitary() && id >= ParamIds::ChannelStride))
            continue;
        const double value1 = normalizedToPlain(*d, others[i].value, true, false);
        const double value2 = normalizedToPlain(o, getParameterValue(id), true, false);
        bool same = false;
        // With a precision set, the plain values must be exactly equal, and a NaN on either side
        // counts as a difference, even against another NaN. With precision 0, only the results of
        // `truncToInt32` are compared.
        if (d->getPrecision() != 0)
            same = !std::isnan(value1) && !std::isnan(value2) && value1 == value2;
        else
            same = detail::truncToInt32(value1) == detail::truncToInt32(value2);
        if (!same) {
            if (d->getPrecision() != 0)
                JOX_LOG(LogLevel::Debug, "COMPARE: Parameters dont' match - Parameter_1: "
                                             << id << ", Parameter_2: " << o.getId() << ", value_1: " << value1
                                             << ", value_2: " << value2);
            else
                JOX_LOG(LogLevel::Debug, "COMPARE: Parameters dont' match - Parameter_1: "
                                             << id << ", Parameter_2: " << o.getId()
                                             << ", value_1: " << detail::truncToInt32(value1)
                                             << ", value_2: " << detail::truncToInt32(value2));
            return false;
        }
    }
    return true;
}

} // namespace JOX
