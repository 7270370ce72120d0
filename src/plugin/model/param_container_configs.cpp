// Configurations and config banks.
#include <plugin_model/param_container.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/logger/scope_trace.h>
#include <plugin_model/param_conversions.h>

#include <cmath>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Exact comparison with no tolerance. NaN on either side counts as a difference, even NaN against
// NaN, so an id holding such a value is reported as changed.
bool differ(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

std::uint8_t ParamContainer::getCurrentBank() const
{
    Lock lock(mutex_);
    return static_cast<std::uint8_t>(values_.currentBank());
}

std::uint32_t ParamContainer::getBankCount() const
{
    Lock lock(mutex_);
    return values_.bankCount();
}

// A bank out of range answers 0, the same as a bank whose configuration is 0, so the caller has to
// check the range if the difference matters.
std::uint8_t ParamContainer::getBankConfig(std::uint8_t bank) const
{
    Lock lock(mutex_);
    return bank < values_.bankCount() ? values_.bankConfig(bank) : 0;
}

// Records the configuration for one bank and nothing more: no parameter values are carried over
// and no changed ids are collected, as setConfiguration does. A bank out of range is ignored.
void ParamContainer::setBankConfig(std::uint8_t bank, std::uint8_t configuration)
{
    Lock lock(mutex_);
    if (bank < values_.bankCount())
        values_.setBankConfig(bank, configuration);
}

std::uint8_t ParamContainer::getCurrentConfig() const
{
    Lock lock(mutex_);
    return values_.currentConfig();
}

std::uint32_t ParamContainer::getConfigCountSetting() const
{
    Lock lock(mutex_);
    return configCountSetting_;
}

void ParamContainer::setConfigCountSetting(std::uint32_t count)
{
    Lock lock(mutex_);
    configCountSetting_ = count;
}

// Returns the changed ids by value; the list is empty when the switch is found to be no change.
std::vector<std::uint32_t> ParamContainer::setConfiguration(const ConfigurationSwitch& change)
{
    std::vector<std::uint32_t> changed;
    setConfiguration(change, &changed);
    return changed;
}

// Each id's value in the target slot is compared with its value in the slot still in use, and the
// ids that differ are collected; the current bank and configuration move only after that loop.
// With a null `changed` the comparison is skipped, but values are still carried over and the
// switch is still made. An id with 0.2 in both slots is not listed unless the switch is forced.
void ParamContainer::setConfiguration(const ConfigurationSwitch& change, std::vector<std::uint32_t>* changed)
{
    ScopeTrace scope(__FILE__, __LINE__, "JOX::ParamContainer::setConfiguration", LogLevel::Info);
    Lock lock(mutex_);
    if (changed != nullptr)
        changed->clear();
    const bool forced = change.forced;
    // Out-of-range requests are pulled to the nearest end instead of refused: configuration 7
    // becomes 2, and bank 9 of 4 banks becomes 3.
    const std::uint8_t configuration = change.configuration > 2 ? std::uint8_t{2} : change.configuration;
    const std::uint8_t bank =
        change.bank >= values_.bankCount() ? static_cast<std::uint8_t>(values_.bankCount() - 1) : change.bank;
    JOX_LOG(LogLevel::Debug, "SetConfiguration triggered for: " << unsigned(configuration) << " config bank: "
                                                                << values_.currentBank()
                                                                << " Forced: " << (forced ? 1 : 0));
    // `changed` has been cleared by now, so a caller that reuses its list sees an empty one here
    // and not the ids of an earlier switch.
    if (!forced && values_.bankConfig(bank) == configuration && bank == values_.currentBank()) {
        JOX_LOG(LogLevel::Debug, "Preset didnt' change, ignoring. ");
        return;
    }
    // The ids go into a member buffer, so the mutex must stay held for as long as the loop walks
    // it.
    getParameterIds(switchIds_);
    if (changed != nullptr)
        changed->reserve(switchIds_.size());
    const std::uint8_t currentConfiguration = values_.currentConfig();
    for (const std::uint32_t id : switchIds_) {
        const DefaultParameterConfig& d = *find(id); // every listed id is registered
        // Global values must agree everywhere, so the one in use is written to all banks and
        // configurations. Extended globals need no copy, since valueOf reads them from one shared
        // slot. Neither kind is listed as changed.
        if (d.isGlobal()) {
            if (!ParamIds::isExtended(id))
                setValueInAllBanks(id, getConfigValue(currentConfiguration, id));
            continue;
        }
        // On a bank change the value in use is carried into the target slot, so the parameter
        // keeps its value across the switch. getConfigValue still reads the old bank here because
        // the current bank has not moved yet. A switch within the bank does not take this way.
        if (change.bankChange && d.isExcludedFromBankRecall()) {
            setBankValue(bank, configuration, id, getConfigValue(currentConfiguration, id));
            JOX_LOG(LogLevel::Debug, "CONFIG BANK CHANGE - Parameter " << id << " is excluded from bank recall.");
            continue;
        }
        // Solitary parameters are reported by their channel 0 id alone; ids from channel 1's base
        // onward are left out, so the same setting is not passed on once per channel.
        if (d.isSolitary() && id >= channelBaseId(1)) {
            JOX_LOG(LogLevel::Warning, "CONFIG CHANGE - Parameter "
                                           << id
                                           << " is ignored as it is solitary parameter - only it's channel 0 "
                                              "implementation will be passed further.");
            continue;
        }
        // The lock is held: the values are read without taking it per id.
        if (changed != nullptr &&
            (forced ||
             differ(valueOf(bank, configuration, id), valueOf(values_.currentBank(), currentConfiguration, id))))
            changed->push_back(id);
    }
    // Must come after the loop, which reads the old slot through currentBank(). The Config and
    // ConfigBank parameters are written afterwards, so they are stored in the slot just selected
    // and match it.
    values_.setCurrentBank(bank);
    values_.setBankConfig(bank, configuration);
    (void)setPlainValue(ParamIds::Config, values_.currentConfig());
    (void)setPlainValue(ParamIds::ConfigBank, values_.currentBank());
}

// Stays in the bank in use. The lock is taken here so that reading the bank and switching are one
// step; the mutex is recursive, so setConfiguration can take it again.
std::vector<std::uint32_t> ParamContainer::selectConfiguration(std::uint8_t configuration, bool forced)
{
    Lock lock(mutex_);
    return setConfiguration({.bank = static_cast<std::uint8_t>(values_.currentBank()),
                             .configuration = configuration,
                             .forced = forced});
}

// Same switch as selectConfiguration, but the null list saves comparing values and building a
// result.
void ParamContainer::switchConfiguration(std::uint8_t configuration, bool forced)
{
    Lock lock(mutex_);
    setConfiguration({.bank = static_cast<std::uint8_t>(values_.currentBank()),
                      .configuration = configuration,
                      .forced = forced},
                     nullptr);
}

// Goes to the configuration the target bank remembers: if bank 1 last held configuration 2, the
// switch ends at bank 1, configuration 2. An unknown bank or the one in use returns an empty list
// and changes nothing.
std::vector<std::uint32_t> ParamContainer::selectConfigBank(std::uint8_t bank)
{
    Lock lock(mutex_);
    if (bank >= values_.bankCount() || bank == values_.currentBank())
        return {};
    (void)setPlainValue(ParamIds::ConfigBank, bank);
    auto changed = setConfiguration({.bank = bank, .configuration = values_.bankConfig(bank), .bankChange = true});
    // Config is put in front whatever the loop found, so the list of a switch that took place is
    // never empty.
    changed.insert(changed.begin(), ParamIds::Config);
    return changed;
}

// The same checks and steps as selectConfigBank, without a list of changed ids.
void ParamContainer::switchConfigBank(std::uint8_t bank)
{
    Lock lock(mutex_);
    if (bank >= values_.bankCount() || bank == values_.currentBank())
        return;
    (void)setPlainValue(ParamIds::ConfigBank, bank);
    setConfiguration({.bank = bank, .configuration = values_.bankConfig(bank), .bankChange = true}, nullptr);
}

// Copies one configuration of the source into one of this container's, in the bank in use, and
// records the copy for undo. The result lists changed ids only when the target is the
// configuration in use; a copy into another one returns an empty list even though values were
// written.
std::vector<std::uint32_t> ParamContainer::copyConfiguration(const IParamContainer* source,
                                                             std::uint8_t sourceConfiguration,
                                                             std::uint8_t targetConfiguration)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::copyConfiguration", LogLevel::Debug);
    if (source == nullptr || sourceConfiguration >= ConfigsPerBank || targetConfiguration >= ConfigsPerBank)
        return {};
    // The source's values are read first, under the source's lock alone: two
    // containers are never locked at once, so copies in both directions
    // cannot deadlock.
    std::map<std::uint32_t, double> sourceValues;
    {
        // The ids come from this container, not from the source, and are listed before the source
        // is locked, in keeping with the rule of one lock at a time.
        const std::vector<std::uint32_t> ids = getParameterIds();
        ParamContainerLock sourceLock;
        if (source != this)
            sourceLock = source->lockState();
        for (const std::uint32_t id : ids)
            sourceValues.emplace(id, source->getConfigValue(sourceConfiguration, id));
    }
    Lock lock(mutex_);
    const std::uint8_t current = getCurrentConfig();
    const bool targetIsCurrent = targetConfiguration == current;
    JOX_LOG(LogLevel::Info, (targetIsCurrent ? "Changing current configuration, event system will be updated normally."
                                             : "Changing other configuration, new events will be added to allow undo/redo."));
    double configCurrent = 0.0;
    double configTarget = 0.0;
    // These are the normalized Config values for the two extra events that enclose a copy into a
    // configuration not in use.
    if (!targetIsCurrent) {
        if (const auto* d = find(ParamIds::Config)) {
            configCurrent = plainToNormalized(*d, current, false);
            configTarget = plainToNormalized(*d, targetConfiguration, false);
        }
    }
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    for (const std::uint32_t id : getParameterIds()) {
        const DefaultParameterConfig& d = *find(id);
        // Must run before the value is overwritten: the undo event takes its old values from here.
        setPreviousValue(id, getConfigValue(targetConfiguration, id));
        // Constant parameters keep their value and enter neither the event nor the result.
        if (isConstant(targetConfiguration, id))
            continue;
        const auto found = sourceValues.find(id);
        const double sourceValue = found != sourceValues.end() ? found->second : 0.0;
        if (d.isGlobal()) {
            if (!ParamIds::isExtended(id))
                setValueInAllBanks(id, sourceValue);
            if (id != ParamIds::ConfigBank && id != ParamIds::Config)
                event[static_cast<int>(id)] = sourceValue;
            continue;
        }
        // Equal values are neither written nor recorded. `changed` is filled only for the
        // configuration in use, as a copy elsewhere alters no value currently in effect.
        if (differ(getConfigValue(targetConfiguration, id), sourceValue)) {
            if (targetIsCurrent)
                changed.push_back(id);
            setConfigValue(targetConfiguration, id, sourceValue);
            if (id != ParamIds::Config)
                event[static_cast<int>(id)] = sourceValue;
        }
    }
    (void)setPlainValue(ParamIds::Config, current);
    // Undo and redo write into the configuration in use, so values of another one are enclosed by
    // two Config events. With 0 in use and 2 as the target, the history gets Config 0 to 2, then
    // the values, then Config 2 to 0.
    if (!event.empty()) {
        if (!targetIsCurrent) {
            // The loop above may have set Config's previous value from the target configuration.
            // It is set again to the value in use, because addEvent records nothing when it sees
            // no difference.
            setPreviousValue(ParamIds::Config, getParameterValue(ParamIds::Config));
            addValuesEvent({{static_cast<int>(ParamIds::Config), configTarget}});
        }
        addValuesEvent(std::move(event));
        if (!targetIsCurrent) {
            // For the way back the target counts as the old value; otherwise the return to the
            // current configuration could look unchanged and be dropped.
            setPreviousValue(ParamIds::Config, configTarget);
            addValuesEvent({{static_cast<int>(ParamIds::Config), configCurrent}});
        }
    }
    return changed;
}

