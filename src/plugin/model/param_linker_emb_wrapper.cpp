/*
 * Works out which parameters on other channels follow an edit, and with what values. An id splits
 * into channel and local number by a stride. linkChange then either hands the edit to a live
 * multi-channel selection in linkSelection, or lets the link state in engine_ pick targets, whose
 * values a calculator callback settles in 16-bit units. Results leave as normalized values through
 * a ChangeSink, so map and list callers share one path. A selection takes part only while
 * multiSelection_ is set. setLinkerActive should run when an edit starts, because selection
 * editing measures from the snapshots it takes.
 */
#include <plugin_model/param_linker_emb_wrapper.h>

#include "change_sink_p.h"
#include "link_engine_p.h"
#include "numeric_p.h"

#include <core/logger/log.h>
#include <plugin_model/channel_select_notif.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <algorithm>
#include <cmath>

namespace JOX {

namespace {

constexpr std::uint32_t AbsoluteKind = 3;

// Interpolates between the remote bounds and rounds half away from zero: in a range of 0 to 10,
// 0.26 becomes 2.6 and then unit 3.
std::uint16_t toUnit(double normalized, double remoteMin, double remoteMax)
{
    return detail::low16(detail::roundHalfAway(remoteMin + (remoteMax - remoteMin) * normalized));
}

std::uint16_t boundToU16(double bound)
{
    return detail::low16(detail::truncToInt32(bound));
}

// Inverse of toUnit, up to rounding: unit 3 in a range of 0 to 10 gives 0.3. A range of 0 to 1
// needs no scaling, and a range without width returns 0 because the division below would have a
// zero divisor.
double fromUnit(std::uint16_t unitValue, double remoteMin, double remoteMax)
{
    const double clamped = clampToRange(unitValue, remoteMin, remoteMax);
    if (remoteMin == 0.0 && remoteMax == 1.0)
        return clamped;
    if (remoteMax == remoteMin)
        return 0.0;
    return roundToDecimals((clamped - remoteMin) / (remoteMax - remoteMin), 10);
}

} // namespace

// A stride of zero or less falls back to ParamIds::ChannelStride, so splitId does not divide by
// zero. getLinkKind is copied into getLinkKind_ before the body moves it into the engine; both
// sides need their own. Channels start as not under edit, both in channelFree and in notEdited_.
ParamLinkerEmbWrapper::ParamLinkerEmbWrapper(std::int32_t channelStride, std::uint8_t channelCount,
                                             std::uint8_t linkModeParam, std::uint8_t quadParam,
                                             std::uint8_t groupParam, std::uint8_t groupCount,
                                             std::uint16_t paramCount, ComputeLinkedValues computeLinkedValues,
                                             GetLinkKind getLinkKind)
    : channelStride_(channelStride > 0 ? channelStride : static_cast<std::int32_t>(ParamIds::ChannelStride))
    , engine_(std::make_unique<detail::LinkEngine>())
    , linkModeParam_(linkModeParam)
    , quadParam_(quadParam)
    , channelCount_(channelCount)
    , getLinkKind_(getLinkKind)
    , clock_([] { return std::chrono::steady_clock::now(); })
{
    auto& e = *engine_;
    e.linkMode.assign(channelCount, 0);
    e.quadLink.assign(channelCount, 0);
    e.group.assign(channelCount, 0);
    e.channelFree.assign(channelCount, 1);
    e.paramLinkable.assign(paramCount, 1);
    e.linkModeParam = linkModeParam;
    e.quadParam = quadParam;
    // Without groups to count in, the group parameter links nothing.
    e.groupParam = groupCount == 0 ? NoParam : groupParam;
    e.groupCount = groupCount;
    e.paramCount = paramCount;
    e.channelCount = channelCount;
    e.computeLinkedValues = std::move(computeLinkedValues);
    e.getLinkKind = std::move(getLinkKind);
    for (std::uint32_t c = 0; c < channelCount; ++c)
        notEdited_[c] = true;
}

ParamLinkerEmbWrapper::~ParamLinkerEmbWrapper() = default;

void ParamLinkerEmbWrapper::onOptionChanged(bool) {}

void ParamLinkerEmbWrapper::onChannelOptionChanged(bool, int) {}

// The flag can be lifted again: with the unit mode lock on, applyUnitValue clears it and
// linkUnitMode recomputes it.
void ParamLinkerEmbWrapper::disable()
{
    engine_->disabled = 1;
}

// While this is off, selectionApplies returns false and edits follow the fixed links, whatever
// channels are selected.
void ParamLinkerEmbWrapper::setRelativeLinking(bool state)
{
    JOX_LOG(LogLevel::Info, "Setting relative linking state: " << state);
    engine_->relativeLinking = state ? 1 : 0;
}

void ParamLinkerEmbWrapper::setModeLinkedParams(std::vector<std::uint32_t> locals)
{
    modeLinkedParams_ = std::move(locals);
}

void ParamLinkerEmbWrapper::setMapLinkMode(MapLinkMode mapLinkMode)
{
    engine_->mapLinkMode = std::move(mapLinkMode);
}

void ParamLinkerEmbWrapper::setSkipPairedOdd(bool skip)
{
    engine_->skipPairedOdd = skip ? 1 : 0;
}

// With the lock on, linkUnitMode disables the engine exactly when the unit mode equals unitMode
// and enables it for other modes. Setting the lock does not touch the current state; that waits
// for the next unit mode change.
void ParamLinkerEmbWrapper::setLockOnUnitMode(bool lock, std::uint8_t unitMode)
{
    lockOnUnitMode_ = lock ? 1 : 0;
    lockUnitMode_ = unitMode;
}

void ParamLinkerEmbWrapper::setPairChangedCallback(std::function<void(std::uint32_t)> callback)
{
    onChannelUnlinked = std::move(callback);
}

// An empty clock is replaced by the steady clock, so linkSelection can call clock_ without testing
// it.
void ParamLinkerEmbWrapper::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

// Numbers from paramCount up are ignored, as paramLinkable has no entry for them. A flag of 0
// makes setLinkerActive report the channel as free while its group is enabled.
void ParamLinkerEmbWrapper::setParamLinkable(std::uint32_t local, std::uint8_t flag)
{
    if (local < engine_->paramCount)
        engine_->paramLinkable[local] = flag;
}

// With a stride of 100, id 305 gives channel 3 and local 5. Both parts are cut to 8 bits, which
// keeps them intact for strides up to 256 and channel numbers up to 255.
std::uint8_t ParamLinkerEmbWrapper::splitId(std::uint32_t id, std::uint8_t& local) const
{
    const auto stride = static_cast<std::uint32_t>(channelStride_);
    local = static_cast<std::uint8_t>(id < stride ? id : id % stride);
    return static_cast<std::uint8_t>((id / stride) & 0xFFu);
}

// A full list returns false for removals as well as additions. Adding a number that is already
// listed returns true without taking a second slot.
bool ParamLinkerEmbWrapper::setAlwaysLinked(std::uint8_t local, bool add)
{
    auto& e = *engine_;
    if (e.alwaysLinkedCount >= detail::AlwaysLinkedSlots)
        return false;
    if (add && e.isAlwaysLinked(local))
        return true;
    setAlwaysLinkedUnchecked(local, add);
    return true;
}

// Does not look for duplicates, so setAlwaysLinked tests for them first. An addition takes the
// first free slot and is dropped when there is none.
void ParamLinkerEmbWrapper::setAlwaysLinkedUnchecked(std::uint8_t local, bool add)
{
    auto& e = *engine_;
    if (add) {
        for (auto& slot : e.alwaysLinked) {
            if (slot == detail::NoParam) {
                slot = local;
                break;
            }
        }
    } else {
        // Runs through the whole list without stopping, so repeated entries of the same number go
        // together.
        for (auto& slot : e.alwaysLinked)
            if (slot == local)
                slot = detail::NoParam;
    }
    // Counting the slots afresh keeps the count right whether or not the step above changed
    // anything.
    e.alwaysLinkedCount = static_cast<std::uint8_t>(
        std::count_if(e.alwaysLinked.begin(), e.alwaysLinked.end(), [](std::uint8_t s) { return s != detail::NoParam; }));
}

// Changes ----------------------------------------------------------------------

bool ParamLinkerEmbWrapper::processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                          std::map<std::uint32_t, double>& changes, INotifyManager* notifyManager,
                                          bool& handledBySelection)
{
    return processChangeEx(request, GroupLinks::Follow, container, changes, notifyManager, handledBySelection);
}

