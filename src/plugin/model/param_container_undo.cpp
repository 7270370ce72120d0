// Recording edits as undo steps and applying undo and redo.
#include <plugin_model/param_container.h>

#include <core/logger/log.h>
#include <plugin_model/param_conversions.h>

#include <cmath>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

// Four extended ids have their own previous-value slots. Writing and reading both go through this
// mapping, so the numbers must agree with the size and order of that storage. -1 sends the caller
// on to the channel parameters.
int ParamContainer::extendedPreviousIndex(std::uint32_t id)
{
    switch (id) {
    case ParamIds::Config: return 0;
    case ParamIds::ConfigBank: return 1;
    case ParamIds::UnitMode: return 2;
    case ParamIds::UnitSetupMode: return 3;
    default: return -1;
    }
}

// Stores the normalized value that later counts as the old one. It has to be called before the new
// value is recorded, because the event methods compare against it and build their "before" side
// from it. Ids that do not resolve are dropped silently.
void ParamContainer::setPreviousValue(std::uint32_t id, double value)
{
    Lock lock(mutex_);
    if (const int index = extendedPreviousIndex(id); index >= 0) {
        values_.setExtendedPreviousValue(static_cast<std::size_t>(index), value);
        return;
    }
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (resolveId(id, local, channel))
        values_.setPreviousValue(static_cast<std::uint32_t>(channel), local, value);
}

// Takes no lock itself; the event methods call it with the mutex held. On false, `value` is left
// as the caller set it.
bool ParamContainer::previousValueOf(std::uint32_t id, double& value) const
{
    if (const int index = extendedPreviousIndex(id); index >= 0) {
        value = values_.extendedPreviousValue(static_cast<std::size_t>(index));
        return true;
    }
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (!resolveId(id, local, channel))
        return false;
    value = values_.previousValue(static_cast<std::uint32_t>(channel), local);
    return true;
}

// The four ids with their own previous slot are undoable once registered, even if global. Other
// extended ids never are, and channel ids are only when registered and not global.
bool ParamContainer::isUndoable(std::uint32_t id) const
{
    if (extendedPreviousIndex(id) >= 0)
        return find(id) != nullptr;
    if (ParamIds::isExtended(id))
        return false;
    const auto* d = find(id);
    if (d == nullptr) {
        JOX_LOG(LogLevel::Error, "There is not such parameter: " << id);
        return false;
    }
    return !d->isGlobal();
}

// The four extended ids are compared as normalized numbers, with NaN counting as a change. Channel
// parameters are compared as plain values, so two normalized values that convert to the same plain
// value are no change and make no undo step.
bool ParamContainer::isChangedFromPrevious(std::uint32_t id, double value) const
{
    if (const int index = extendedPreviousIndex(id); index >= 0) {
        const double previous = values_.extendedPreviousValue(static_cast<std::size_t>(index));
        return std::isnan(value) || std::isnan(previous) || value != previous;
    }
    std::uint32_t local = 0;
    std::int32_t channel = 0;
    if (!resolveId(id, local, channel)) {
        JOX_LOG(LogLevel::Error, "Conversion FAILED!");
        return false;
    }
    const auto* d = find(id);
    if (d == nullptr) {
        JOX_LOG(LogLevel::Error, "There is not such parameter: " << local);
        return false;
    }
    const double previous = values_.previousValue(static_cast<std::uint32_t>(channel), local);
    const double plainNew = normalizedToPlain(*d, value, false, false);
    const double plainOld = normalizedToPlain(*d, previous, false, false);
    if (plainNew == plainOld) {
        JOX_LOG(LogLevel::Debug, "Trying to set same parameter value for tag: " << local
                                                                                 << ", previous value: " << value);
        return false;
    }
    return true;
}

// Tells whether the old values need no "before" event of their own. An id already contained in the
// older event passes; any other must have the same plain value before and after. One real change
// outside the older event is enough for false.
bool ParamContainer::isCovered(const std::map<int, double>& oldValues, const std::map<int, double>& newValues) const
{
    // Positions are counted past the steps already undone: at undo depth 2, fewer than 3 events
    // give false, and otherwise eventAt(3) is the event examined.
    const std::uint32_t depth = history_.undoDepth();
    if (history_.eventCount() < static_cast<std::size_t>(depth) + 1)
        return false;
    const ParamEvent* older = history_.eventAt(static_cast<std::size_t>(depth) + 1);
    if (older == nullptr)
        return true;
    for (const auto& [id, value] : newValues) {
        if (older->values.count(id) != 0)
            continue;
        // An id without a recorded old value is logged and passed over, so it does not force a
        // "before" event.
        const auto old = oldValues.find(id);
        if (old == oldValues.end()) {
            JOX_LOG(LogLevel::Error, "Prev param values doesn't contain this paramter: " << id << "!");
            continue;
        }
        const auto* d = id >= 0 ? find(static_cast<std::uint32_t>(id)) : nullptr;
        if (d == nullptr)
            continue;
        const double a = normalizedToPlain(*d, value, false, false);
        const double b = normalizedToPlain(*d, old->second, false, false);
        if (std::isnan(a) || std::isnan(b) || a != b)
            return false;
    }
    return true;
}

