#pragma once

#include <plugin_model/parameter_traits.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace JOX {

class IParamMapper;

/// The description of one plug-in parameter: names and units, plain range,
/// default and step, the same parameter's range on the unit (the "remote"
/// side), display precision, value names of a list parameter, behaviour flags
/// and an optional value mapper.
///
/// A plain value type shared by the hosts and the plug-ins: copies copy every
/// member and share the mapper (the mapper's last holder frees it). Not
/// synchronised: a description is read and written by one thread at a time;
/// the parameter container hands out copies.
class DefaultParameterConfig {
public:
    /// An empty description: id -1, persistent and host parameter set, sort
    /// order 10, no triggered mapper (255), every other flag clear.
    DefaultParameterConfig();
    /// The constructor of the product parameter tables. `name` also becomes
    /// the short name. Sets the mapper-enabled and host-parameter flags, sort
    /// order 9 for ids 0..99 (read as unsigned) and 10 otherwise, no triggered
    /// mapper (255); every other flag is clear.
    DefaultParameterConfig(std::int32_t kind, std::string name, std::string units, bool automatable,
                           std::int32_t id, double min, double max, double defaultValue, double step,
                           std::int32_t precision, double remoteMin, double remoteMax,
                           std::uint16_t remoteDefault, double remoteStep, bool persistent);
    DefaultParameterConfig(const DefaultParameterConfig&) = default;
    DefaultParameterConfig& operator=(const DefaultParameterConfig&) = default;
    DefaultParameterConfig(DefaultParameterConfig&&) noexcept = default;
    DefaultParameterConfig& operator=(DefaultParameterConfig&&) noexcept = default;
    virtual ~DefaultParameterConfig();