bool ParamLinkerEmbWrapper::processChange(const ParamChangeRequest& request, const IParamContainer& container,
                                          LinkedChanges& changes, INotifyManager* notifyManager,
                                          bool& handledBySelection)
{
    return processChangeEx(request, GroupLinks::Follow, container, changes, notifyManager, handledBySelection);
}

bool ParamLinkerEmbWrapper::processChangeEx(const ParamChangeRequest& request, GroupLinks groups,
                                            const IParamContainer& container,
                                            std::map<std::uint32_t, double>& changes, INotifyManager* notifyManager,
                                            bool& handledBySelection)
{
    // The sink lets the map overload and the list overload share linkChange, which knows only the
    // ChangeSink interface.
    detail::MapSink sink(changes);
    return linkChange(request, groups, container, sink, notifyManager, handledBySelection);
}

bool ParamLinkerEmbWrapper::processChangeEx(const ParamChangeRequest& request, GroupLinks groups,
                                            const IParamContainer& container, LinkedChanges& changes,
                                            INotifyManager* notifyManager, bool& handledBySelection)
{
    detail::ListSink sink(changes);
    return linkChange(request, groups, container, sink, notifyManager, handledBySelection);
}

// Common path of the processChange overloads and of checkParam. The selection gets the first
// chance, and handledBySelection tells the caller when it took the edit. Otherwise linkTargets
// finds followers on the fixed links, and a changed group or stereo link then triggers a wider
// update. The return value says whether linking produced a result.
bool ParamLinkerEmbWrapper::linkChange(const ParamChangeRequest& request, GroupLinks groups,
                                       const IParamContainer& container, detail::ChangeSink& changes,
                                       INotifyManager* notifyManager, bool& handledBySelection)
{
    auto& e = *engine_;
    const std::uint32_t id = request.id;
    const double value = request.value;
    const std::uint32_t channel = container.getChannel(id);
    std::uint8_t local = 0;
    splitId(id, local);
    handledBySelection = false;

    std::uint32_t kind = 0;
    // selectionApplies has to come first: it rejects channels out of range before selected_ is
    // indexed, which would add an entry. A parameter without a link kind drops through to the
    // fixed links.
    if (selectionApplies(channel, request.force) && selected_[channel] && getLinkKind_ && getLinkKind_(local, kind)) {
        // Zero in channelFree marks a channel under edit. With two or more of them the selection
        // is passed over and the fixed links below decide.
        const auto editing = std::count(e.channelFree.begin(), e.channelFree.end(), std::uint8_t{0});
        if (editing <= 1) {
            handledBySelection = true;
            return linkSelection(id, value, container, changes);
        }
        JOX_LOG(LogLevel::Debug, "Dynamic selection for multiple edited channels (e.g. via external controls) is "
                                 "disabled.");
    }

    ParameterTraits traits;
    if (!container.getParameterTraits(id, traits))
        return false;
    // Solitary parameters have no followers. Channel 0's copy still updates the link state through
    // applyUnitValue, but the result is false and changes stays as it was.
    if (traits.solitary) {
        if (channel == 0)
            applyUnitValue(id, value, container);
        return false;
    }
    const LinkStep step{.request = request,
                        .channel = channel,
                        .local = local,
                        .unit = toUnit(value, traits.remoteMin, traits.remoteMax),
                        .remoteMin = traits.remoteMin,
                        .remoteMax = traits.remoteMax};
    JOX_LOG(LogLevel::Trace, "LINKER - " << " param_id: " << id << ", value_in: " << value << ", remote: " << step.unit
                                         << ", channel: " << channel);

    bool linkChanged = false;
    bool result = linkTargets(step, groups, container, changes, linkChanged);
    if (linkChanged) {
        // The follow-up call stands to the left of || so that it runs even when linkTargets has
        // already returned true.
        if (local == e.groupParam)
            result = linkGroupChange(step, container, changes) || result;
        else if (local == e.linkModeParam && e.mappedLinkMode(step.unit) == detail::StereoMode)
            result = linkStereoPairing(step, container, changes, notifyManager) || result;
    } else if (e.channelCount > 2) {
        // Refreshes multiSelection_ for the next call of selectionApplies. Like notifySelection,
        // this is left out for one or two channels.
        recountSelection();
    }
    return result;
}

