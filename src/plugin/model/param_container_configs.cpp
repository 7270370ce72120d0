// Configurations and config banks.
#include <plugin_model/param_container.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/param_conversions.h>

#include <cmath>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

bool differ(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

std::uint8_t ParamContainer::getCurrentBank() const
{
    Lock lock(mutex_);
    return static_cast<std::uint8_t>(currentBank_);
}

std::uint32_t ParamContainer::getBankCount() const
{
    Lock lock(mutex_);
    return bankCount_;
}

std::uint8_t ParamContainer::getBankConfig(std::uint8_t bank) const
{
    Lock lock(mutex_);
    return bank < bankCount_ ? bankConfig_[bank] : 0;
}

void ParamContainer::setBankConfig(std::uint8_t bank, std::uint8_t configuration)
{
    Lock lock(mutex_);
    if (bank < bankCount_)
        bankConfig_[bank] = configuration;
}

std::uint8_t ParamContainer::getCurrentConfig() const
{
    Lock lock(mutex_);
    return bankConfig_[currentBank_];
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

std::vector<std::uint32_t> ParamContainer::setConfiguration(std::uint8_t bank, std::uint8_t configuration,
                                                            bool forced, bool bankChange)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::setConfiguration", LogLevel::Info);
    Lock lock(mutex_);
    if (configuration > 2)
        configuration = 2;
    if (bank >= bankCount_)
        bank = static_cast<std::uint8_t>(bankCount_ - 1);
    JOX_LOG(LogLevel::Debug, "SetConfiguration triggered for: " << unsigned(configuration) << " config bank: "
                                                                << currentBank_ << " Forced: " << (forced ? 1 : 0));
    if (!forced && bankConfig_[bank] == configuration && bank == currentBank_) {
        JOX_LOG(LogLevel::Debug, "Preset didnt' change, ignoring. ");
        return {};
    }
    std::vector<std::uint32_t> changed;
    const std::uint8_t currentConfiguration = bankConfig_[currentBank_];
    for (const std::uint32_t id : getParameterIds()) {
        const DefaultParameterConfig& d = *find(id); // every listed id is registered
        if (d.isGlobal()) {
            if (!isExtendedParameter(id))
                setValueInAllBanks(id, getConfigValue(currentConfiguration, id));
            continue;
        }
        if (bankChange && d.isExcludedFromBankRecall()) {
            setBankValue(bank, configuration, id, getConfigValue(currentConfiguration, id));
            JOX_LOG(LogLevel::Debug, "CONFIG BANK CHANGE - Parameter " << id << " is excluded from bank recall.");
            continue;
        }
        if (d.isSolitary() && id >= channelBaseId(1)) {
            JOX_LOG(LogLevel::Warning, "CONFIG CHANGE - Parameter "
                                           << id
                                           << " is ignored as it is solitary parameter - only it's channel 0 "
                                              "implementation will be passed further.");
            continue;
        }
        if (forced || differ(getBankValue(bank, configuration, id), getConfigValue(currentConfiguration, id)))
            changed.push_back(id);
    }
    currentBank_ = bank;
    bankConfig_[bank] = configuration;
    setPlainValue(ParamIds::Config, bankConfig_[currentBank_]);
    setPlainValue(ParamIds::ConfigBank, currentBank_);
    return changed;
}

std::vector<std::uint32_t> ParamContainer::selectConfiguration(std::uint8_t configuration, bool forced)
{
    Lock lock(mutex_);
    return setConfiguration(static_cast<std::uint8_t>(currentBank_), configuration, forced, false);
}

std::vector<std::uint32_t> ParamContainer::selectConfigBank(std::uint8_t bank)
{
    Lock lock(mutex_);
    if (bank >= bankCount_ || bank == currentBank_)
        return {};
    setPlainValue(ParamIds::ConfigBank, bank);
    auto changed = setConfiguration(bank, bankConfig_[bank], false, true);
    changed.insert(changed.begin(), ParamIds::Config);
    return changed;
}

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
        const std::vector<std::uint32_t> ids = getParameterIds();
        std::unique_lock<std::recursive_mutex> sourceLock;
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
    if (!targetIsCurrent) {
        if (const auto* d = find(ParamIds::Config)) {
            configCurrent = plainToNormalized(*d, current, false);
            configTarget = plainToNormalized(*d, targetConfiguration, false);
        }
    }
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    for (const std::uint32_t id : getParameterIds()) {
        const DefaultParameterConfig& d = parameters_.at(id);
        setPreviousValue(id, getConfigValue(targetConfiguration, id));
        if (isConstant(targetConfiguration, id))
            continue;
        const auto found = sourceValues.find(id);
        const double sourceValue = found != sourceValues.end() ? found->second : 0.0;
        if (d.isGlobal()) {
            if (!isExtendedParameter(id))
                setValueInAllBanks(id, sourceValue);
            if (id != ParamIds::ConfigBank && id != ParamIds::Config)
                event[static_cast<int>(id)] = sourceValue;
            continue;
        }
        if (differ(getConfigValue(targetConfiguration, id), sourceValue)) {
            if (targetIsCurrent)
                changed.push_back(id);
            setConfigValue(targetConfiguration, id, sourceValue);
            if (id != ParamIds::Config)
                event[static_cast<int>(id)] = sourceValue;
        }
    }
    setPlainValue(ParamIds::Config, current);
    if (!event.empty()) {
        if (!targetIsCurrent) {
            setPreviousValue(ParamIds::Config, getParameterValue(ParamIds::Config));
            addValuesEvent({{static_cast<int>(ParamIds::Config), configTarget}});
        }
        addValuesEvent(std::move(event));
        if (!targetIsCurrent) {
            setPreviousValue(ParamIds::Config, configTarget);
            addValuesEvent({{static_cast<int>(ParamIds::Config), configCurrent}});
        }
    }
    return changed;
}

std::vector<std::uint32_t> ParamContainer::setCurrentConfiguration(const IParamContainer* source)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::setCurrentConfiguration", LogLevel::Debug);
    if (source == nullptr)
        return {};
    const std::uint8_t sourceConfiguration = source->getCurrentConfig();
    return copyConfiguration(source, sourceConfiguration, getCurrentConfig());
}

std::vector<std::uint32_t> ParamContainer::switchConfig(std::map<int, double> values, std::string presetName,
                                                        std::string presetCategory)
{
    ScopeLogger scope(__FILE__, __LINE__, "JOX::ParamContainer::switchConfig", LogLevel::Debug);
    Lock lock(mutex_);
    if (values.empty())
        return {};
    std::vector<std::uint32_t> changed;
    std::map<int, double> event;
    const std::uint8_t current = bankConfig_[currentBank_];
    for (const auto& [key, value] : values) {
        if (key < 0)
            continue;
        const auto id = static_cast<std::uint32_t>(key);
        const auto* d = find(id);
        if (d == nullptr)
            continue;
        setPreviousValue(id, getConfigValue(current, id));
        if (d->isGlobal()) {
            setValueInAllBanks(id, value);
        } else {
            changed.push_back(id);
            setConfigValue(current, id, value);
        }
        if (id != ParamIds::Config)
            event[key] = value;
    }
    if (!event.empty()) {
        std::string oldName;
        std::string oldCategory;
        getPresetInfo(static_cast<std::uint8_t>(currentBank_), current, oldName, oldCategory);
        addEvent(std::move(event), true, oldName, oldCategory, presetName, presetCategory);
    }
    setPresetInfo(static_cast<std::uint8_t>(currentBank_), current, std::move(presetName),
                  std::move(presetCategory));
    return changed;
}

} // namespace JOX