    virtual std::string getName() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }
    virtual std::string getShortName() const { return shortName_; }
    virtual void setShortName(std::string name) { shortName_ = std::move(name); }
    virtual std::string getUnits() const { return units_; }
    virtual bool isAutomatable() const { return automatable_; }
    virtual void setId(std::int32_t id) { id_ = id; }
    virtual std::int32_t getId() const { return id_; }
    virtual double getMin() const { return min_; }
    virtual double getMax() const { return max_; }
    virtual double getStep() const { return step_; }
    /// Default plain value.
    virtual double getDefault() const { return defaultValue_; }
    virtual void setDefault(double value) { defaultValue_ = value; }
    virtual std::uint16_t getRemoteDefault() const { return remoteDefault_; }
    /// Decimal places to which plain values are rounded.
    virtual std::int32_t getPrecision() const { return precision_; }
    virtual double getRemoteMin() const { return remoteMin_; }
    virtual double getRemoteMax() const { return remoteMax_; }
    virtual double getRemoteStep() const { return remoteStep_; }
    /// Discrete steps offered to the host; 0 = continuous.
    virtual std::int32_t getStepCount() const { return stepCount_; }
    virtual void setStepCount(std::int32_t count) { stepCount_ = count; }
    virtual void setValueNames(std::list<std::string> names) { valueNames_ = std::move(names); }
    virtual std::list<std::string> getValueNames() const { return valueNames_; }
    /// The value is taken from presets.
    virtual void setPersistent(bool value) { persistent_ = value; }
    virtual bool getPersistent() const { return persistent_; }
    virtual bool getDefaultOnPresetChange() const { return defaultOnPresetChange_; }
    virtual void setDefaultOnPresetChange(bool value) { defaultOnPresetChange_ = value; }
    virtual bool getIgnoreOnPresetChange() const { return ignoreOnPresetChange_; }
    virtual void setIgnoreOnPresetChange(bool value) { ignoreOnPresetChange_ = value; }
    /// One value for the whole plug-in, independent of channel, config bank
    /// and configuration ("config-independent").
    virtual bool isGlobal() const { return global_; }
    virtual void setGlobal(bool value) { global_ = value; }
    virtual bool isExcludedFromBankRecall() const { return excludedFromBankRecall_; }
    virtual void setExcludedFromBankRecall(bool value) { excludedFromBankRecall_ = value; }
    /// Lives in the plug-in only: never sent to the unit.
    virtual bool isLocal() const { return local_; }
    virtual void setLocal() { local_ = true; }
    /// Carries a meter reading that may be forwarded to the host.
    virtual bool isMeter() const { return meter_; }
    virtual void setMeter() { meter_ = true; }
    virtual void setCategoryTwo(bool value) { categoryTwo_ = value; }
    virtual bool isCategoryTwo() const { return categoryTwo_; }
    virtual void setCategoryThree(bool value) { categoryThree_ = value; }
    virtual bool isCategoryThree() const { return categoryThree_; }
    /// Replaces the mapper (shared with every copy made afterwards).
    virtual void setParamMapper(std::shared_ptr<IParamMapper> mapper);
    virtual std::shared_ptr<IParamMapper> getParamMapper() const { return paramMapper_; }
    /// A mapper is set and enabled.
    virtual bool hasParamMapper() const { return paramMapper_ != nullptr && paramMapperEnabled_; }
    virtual void setParamMapperEnabled(bool value) { paramMapperEnabled_ = value; }
    /// One value serves all channels; only channel 0's instance is offered.
    virtual void setSolitary() { solitary_ = true; }
    virtual bool isSolitary() const { return solitary_; }
    virtual bool isMarked() const { return marked_; }
    virtual void setMarked() { marked_ = true; }
    virtual void setBypass() { bypass_ = true; }
    virtual bool isBypass() const { return bypass_; }
    virtual bool isHostParameter() const { return hostParameter_; }
    virtual void setHostParameter(bool value) { hostParameter_ = value; }
    virtual bool isHostReadOnly() const { return hostReadOnly_; }
    virtual void setHostReadOnly(bool value) { hostReadOnly_ = value; }

    std::int32_t getKind() const { return kind; }
    /// The parameter exists on channel 0 only and is sent to the unit once.
    void setUnitWide() { unitWide_ = true; }
    bool isUnitWide() const { return unitWide_; }
    /// The unit's reported state never overwrites this parameter when a
    /// connection syncs from the unit. No product table sets it today; it is
    /// apart from `marked`, which product tables set on every mapped row.
    void setUnitReadExcluded() { unitReadExcluded_ = true; }
    bool isUnitReadExcluded() const { return unitReadExcluded_; }
    /// The unit takes the value as a 16-bit word.
    bool isWideValue() const { return wideValue_; }
    void setWideValue() { wideValue_ = true; }
    std::uint16_t getSortOrder() const { return sortOrder; }
    bool hasTriggeredMapper() const { return triggeredMapperId != NoMapper; }
    std::uint32_t getTriggeredMapperId() const { return triggeredMapperId; }
    bool isRawValue() const { return rawValue; }
    bool isUnitRangeStepping() const { return unitRangeStepping; }

    /// `triggeredMapperId` of a parameter that drives no mapper.
    static constexpr std::uint32_t NoMapper = 255;

    /// Public without setters: given by the constructors, assigned directly.
    std::int32_t kind = 0; ///< 0 range parameter, otherwise a list of value names
    std::uint16_t sortOrder = 10;
    std::uint32_t triggeredMapperId = NoMapper;
    bool rawValue = false;
    bool unitRangeStepping = false;

private:
    std::string name_;
    std::string shortName_;
    std::string units_;
    bool automatable_ = false;
    std::int32_t id_ = -1;
    double min_ = 0;
    double max_ = 0;
    double remoteMin_ = 0;
    double remoteMax_ = 0;
    double remoteStep_ = 0;
    double defaultValue_ = 0;
    std::uint16_t remoteDefault_ = 0;
    double step_ = 0;
    std::int32_t stepCount_ = 0;
    std::int32_t precision_ = 0;
    bool persistent_ = true;
    bool defaultOnPresetChange_ = false;
    bool ignoreOnPresetChange_ = false;
    bool global_ = false;
    bool excludedFromBankRecall_ = false;
    std::list<std::string> valueNames_;
    bool local_ = false;
    bool meter_ = false;
    bool categoryTwo_ = false;
    bool categoryThree_ = false;
    bool solitary_ = false;
    bool unitWide_ = false;
    bool unitReadExcluded_ = false;
    bool bypass_ = false;
    bool paramMapperEnabled_ = false;
    std::shared_ptr<IParamMapper> paramMapper_;
    bool hostParameter_ = true;
    bool hostReadOnly_ = false;
    bool marked_ = false;
    bool wideValue_ = false;
};

/// The ranges and flags of a description, as `ParameterTraits` carries them.
ParameterTraits parameterTraits(const DefaultParameterConfig& description);

} // namespace JOX