// applyParam comes before collectTargets so that targets are chosen with the link state it leaves
// behind. If either returns false, nothing is written to changes.
bool ParamLinkerEmbWrapper::linkTargets(const LinkStep& step, GroupLinks groups, const IParamContainer& container,
                                        detail::ChangeSink& changes, bool& linkChanged)
{
    auto& e = *engine_;
    const std::uint8_t local = step.local;
    const std::uint16_t v = step.unit;
    detail::TargetSet linked;
    auto& targets = linked.targets;
    // A reference, because collectTargets fills linked further down; a copy would keep the
    // starting count.
    const std::size_t& count = linked.count;
    if (!detail::applyParam(e, local, step.channel, v, linkChanged) ||
        !detail::collectTargets(e, local, step.channel, groups, linked))
        return false;
    // The targets start from their current values, converted with the edited parameter's range so
    // that the calculator compares like units.
    for (std::size_t i = 0; i < count; ++i)
        targets[i].value = toUnit(container.getParameterValue(container.channelBaseId(targets[i].channel) + local),
                                  step.remoteMin, step.remoteMax);
    const std::uint16_t rmin = boundToU16(step.remoteMin);
    const std::uint16_t rmax = boundToU16(step.remoteMax);
    // The branches below are ordered: a group goes to the calculator as a whole, four targets are
    // settled pair by pair in resolveQuad, and what remains is passed as a pair. Without a
    // calculator the result stays false and the targets keep their current values.
    bool result = false;
    if (count == 0) {
        // The hidden odd channel of a stereo pair: the caller applies the
        // edit alone rather than dropping it.
        result = false;
    } else if (linked.groupUsed && e.computeLinkedValues) {
        result = e.computeLinkedValues({.local = local,
                                        .targets = targets.data(),
                                        .count = static_cast<std::uint8_t>(count),
                                        .value = v,
                                        .mode = linked.mode,
                                        .remoteMin = rmin,
                                        .remoteMax = rmax,
                                        .group = true});
    } else if (count == 4) {
        result = resolveQuad(local, targets.data(), v, rmin, rmax);
    } else if (e.computeLinkedValues) {
        result = e.computeLinkedValues({.local = local,
                                        .targets = targets.data(),
                                        .count = 2,
                                        .value = v,
                                        .mode = linked.mode,
                                        .remoteMin = rmin,
                                        .remoteMax = rmax});
    }
    const double value = step.request.value;
    // Runs for a false result too, so changes can hold entries although the function returns
    // false. Callers that care must look at both.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t targetId = container.channelBaseId(targets[i].channel) + local;
        // A target that ends on the requested unit gets the original value instead of the rounded
        // one. In a range of 0 to 10, 0.26 is unit 3; the target receives 0.26, where fromUnit
        // would give 0.3.
        changes.set(targetId, targets[i].value == v ? value : fromUnit(targets[i].value, step.remoteMin, step.remoteMax));
    }
    return result;
}

// Brings the other members of a group to the edited channel's new group value, both in the engine
// and in changes, so that the members do not drift apart.
bool ParamLinkerEmbWrapper::linkGroupChange(const LinkStep& step, const IParamContainer& container,
                                            detail::ChangeSink& changes)
{
    auto& e = *engine_;
    const std::uint32_t channel = step.channel;
    const int gi = e.groupIndexOf(e.group[channel]);
    for (std::uint32_t i = 0; i < e.channelCount; ++i) {
        // Zero means no group. Members are matched by index and not by value, since checkGroup
        // shows that an enabled and a disabled value can belong to one index.
        if (i == channel || e.group[i] == 0 || e.groupIndexOf(e.group[i]) != gi)
            continue;
        e.group[i] = e.group[channel];
        changes.set(container.channelBaseId(i) + step.local, step.request.value);
    }
    // Tested before the edited parameter is added, as the sink could not be empty afterwards.
    // Entries left by linkTargets count here too.
    if (changes.empty())
        return false;
    changes.set(step.request.id, step.request.value);
    return true;
}