// Copies the source's configuration in use over this container's own. No lock is held across the
// call, so copyConfiguration can still lock the source alone.
std::vector<std::uint32_t> ParamContainer::setCurrentConfiguration(const IParamContainer* source)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::setCurrentConfiguration", LogLevel::Debug);
    if (source == nullptr)
        return {};
    const std::uint8_t sourceConfiguration = source->getCurrentConfig();
    return copyConfiguration(source, sourceConfiguration, getCurrentConfig());
}

// Writes a set of normalized values into the configuration in use and records them as one preset
// event with the old and new preset names. Negative and unregistered keys are skipped. The result
// holds each non-global id that was given, whether or not its value differs from before.
std::vector<std::uint32_t> ParamContainer::switchConfig(std::map<int, double> values, std::string presetName,
                                                        std::string presetCategory)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::switchConfig", LogLevel::Debug);
    Lock lock(mutex_);
    if (values.empty())
        return {};
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    const std::uint8_t current = values_.currentConfig();
    for (const auto& [key, value] : values) {
        if (key < 0)
            continue;
        const auto id = static_cast<std::uint32_t>(key);
        const auto* d = find(id);
        if (d == nullptr)
            continue;
        // The old value has to be kept before the write below, since the event's "before" side is
        // built from it.
        setPreviousValue(id, getConfigValue(current, id));
        if (d->isGlobal()) {
            setValueInAllBanks(id, value);
        } else {
            changed.push_back(id);
            setConfigValue(current, id, value);
        }
        // Config is left out of the event, so undoing the preset does not write the Config
        // parameter.
        if (id != ParamIds::Config)
            event[key] = value;
    }
    if (!event.empty()) {
        std::string oldName;
        std::string oldCategory;
        // The old names must be read before setPresetInfo replaces them. The new names are copied
        // into the event because they are moved from only afterwards.
        getPresetInfo(static_cast<std::uint8_t>(values_.currentBank()), current, oldName, oldCategory);
        addEvent(std::move(event), true, oldName, oldCategory, presetName, presetCategory);
    }
    // Runs even when no value made it into the event, so the slot still gets its new preset name.
    setPresetInfo(static_cast<std::uint8_t>(values_.currentBank()), current, std::move(presetName),
                  std::move(presetCategory));
    return changed;
}

} // namespace JOX