// Records a single edit. The old value comes from setPreviousValue, so that must have been called
// with the value from before the edit; an unchanged or non-undoable id leaves the history as it
// is.
void ParamContainer::addParameterEvent(std::uint32_t id, double value)
{
    Lock lock(mutex_);
    if (!isUndoable(id) || !isChangedFromPrevious(id, value))
        return;
    history_.prepareForEvent();
    const ParamEvent* second = history_.eventAt(1);
    // The old value is added first, and only if the event at position 1 does not hold this id yet.
    // Further edits of the same parameter then add just their new value.
    if (second == nullptr || second->values.count(static_cast<int>(id)) == 0) {
        double previous = 0.0;
        previousValueOf(id, previous);
        history_.appendEvent(id, previous, ParamEvent::Before);
    }
    history_.appendEvent(id, value, ParamEvent::After);
    history_.printEvents();
}

void ParamContainer::addValuesEvent(std::map<int, double> values)
{
    addEvent(std::move(values), false, {}, {}, {}, {});
}

void ParamContainer::addEvent(std::map<int, double> values, bool presetEvent, std::string oldPresetName,
                              std::string oldPresetCategory, std::string newPresetName,
                              std::string newPresetCategory)
{
    Lock lock(mutex_);
    bool stopped = false;
    // The scan only has to find out whether there is anything to record. It ends at the first
    // undoable id that changed, or at the first undoable id at all for a preset; unchanged ids
    // stay in the map.
    for (auto it = values.begin(); it != values.end();) {
        const bool undoable = it->first >= 0 && isUndoable(static_cast<std::uint32_t>(it->first));
        if (!undoable) {
            it = values.erase(it);
            continue;
        }
        if (presetEvent || isChangedFromPrevious(static_cast<std::uint32_t>(it->first), it->second)) {
            stopped = true;
            break;
        }
        ++it;
    }
    // Without a changed value the history is not prepared or extended, so calls that alter nothing
    // leave no empty undo steps.
    if (!stopped) {
        history_.printEvents();
        return;
    }
    history_.prepareForEvent();
    ParamEvent after = presetEvent ? ParamEvent(ParamEvent::After, std::move(newPresetName), std::move(newPresetCategory))
                                   : ParamEvent(ParamEvent::After);
    // Copied, not moved, because the loop below still walks `values`.
    after.values = values;
    std::map<int, double> oldValues;
    for (const auto& [id, value] : values) {
        double previous = 0.0;
        if (id >= 0 && previousValueOf(static_cast<std::uint32_t>(id), previous))
            oldValues.emplace(id, previous);
    }
    // A preset event always gets its "before" event, which carries the old preset name. Other
    // events get one only when isCovered finds an old value missing. The check must run before
    // `oldValues` is moved away.
    if (!isCovered(oldValues, after.values) || presetEvent) {
        ParamEvent before = presetEvent
                                ? ParamEvent(ParamEvent::Before, std::move(oldPresetName), std::move(oldPresetCategory))
                                : ParamEvent(ParamEvent::Before);
        before.values = std::move(oldValues);
        history_.pushEvent(std::move(before));
    }
    // Pushed last, so that the "before" event lies beneath it in the history.
    history_.pushEvent(std::move(after));
    history_.printEvents();
}

// Takes one step in the history and writes its values into the bank and configuration in use now.
// Returns the written ids, or an empty list when there was no step to take.
std::vector<std::uint32_t> ParamContainer::applyEvent(bool undoStep)
{
    Lock lock(mutex_);
    std::map<int, double> values;
    bool hasPresetInfo = false;
    std::string name;
    std::string category;
    const bool stepped = undoStep ? history_.undoEvent(values, hasPresetInfo, name, category)
                                  : history_.redoEvent(values, hasPresetInfo, name, category);
    if (!stepped)
        return {};
    std::vector<std::uint32_t> ids;
    ids.reserve(values.size());
    for (const auto& [id, value] : values) {
        if (id < 0)
            continue;
        setParameterValue(static_cast<std::uint32_t>(id), value);
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    // Only preset events bring names along; for other events the name of the slot in use stays as
    // it is.
    if (hasPresetInfo)
        presetNames_.set(static_cast<std::uint8_t>(values_.currentBank()), values_.currentConfig(), std::move(name),
                         std::move(category));
    return ids;
}

std::vector<std::uint32_t> ParamContainer::undo()
{
    return applyEvent(true);
}

std::vector<std::uint32_t> ParamContainer::redo()
{
    return applyEvent(false);
}

} // namespace JOX