// Runs when a channel has just been linked in stereo. It first settles the selection of the two
// channels, then sends the channel's current values through linkChange so that its neighbour takes
// them over.
bool ParamLinkerEmbWrapper::linkStereoPairing(const LinkStep& step, const IParamContainer& container,
                                              detail::ChangeSink& changes, INotifyManager* notifyManager)
{
    const std::uint32_t channel = step.channel;
    // A pair has to be selected as a whole or not at all. If the two channels differ, both are
    // deselected and the callback hears about each.
    if (selected_[channel] != selected_[channel + 1]) {
        selected_[channel] = false;
        selected_[channel + 1] = false;
        if (onChannelUnlinked) {
            onChannelUnlinked(channel);
            onChannelUnlinked(channel + 1);
        }
    }
    // Has to follow the deselection above, since it reports the flags and recounts multiSelection_
    // from them.
    notifySelection(notifyManager);
    for (const std::uint32_t otherId : container.getChannelParameterIds(channel)) {
        std::uint8_t otherLocal = 0;
        splitId(otherId, otherLocal);
        ParameterTraits other;
        // Leaving out the link mode parameter also ends the recursion: that parameter is the one
        // that leads linkChange back into this method.
        if (!container.getParameterTraits(otherId, other) || other.local || otherLocal == linkModeParam_ ||
            otherLocal == quadParam_)
            continue;
        // Only what lands in `changes` counts: the pair as a whole decides
        // the result below.
        bool ignored = false;
        (void)linkChange({.id = otherId, .value = container.getParameterValue(otherId), .force = step.request.force},
                         GroupLinks::Skip, container, changes, notifyManager, ignored);
    }
    // Taken before the edited parameter itself is added, otherwise the result would be true even
    // when no other parameter followed.
    const bool result = !changes.empty();
    changes.set(step.request.id, step.request.value);
    return result;
}

// Settles four targets with a calculator that handles pairs. Each round pairs targets[0] with the
// other three, and the tightest limit becomes the next request. Going from 10 to 20 with limits of
// 20, 17 and 18, the second round asks for 17 and is accepted if the three pairs allow it. On
// false the targets hold their starting values.
bool ParamLinkerEmbWrapper::resolveQuad(std::uint8_t local, LinkTarget* targets, std::uint16_t value,
                                        std::uint16_t remoteMin, std::uint16_t remoteMax)
{
    auto& e = *engine_;
    if (!e.computeLinkedValues)
        return false;
    const std::uint16_t old = targets[0].value;
    const std::uint8_t partner = static_cast<std::uint8_t>(targets[0].channel ^ 1u);
    std::uint16_t requested = value;
    // Each round either accepts the requested value or moves it strictly
    // toward the current one, so the loop ends; the bound guards against a
    // calculator that does not keep to that.
    for (int round = 0; round <= 0xFFFF; ++round) {
        // Also ends the first round when the value is not new: the targets are unchanged at this
        // point, and that counts as success.
        if (requested == old)
            return true;
        LinkTarget kept[4];
        // The three pairs start from this copy, so one pair's outcome does not leak into the next.
        // It also restores the targets when a round fails.
        std::copy(targets, targets + 4, kept);
        std::uint16_t reachable = requested;
        for (int k = 1; k < 4; ++k) {
            LinkTarget pair[2] = {kept[0], kept[k]};
            // Mode 1 is for the neighbour in the same even and odd pair, mode 2 for the two
            // channels across. With targets[0] on channel 4, channel 5 gets 1, and 6 and 7 get 2.
            const std::uint32_t mode = targets[k].channel == partner ? 1 : 2;
            if (!e.computeLinkedValues({.local = local,
                                        .targets = pair,
                                        .count = 2,
                                        .value = requested,
                                        .mode = mode,
                                        .remoteMin = remoteMin,
                                        .remoteMax = remoteMax})) {
                // Earlier pairs of this round may have written their targets already, so they are
                // put back.
                std::copy(kept, kept + 4, targets);
                return false;
            }
            targets[k].value = pair[1].value;
            // The first pair sets the limit. Later ones replace it only if they stop sooner, which
            // means lower when the value rises and higher when it falls.
            if (k == 1)
                reachable = pair[0].value;
            else if (requested > old ? pair[0].value < reachable : pair[0].value > reachable)
                reachable = pair[0].value;
        }
        if (reachable == requested) {
            targets[0].value = requested;
            return true;
        }
        std::copy(kept, kept + 4, targets);
        // The new request must lie strictly between the old request and the current value, or on
        // the current value. A limit that overshoots or goes past the start is refused.
        const bool closer = requested > old ? (reachable < requested && reachable >= old)
                                            : (reachable > requested && reachable <= old);
        if (!closer)
            return false;
        requested = reachable;
    }
    return false;
}

// Stores a link control's value without working out followers. It returns true for other
// parameters and for missing traits, and false while the engine is inactive or once a link mode or
// quad value has been handled. Group values return what applyParam says.
bool ParamLinkerEmbWrapper::applyUnitValue(std::uint32_t id, double value, const IParamContainer& container)
{
    auto& e = *engine_;
    std::uint8_t local = 0;
    splitId(id, local);
    if (local != e.linkModeParam && local != e.quadParam && local != e.groupParam)
        return true;
    ParameterTraits traits;
    if (!container.getParameterTraits(id, traits))
        return true;
    const std::uint32_t channel = container.getChannel(id);
    const std::uint16_t v = toUnit(value, traits.remoteMin, traits.remoteMax);
    JOX_LOG(LogLevel::Trace, "LINKER - value_in: " << value << ", remote: " << v << " channel: " << channel);
    // Cleared ahead of the active() test below. linkUnitMode sets the flag again at the next unit
    // mode change that matches lockUnitMode_.
    if (lockOnUnitMode_ && e.disabled)
        e.disabled = 0;
    if (!e.active())
        return false;
    if (local == e.linkModeParam) {
        // The mapped mode is stored because other methods compare it with StereoMode. Channels out
        // of range are ignored.
        if (e.validChannel(channel))
            e.linkMode[channel] = e.mappedLinkMode(v);
        return false;
    }
    if (local == e.quadParam) {
        if (e.validChannel(channel))
            e.quadLink[channel] = static_cast<std::uint8_t>(v);
        return false;
    }
    if (!e.validChannel(channel))
        return true;
    bool linkChanged = false;
    return detail::applyParam(e, local, channel, v, linkChanged);
}

bool ParamLinkerEmbWrapper::applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                                               std::map<std::uint32_t, double>& changes)
{
    detail::MapSink sink(changes);
    return linkUnitMode(id, value, container, sink);
}

bool ParamLinkerEmbWrapper::applyUnitModeParam(std::uint32_t id, double value, const IParamContainer& container,
                                               LinkedChanges& changes)
{
    detail::ListSink sink(changes);
    return linkUnitMode(id, value, container, sink);
}

// Returns false for ids other than the unit mode. Modes 0 and 1 take the mode-linked parameters
// off the always-linked list, mode 2 puts them on it and levels the channels, and other modes
// leave the list alone.
bool ParamLinkerEmbWrapper::linkUnitMode(std::uint32_t id, double value, const IParamContainer& container,
                                         detail::ChangeSink& changes)
{
    if (id != ParamIds::UnitMode)
        return false;
    ParameterTraits traits;
    if (!container.getParameterTraits(id, traits))
        return false;
    const std::int32_t mode =
        detail::truncToInt32(normalizedToPlain(traits.min, traits.max, traits.precision, value));
    JOX_LOG(LogLevel::Info, "Unit mode changed : " << value);
    // Recomputed at each unit mode change while the lock is on, so this also overrides an earlier
    // call of disable().
    if (lockOnUnitMode_)
        engine_->disabled = mode == lockUnitMode_ ? 1 : 0;
    // A full list of always-linked parameters refuses changes; the unit mode
    // is followed all the same.
    if (mode == 0 || mode == 1) {
        for (const std::uint32_t local : modeLinkedParams_)
            (void)setAlwaysLinked(static_cast<std::uint8_t>(local), false);
    } else if (mode == 2) {
        for (const std::uint32_t local : modeLinkedParams_) {
            (void)setAlwaysLinked(static_cast<std::uint8_t>(local), true);
            // An id below the stride belongs to channel 0, so the local number alone reads that
            // channel's value. Writing it to the whole set of channels gives parameters that are
            // linked from now on a common start.
            const double channel0Value = container.getParameterValue(local);
            for (std::uint32_t c = 0; c < container.getChannelCount(); ++c)
                changes.set(container.channelBaseId(c) + local, channel0Value);
        }
    }
    return true;
}

// Asks what the links would make of a value. It returns true if the value can stand and false with
// the replacement in corrected. The changes end in the probe, but link state that linkChange
// stores in the engine stays.
bool ParamLinkerEmbWrapper::checkParam(std::uint32_t id, double value, const IParamContainer& container,
                                       double& corrected)
{
    JOX_LOG(LogLevel::Trace, "LINKER - Checking param: " << id << ", value: " << value);
    corrected = value;
    // An edit that belongs to the selection is accepted as it is, since linkSelection hands the
    // edited channel's value on rather than negotiating it.
    if (selectionApplies(container.getChannel(id), false))
        return true;
    // Only the parameter's own value matters: a probe keeps nothing else.
    detail::OwnValueProbe own(id);
    bool handled = false;
    if (linkChange({.id = id, .value = value}, GroupLinks::Follow, container, own, nullptr, handled)) {
        if (own.listed() && own.value() != value) {
            corrected = own.value();
            return false;
        }
    }
    return true;
}

// Returns true if no member of the group is disabled, which includes a group without members. With
// a groupCount of 4, the values 1 to 4 are enabled and those from 5 up are disabled.
bool ParamLinkerEmbWrapper::checkGroup(int groupIndex)
{
    const auto& e = *engine_;
    int disabledMembers = 0;
    for (std::uint32_t c = 0; c < e.channelCount; ++c) {
        const std::uint8_t g = e.group[c];
        if (g == 0 || e.groupIndexOf(g) != groupIndex)
            continue;
        if (g > e.groupCount)
            ++disabledMembers;
        else if (disabledMembers > 0)
            JOX_LOG(LogLevel::Error, "At least one Disable entry found for group: "
                                         << groupIndex << ", but there are also ENABLED entires! MISSMATCH!");
    }
    return disabledMembers == 0;
}

// Partner queries ---------------------------------------------------------------

bool ParamLinkerEmbWrapper::staticPartner(std::uint32_t channel, std::uint8_t local, std::uint32_t& partner) const
{
    const auto& e = *engine_;
    if (!e.active() || !e.validChannel(channel))
        return false;
    // Flipping the lowest bit gives the neighbour, 4 for 5 and 5 for 4. Clearing the two lowest
    // bits gives the first channel of a block of four, so 6 leads to 4.
    const std::uint32_t other = channel ^ 1u;
    const std::uint32_t quadFirst = channel & ~3u;
    // A quad link is read from the first channel of its block and a pair link from the even
    // channel. The block must fit in full. The partner is the direct neighbour even in a quad;
    // getLinkedParams can return more than one channel.
    const bool quad = quadFirst + 3 < e.channelCount && e.quadLink[quadFirst] != 0;
    const bool pair = other < e.channelCount && e.linkMode[channel & ~1u] != 0;
    // The always-linked list has a say here only with exactly two channels.
    const bool always = e.channelCount == 2 && e.isAlwaysLinked(local);
    if (!(quad || pair || always) || other >= e.channelCount)
        return false;
    partner = other;
    return true;
}

// Gives a single partner: the first other selected channel while a selection applies, otherwise
// the fixed neighbour. partnerId is written only when the result is true.
bool ParamLinkerEmbWrapper::getLinkedParam(std::uint32_t id, std::int32_t& partnerId)
{
    std::uint8_t local = 0;
    const std::uint32_t channel = splitId(id, local);
    std::uint32_t partner = 0;
    if (selectionApplies(channel, false)) {
        if (!selected_[channel])
            return false;
        bool found = false;
        for (const auto& [c, isSelected] : selected_) {
            if (isSelected && c != channel) {
                partner = c;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    } else if (!staticPartner(channel, local, partner)) {
        return false;
    }
    // Puts back together what splitId took apart, now with the partner's channel number.
    partnerId = static_cast<std::int32_t>(partner * static_cast<std::uint32_t>(channelStride_) + local);
    return true;
}

// Appends to ids and keeps what is already there, so the selection branch compares sizes to see
// whether it added something.
bool ParamLinkerEmbWrapper::getLinkedParams(std::uint32_t id, std::vector<std::uint32_t>& ids)
{
    std::uint8_t local = 0;
    const std::uint32_t channel = splitId(id, local);
    const auto stride = static_cast<std::uint32_t>(channelStride_);
    if (selectionApplies(channel, false)) {
        if (!selected_[channel])
            return false;
        const std::size_t before = ids.size();
        for (const auto& [c, isSelected] : selected_)
            if (isSelected && c != channel)
                ids.push_back(c * stride + local);
        return ids.size() > before;
    }
    // Two channels go through getLinkedParam, where staticPartner also considers the always-linked
    // list. Larger setups take their targets from the same collectTargets call that linkTargets
    // relies on.
    if (channelCount_ == 2) {
        std::int32_t partner = 0;
        if (!getLinkedParam(id, partner))
            return false;
        ids.push_back(static_cast<std::uint32_t>(partner));
        return true;
    }
    detail::TargetSet linked;
    if (!detail::collectTargets(*engine_, local, channel, GroupLinks::Follow, linked))
        return false;
    for (std::size_t i = 0; i < linked.count; ++i)
        ids.push_back(linked.targets[i].channel * stride + local);
    return true;
}

bool ParamLinkerEmbWrapper::hasLinkedParam(std::uint32_t id)
{
    std::int32_t partner = 0;
    return getLinkedParam(id, partner);
}

// While a selection applies, an id counts as linked to itself alone. Otherwise just the one
// partner from getLinkedParam matches, even where getLinkedParams would list several.
bool ParamLinkerEmbWrapper::isLinkedTo(std::uint32_t id, std::uint32_t otherId)
{
    std::uint8_t local = 0;
    const std::uint32_t channel = splitId(id, local);
    if (selectionApplies(channel, false))
        return otherId == id;
    std::int32_t partner = 0;
    return getLinkedParam(id, partner) && static_cast<std::uint32_t>(partner) == otherId;
}

// Finds how far a value can travel before its partner, moving at a fixed distance, reaches an end.
// With own 0.7 and partner 0.4 the range is 0.3 to 1; swapped, it is 0 to 0.7. Equal values return
// false, as the partner sets no tighter limit.
bool ParamLinkerEmbWrapper::getRelativeRange(std::uint32_t id, const IParamContainer& container, double& lower,
                                             double& upper, bool normalizedOnly)
{
    std::int32_t partner = 0;
    if (!getLinkedParam(id, partner))
        return false;
    const double own = container.getParameterValue(id);
    const double other = container.getParameterValue(static_cast<std::uint32_t>(partner));
    if (own == other)
        return false;
    if (own > other) {
        lower = own - other;
        upper = 1.0;
    } else {
        lower = 0.0;
        upper = 1.0 - other + own;
    }
    if (!normalizedOnly) {
        DefaultParameterConfig description;
        // The bounds already hold normalized numbers at this point, so callers must ignore them
        // when the result is false.
        if (!container.getParameterConfig(id, description))
            return false;
        lower = normalizedToPlain(description, lower, true, false);
        upper = normalizedToPlain(description, upper, true, false);
    }
    return true;
}

// Selection -----------------------------------------------------------------------

bool ParamLinkerEmbWrapper::selectionApplies(std::uint32_t channel, bool force)
{
    // A selection needs relative linking and at least two selected units, as counted into
    // multiSelection_. It then applies to channels under edit, or to others in range if force is
    // set.
    if (channel >= channelCount_ || !engine_->relativeLinking || !multiSelection_)
        return false;
    return !notEdited_[channel] || force;
}

bool ParamLinkerEmbWrapper::isChannelSelected(std::uint32_t channel)
{
    // The range test also keeps the lookup below from adding an entry for a channel that does not
    // exist.
    if (channel >= channelCount_ || !engine_->relativeLinking || !multiSelection_)
        return false;
    return selected_[channel];
}

bool ParamLinkerEmbWrapper::getChannelSelection(std::uint32_t channel)
{
    // Reports the bare flag, whether or not relative linking is on. Looking up an unknown channel
    // adds it as not selected.
    return selected_[channel];
}

// Sends no notification. With multiSelection_ at 0, selectionApplies returns false until a later
// count finds two units again. An anchor of -1 means that a range has no starting point.
void ParamLinkerEmbWrapper::clearSelection()
{
    selected_.clear();
    snapshots_.clear();
    anchor_ = -1;
    multiSelection_ = 0;
}

// Records where the channel's parameters stand. linkSelection adds its deltas to these positions,
// so a stale snapshot would make a channel jump at the next edit. Parameters without a link kind
// are left out, and so is everything when there is no getLinkKind_.
void ParamLinkerEmbWrapper::takeSnapshot(std::uint32_t channel, const IParamContainer& container)
{
    if (!getLinkKind_)
        return;
    for (const std::uint32_t id : container.getAllChannelParameterIds()) {
        std::uint8_t local = 0;
        splitId(id, local);
        std::uint32_t kind = 0;
        if (getLinkKind_(local, kind))
            snapshots_[channel][local] = container.getParameterValue(container.channelBaseId(channel) + local);
    }
}

// Type 0 selects one channel alone, or clears the selection if that channel was in it. Type 1
// toggles the channel. Type 2 selects from the anchor to the channel, but toggles a channel that
// is already selected and selects nothing without an anchor.
void ParamLinkerEmbWrapper::selectChannel(std::uint32_t channel, int type, const IParamContainer& container,
                                          INotifyManager* notifyManager)
{
    const auto& e = *engine_;
    const auto stereoAt = [&](std::uint32_t c) { return c < channelCount_ && e.linkMode[c] == detail::StereoMode; };
    const auto pairedNext = [&](std::uint32_t c) { return c % 2 == 0 && c + 1 < channelCount_ && stereoAt(c); };
    bool toggle = type == 1;
    if (type == 2) {
        if (selected_[channel]) {
            toggle = true;
        } else if (anchor_ >= 0) {
            const auto anchor = static_cast<std::uint32_t>(anchor_);
            std::uint32_t from = std::min(anchor, channel);
            std::uint32_t to = std::max(anchor, channel);
            // Keeps a stereo pair whole at the upper end: from anchor 1 to channel 4, with 4 and 5
            // in stereo, the range becomes 1 to 5.
            if (pairedNext(to))
                ++to;
            for (std::uint32_t c = from; c <= to; ++c)
                selected_[c] = true;
        }
        const bool any = std::any_of(selected_.begin(), selected_.end(), [](const auto& s) { return s.second; });
        if (!any)
            anchor_ = -1;
    } else {
        // A range leaves the anchor where it is, so several ranges in a row can grow from the same
        // channel.
        anchor_ = static_cast<std::int32_t>(channel);
    }
    if (toggle) {
        selected_[channel] = !selected_[channel];
        // The second channel of a stereo pair copies the new flag and is not toggled by itself, so
        // the two cannot end up opposite.
        if (channel + 1 < channelCount_ && stereoAt(channel))
            selected_[channel + 1] = selected_[channel];
    } else if (type == 0) {
        // Read before the loop clears the flags; afterwards the old state would be lost.
        const bool wasSelected = selected_[channel];
        for (auto& entry : selected_)
            entry.second = false;
        if (!wasSelected) {
            selected_[channel] = true;
            if (channel + 1 < channelCount_ && stereoAt(channel))
                selected_[channel + 1] = true;
        }
    }
    // Covers the given channel alone. The others in the selection get their snapshots from
    // setLinkerActive when an edit starts.
    if (selected_[channel])
        takeSnapshot(channel, container);
    notifySelection(notifyManager);
}

// Reports the flags, cleared ones included, and counts the selected units on the way. Without a
// manager nothing is counted and multiSelection_ becomes 0.
void ParamLinkerEmbWrapper::notifySelection(INotifyManager* notifyManager)
{
    if (channelCount_ <= 2)
        return;
    const auto& e = *engine_;
    int units = 0;
    if (notifyManager != nullptr) {
        for (const auto& [channel, isSelected] : selected_) {
            ChannelSelectNotif notification(isSelected, static_cast<std::int32_t>(channel));
            notifyManager->notify(ParamIds::ChannelSelect, &notification);
            if (!isSelected)
                continue;
            // A selected stereo pair counts as one unit. Channels 0 and 1 in stereo give 1, which
            // is no multiple selection; adding channel 2 gives 2. The subtraction is reached for
            // odd channels, so it cannot wrap below zero.
            const bool hiddenOdd = channel % 2 == 1 && channel - 1 < channelCount_ &&
                                   e.linkMode[channel - 1] == detail::StereoMode && selected_[channel - 1];
            if (!hiddenOdd)
                ++units;
        }
    }
    multiSelection_ = units >= 2 ? 1 : 0;
}

// Reaches the same count as notifySelection, but sends nothing and needs no manager.
void ParamLinkerEmbWrapper::recountSelection()
{
    const auto& e = *engine_;
    int count = 0;
    // Runs on every change: one walk along the flags instead of a lookup per
    // channel. A counted channel without a flag gets one (false), as a lookup
    // by index would give it.
    auto flag = selected_.begin();
    for (std::uint32_t c = 0; c < channelCount_; ++c) {
        // Both the channels and the map keys rise, so the iterator moves forward alone. After an
        // insertion it points at the new entry and the walk goes on from there.
        while (flag != selected_.end() && flag->first < c)
            ++flag;
        if (flag == selected_.end() || flag->first != c)
            flag = selected_.emplace_hint(flag, c, false);
        if (flag->second)
            ++count;
        // Steps over the second channel of a stereo pair, which would otherwise count as a unit of
        // its own.
        if (e.linkMode[c] == detail::StereoMode)
            ++c;
    }
    multiSelection_ = count >= 2 ? 1 : 0;
}

// Marks the start of an edit with a nonzero state and its end with zero. force leaves notEdited_
// alone, because selectionApplies lets a forced call through without it.
void ParamLinkerEmbWrapper::setLinkerActive(std::uint32_t id, std::uint8_t state, const IParamContainer& container,
                                            bool force)
{
    auto& e = *engine_;
    const std::uint32_t channel = container.getChannel(id);
    std::uint8_t local = 0;
    splitId(id, local);
    if (channel < channelCount_) {
        JOX_LOG(LogLevel::Debug, "Setting linker active, channel: " << channel << ", state: " << unsigned(state));
        // An unlinkable parameter in an enabled group leaves the channel free even during the
        // edit, so linkChange does not count it among the edited channels.
        if (e.enabledGroup(e.group[channel]) && local < e.paramCount && e.paramLinkable[local] == 0)
            e.channelFree[channel] = 1;
        else
            e.channelFree[channel] = state ? 0 : 1;
        if (!force)
            notEdited_[channel] = state == 0;
    }
    // Must come after the flags are set, because selectionApplies reads notEdited_. An edit that
    // starts here gives the selected channels fresh positions to move from; an unforced end takes
    // none.
    if (selectionApplies(channel, force))
        for (const auto& [c, isSelected] : selected_)
            if (isSelected)
                takeSnapshot(c, container);
}

bool ParamLinkerEmbWrapper::applyToSelection(std::uint32_t id, double value, const IParamContainer& container,
                                             std::map<std::uint32_t, double>& changes)
{
    detail::MapSink sink(changes);
    return linkSelection(id, value, container, sink);
}

bool ParamLinkerEmbWrapper::applyToSelection(std::uint32_t id, double value, const IParamContainer& container,
                                             LinkedChanges& changes)
{
    detail::ListSink sink(changes);
    return linkSelection(id, value, container, sink);
}

// Moves the selected channels together with the edited one. A true result with empty changes means
// that the edit was taken for an echo and dropped.
bool ParamLinkerEmbWrapper::linkSelection(std::uint32_t id, double value, const IParamContainer& container,
                                          detail::ChangeSink& changes)
{
    auto& e = *engine_;
    const std::uint32_t channel = container.getChannel(id);
    std::uint8_t local = 0;
    splitId(id, local);
    const auto now = clock_();
    // A value this method wrote to a linked channel may come back as an edit of that channel.
    // Within EchoWindow, limit included, it is swallowed, since otherwise it would shift the
    // selection a second time.
    if (const auto written = lastLinkedWrite_.find(channel); written != lastLinkedWrite_.end()) {
        const auto at = written->second.find(local);
        if (at != written->second.end() && at->second + EchoWindow >= now) {
            changes.clear();
            return true;
        }
    }
    std::uint32_t kind = 0;
    if (!getLinkKind_ || !getLinkKind_(local, kind))
        return false;
    // The container must still hold the old value when this runs; if the new one were stored
    // already, the delta would be zero.
    const double delta = value - container.getParameterValue(id);
    for (const auto& [s, isSelected] : selected_) {
        if (!isSelected)
            continue;
        // The stored position may leave the range while the value sent out is clamped. From 0.9, a
        // delta of 0.3 stores 1.2 and sends 1; going back by 0.3 returns to 0.9, so the distance
        // between channels survives the stop.
        double& position = snapshots_[s][local];
        if (kind == AbsoluteKind) {
            position = value;
            changes.set(container.channelBaseId(s) + local, value);
        } else {
            position += delta;
            changes.set(container.channelBaseId(s) + local, std::clamp(position, 0.0, 1.0));
        }
        // The edited channel gets no time stamp, or the next step of the same movement would be
        // taken for an echo.
        if (s != channel)
            lastLinkedWrite_[s][local] = now;
    }
    // This route does not go through linkTargets, so the engine's group numbers are updated here.
    // Channels that share the new group index follow even if they are not selected.
    if (local == e.groupParam) {
        ParameterTraits traits;
        if (container.getParameterTraits(e.groupParam, traits)) {
            const std::int32_t g =
                detail::truncToInt32(normalizedToPlain(traits.min, traits.max, traits.precision, value));
            const int gi = e.groupIndexOf(g);
            if (channel < e.channelCount) {
                e.group[channel] = static_cast<std::uint8_t>(g);
                changes.set(container.channelBaseId(channel) + local, value);
            }
            for (std::uint32_t i = 0; i < e.channelCount; ++i) {
                if (i == channel || e.groupIndexOf(e.group[i]) != gi)
                    continue;
                changes.set(container.channelBaseId(i) + local, value);
                e.group[i] = static_cast<std::uint8_t>(g);
            }
        }
    }
    return true;
}

} // namespace JOX
