#pragma once

#include <plugin_model/editor_preferences.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_config.h>
#include <plugin_model/param_ids.h>
#include <plugin_model/parameter_registry.h>
#include <plugin_model/preset_names.h>
#include <plugin_model/value_store.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace JOX {

/// A move of a container's current position (see
/// `ParamContainer::setConfiguration`).
struct ConfigurationSwitch {
    std::uint8_t bank = 0;
    std::uint8_t configuration = 0;
    /// List every accepted id, and switch even when nothing moves.
    bool forced = false;
    /// A bank change: parameters excluded from bank recall keep their values.
    bool bankChange = false;
};

/// The parameter store of one plug-in instance (see `IParamContainer` for the
/// contract, the id scheme and the threading rule).
///
/// The container keeps the id scheme, the rules of its descriptions and its
/// one lock; its state lives in parts with one job each: the parameter
/// registry (descriptions, registration order), the value store (values per
/// channel, config bank and configuration, the current position, unit and
/// previous values), the undo history (`ParamConfig`), the preset names and
/// the editor preferences. The number of config banks and the prototype that
/// saved editor preferences update are given to it, never looked up.
///
/// The product layer builds the prototype (`ConfigParamContainer`), sets the
/// parameter channels, registers its parameters and closes registration with
/// `sortParameters(false)`; every instance's container is a copy of it made
/// by `ParamContainerFactory`.
class ParamContainer : public IParamContainer {
public:
    static constexpr std::uint32_t LocalCount = ParamIds::LocalCount;
    static constexpr std::uint32_t MaxChannels = ParamIds::MaxChannels;
    static constexpr std::uint32_t MaxBanks = ParamIds::MaxBanks;
    static constexpr std::uint32_t ConfigsPerBank = ParamIds::ConfigsPerBank;
    /// Entries of `getGuiDefaults`: the built-in values of 134, 135, 136,
    /// 137, 143, 144, 145, 146, 133, 138, 141, 139, 142, in that order.
    static constexpr std::size_t GuiDefaultCount = EditorPreferences::Count;
    static constexpr const std::array<std::uint32_t, GuiDefaultCount>& guiParameterIds =
        EditorPreferences::parameterIds;

    /// Uses `bankCount` config banks (see `boundedBankCount`).
    explicit ParamContainer(std::uint32_t bankCount);
    /// A copy: descriptions (each mapper cloned), values, banks, names,
    /// settings and the prototype; no undo history, unit values, preset
    /// names, constant parameters or mapper modes. The listener is shared.
    ParamContainer(const ParamContainer& other);
    ParamContainer& operator=(const ParamContainer&) = delete;
    ~ParamContainer() override;

    /// A config bank count as containers use it: 0 gives 1, above 40 gives 40.
    static std::uint32_t boundedBankCount(std::uint32_t count);

    /// The container whose values and defaults `saveGuiPreferences` and
    /// `clearGuiPreferences` update (held weakly; copies keep it). The
    /// factory gives its prototype to the prototype itself, so every
    /// instance copied from it updates it.
    void setPrototype(std::weak_ptr<IParamContainer> prototype);

    ParamContainerLock lockState() const override;

    // IParamConfig
    void clearHistory() override;
    bool canUndo() const override;
    bool canRedo() const override;
    void addEvent(std::map<int, double> values, bool presetEvent, std::string oldPresetName,
                  std::string oldPresetCategory, std::string newPresetName, std::string newPresetCategory) override;
    void addValuesEvent(std::map<int, double> values) override;
    void addParameterEvent(std::uint32_t id, double value) override;
    std::vector<std::uint32_t> redo() override;
    std::vector<std::uint32_t> undo() override;
    void setPreviousValue(std::uint32_t id, double value) override;
    bool isExtendedParameter(std::uint32_t id) const override;
    bool isCommandParameter(std::uint32_t id) const override;

    // Descriptions and registration
    [[nodiscard]] bool getParameterConfig(std::uint32_t id, DefaultParameterConfig& description) const override;
    [[nodiscard]] bool getParameterTraits(std::uint32_t id, ParameterTraits& traits) const override;
    [[nodiscard]] bool getChannelParameterConfig(std::uint32_t id, DefaultParameterConfig& description,
                                                 std::int32_t& channel) const override;
    [[nodiscard]] bool setParameterConfig(std::uint32_t id, DefaultParameterConfig description) override;
    std::vector<DefaultParameterConfig> getParameterConfigs() const override;
    std::vector<std::uint32_t> getParameterIds() const override;
    void getParameterIds(std::vector<std::uint32_t>& ids) const override;
    void getParameterConfigRefs(std::vector<ParameterConfigRef>& refs) const override;
    std::uint64_t getDescriptionRevision() const override;
    std::vector<std::uint32_t> getChannelParameterIds(std::uint32_t channel) const override;
    std::vector<std::uint32_t> getAllChannelParameterIds() const override;
    std::vector<std::uint32_t> getPresetParameterIds() const override;
    [[nodiscard]] bool setDefaultValue(std::uint32_t id, double plain) override;
    void sortParameters(bool open) override;
    void setParameterChannels(std::uint32_t count) override;
    std::vector<std::uint32_t> getNonIgnoredIds() const override;
    std::vector<std::uint32_t> getBankParameterIds() const override;
    std::vector<DefaultParameterConfig> getBankParameterConfigs() const override;
    std::int32_t getParamKind(std::uint32_t id) const override;

    // Values
    double getBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id) const override;
    void getBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                       std::span<double> values) const override;
    void locateBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const BankValueRun> runs,
                          std::span<const double*> at) const override;
    double getConfigValue(std::uint8_t configuration, std::uint32_t id) const override;
    double getParameterValue(std::uint32_t id) const override;
    double getPlainValue(std::uint32_t id) const override;
    std::uint16_t getUnitValue(std::uint32_t id) const override;
    void setConfigValue(std::uint8_t configuration, std::uint32_t id, double value) override;
    void setBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id, double value) override;
    void setBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                       std::span<const double> values) override;
    void planBankValues(std::span<const std::uint32_t> ids, const BankValuePlan::Rules& rules,
                        BankValuePlan& plan) const override;
    std::size_t storePlainBankValues(std::uint8_t bank, std::uint8_t configuration, const BankValuePlan& plan,
                                     PlainValueTable values, std::size_t from) override;
    void restorePlainBankValues(std::uint8_t bank, std::uint8_t configuration, const BankValuePlan& plan,
                                const double* replaced, std::size_t count) override;
    void setParameterValue(std::uint32_t id, double value) override;
    [[nodiscard]] bool setPlainValue(std::uint32_t id, double plain) override;
    void setUnitValue(std::uint32_t id, std::uint16_t value) override;
    void setValueInAllBanks(std::uint32_t id, double value) override;
    void spreadConfigIndependentValues() override;
    void setConstantParameter(std::uint8_t configuration, std::uint32_t id, double plain) override;
    bool differsFromDefaults() const override;

    // Unit records
    std::vector<ParamChangeBean> getParamChangeBeans(const std::vector<std::uint32_t>& ids,
                                                     std::uint32_t channel) const override;
    void getParamChangeBeans(const LinkedChanges& changes, std::uint32_t channel,
                             std::vector<ParamChangeBean>& out) const override;
    std::vector<ParamChangeBean> getChannelParamChangeBeans(std::uint8_t configuration,
                                                            std::uint32_t channel) const override;
    std::vector<ParamChangeBean> getCurrentChannelParamChangeBeans(std::uint32_t channel) const override;
    void getCurrentChannelParamChangeBeans(std::uint32_t channel, std::vector<ParamChangeBean>& out) const override;
    std::shared_ptr<ParametersState> getParametersState(std::uint8_t count, std::int32_t channel) const override;
    std::shared_ptr<UnitModeSetup> getUnitModeSetup(std::uint8_t count) const override;
    /// Change records of the given ids in a configuration (empty for a
    /// configuration of 3 or more); unregistered, local-only and unresolved
    /// ids are skipped.
    std::vector<ParamChangeBean> buildParamChangeBeans(std::uint8_t configuration,
                                                       const std::vector<std::uint32_t>& ids) const;

    // Configurations and banks
    std::vector<std::uint32_t> selectConfiguration(std::uint8_t configuration, bool forced) override;
    std::vector<std::uint32_t> selectConfigBank(std::uint8_t bank) override;
    void switchConfiguration(std::uint8_t configuration, bool forced) override;
    void switchConfigBank(std::uint8_t bank) override;
    void setBankConfig(std::uint8_t bank, std::uint8_t configuration) override;
    std::uint8_t getCurrentBank() const override;
    std::uint8_t getBankConfig(std::uint8_t bank) const override;
    std::uint8_t getCurrentConfig() const override;
    std::uint8_t getConfigCount() const override { return ConfigsPerBank; }
    std::uint32_t getBankCount() const override;
    std::uint32_t getConfigCountSetting() const override;
    void setConfigCountSetting(std::uint32_t count) override;
    std::vector<std::uint32_t> setCurrentConfiguration(const IParamContainer* source) override;
    std::vector<std::uint32_t> copyConfiguration(const IParamContainer* source, std::uint8_t sourceConfiguration,
                                                 std::uint8_t targetConfiguration) override;
    std::vector<std::uint32_t> switchConfig(std::map<int, double> values, std::string presetName,
                                            std::string presetCategory) override;
    /// Moves the current bank and configuration (clamped); see
    /// `selectConfiguration` and `selectConfigBank`.
    std::vector<std::uint32_t> setConfiguration(const ConfigurationSwitch& change);
    /// The same, listing the ids into `changed` (cleared first) when given;
    /// allocates nothing once the container has switched and `changed` (if
    /// any) has the room.
    void setConfiguration(const ConfigurationSwitch& change, std::vector<std::uint32_t>* changed);

    // Channels, copies and comparison
    std::uint32_t channelBaseId(std::uint32_t channel) const override;
    void setChannelCount(std::uint32_t count) override;
    std::uint32_t getChannelCount() const override;
    [[nodiscard]] bool resolveId(std::uint32_t id, std::uint32_t& local, std::int32_t& channel) const override;
    std::uint8_t getChannel(std::uint32_t id) const override;
    bool isKnownChannelParam(std::uint32_t id, std::int32_t& channel) const override;
    bool isChannelParameter(std::uint32_t id) const override;
    std::vector<std::uint32_t> getAllInstances(std::uint32_t id) const override;
    bool isOnChannel(std::uint32_t id, std::uint32_t channel) const override;
    bool isSolitaryParameter(std::uint32_t id, std::uint32_t& local) const override;
    std::vector<std::uint32_t> copyChannels(std::uint8_t configuration, std::uint32_t sourceChannel,
                                            std::uint32_t targetChannel, bool recordUndo) override;
    std::vector<std::uint32_t> resetParameters() override;
    bool compare(const IParamContainer* other) const override;
    std::unique_ptr<IParamContainer> clone() const override;

    // Editor preferences
    bool saveGuiPreferences() override;
    bool clearGuiPreferences() override;

    // Meters, host visibility, mappers
    bool isMeter(std::uint32_t id, bool& inFirstRange, bool& inSecondRange) const override;
    bool isHostParameter(std::uint32_t id) const override;
    void setHostParameterLimit(std::uint32_t limit) override;
    void setMeterRanges(std::uint32_t firstLow, std::uint32_t firstHigh, std::uint32_t secondLow,
                        std::uint32_t secondHigh) override;
    void getMeterRanges(std::uint32_t& firstLow, std::uint32_t& firstHigh, std::uint32_t& secondLow,
                        std::uint32_t& secondHigh) const override;
    void setMapperMode(std::int32_t channel, std::int32_t mapperId, std::uint32_t value) override;
    std::map<std::int32_t, std::uint32_t> getMapperModes() const override;
    [[nodiscard]] bool updateMapperFromParam(std::uint32_t id, double value, bool toPlain) override;

    // Presets, names, bank recall
    void setPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string name,
                       std::string category) override;
    void setCurrentPresetInfo(std::uint8_t configuration, std::string name, std::string category) override;
    void getPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string& name,
                       std::string& category) const override;
    void getCurrentPresetInfo(std::uint8_t configuration, std::string& name, std::string& category) const override;
    std::string getChannelName(std::uint32_t channel) const override;
    void getChannelName(std::uint32_t channel, std::string& name) const override;
    void setChannelName(std::uint32_t channel, std::string name) override;
    std::string getUnitName() const override;
    void setUnitName(std::string name) override;
    void setContainerListener(std::shared_ptr<IContainerListener> listener) override;
    void containerLoaded(std::string text) override;
    void setIncludedInBankRecall(std::uint32_t id, bool included) override;
    bool isIncludedInBankRecall(std::uint32_t id) const override;
    std::vector<std::uint32_t> getExcludedFromBankRecall() const override;

    /// The built-in editor layout values (see `guiParameterIds`).
    std::array<double, GuiDefaultCount> getGuiDefaults() const;

    /// Number of events in the undo history.
    std::size_t eventCount() const;

protected:
    /// Written by the configuration-parameter container before registration.
    void setGuiDefaults(const std::array<double, GuiDefaultCount>& values);

private:
    /// A copy made while `other` is locked by the guard.
    ParamContainer(const ParamContainer& other, const ParamContainerLock& otherLock);

    void unlockState() const noexcept override;
    /// `resolveId` without taking the lock (callers hold it).
    bool resolve(std::uint32_t id, std::uint32_t& local, std::uint32_t& channel) const;
    /// `getBankValue` and `setBankValue` without taking the lock.
    double valueOf(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id) const;
    void storeValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id, double value);
    /// `setBankValues`' way for channel ids in use (no constant parameters):
    /// stores from `from` on, run by run of consecutive ids, until a value
    /// that must take `storeValue`'s way (outside 0..1, not a channel id in
    /// use, or driving a mapper when `drivesMappers`); returns its index.
    std::size_t storeChannelRuns(ValueStore::ChannelPlane<double> plane, std::span<const std::uint32_t> ids,
                                 std::span<const double> values, std::size_t from, bool drivesMappers) const;
    /// The planned step of one id (its range added to the plan).
    void planStep(std::uint32_t id, const BankValuePlan::Rules& rules, BankValuePlan& plan) const;
    /// The plan's columns and runs of four slots, from its steps.
    static void planFours(BankValuePlan& plan);
    const DefaultParameterConfig* find(std::uint32_t id) const { return registry_.find(id); }
    /// `find` for changing the description (takes a new description revision).
    DefaultParameterConfig* edit(std::uint32_t id) { return registry_.edit(id); }
    /// Registers the channel copies of a local parameter.
    void registerChannelCopies(std::uint32_t local, const DefaultParameterConfig& description);
    /// Calls `f` with the ids of `getChannelParameterIds(channel)` in id order:
    /// only the channel's id range is walked. Callers hold the lock.
    template <class F>
    void forEachChannelId(std::uint32_t channel, F&& f) const
    {
        if (channel >= channelCount_)
            return;
        const std::uint32_t first = channelBaseId(channel);
        registry_.forEachInRange(first, first + LocalCount, [&](std::uint32_t id, const DefaultParameterConfig& d) {
            f(d.isSolitary() ? id % ParamIds::ChannelStride : id);
        });
    }
    /// True (logged) when the id's local number is a constant parameter of
    /// `configuration`.
    bool isConstant(std::uint8_t configuration, std::uint32_t id) const;
    /// Index of 132, 131, 121 and 122 in the extended previous values, or -1.
    static int extendedPreviousIndex(std::uint32_t id);
    bool isUndoable(std::uint32_t id) const;
    bool isChangedFromPrevious(std::uint32_t id, double value) const;
    /// The previous value of an id; false when it has none.
    bool previousValueOf(std::uint32_t id, double& value) const;
    /// Whether the event second from the position already holds every value
    /// that `newValues` changes.
    bool isCovered(const std::map<int, double>& oldValues, const std::map<int, double>& newValues) const;
    std::vector<std::uint32_t> applyEvent(bool undoStep);
    void appendChannelBeans(std::uint8_t configuration, std::uint32_t channel,
                            std::vector<ParamChangeBean>& out) const;
    void appendBean(std::uint8_t configuration, std::uint32_t id, std::vector<ParamChangeBean>& out) const;
    /// `appendBean` for an id whose record goes to `channel`: a channel
    /// parameter of that channel, or a solitary one.
    void appendBeanFor(std::uint8_t configuration, std::uint32_t id, std::uint32_t channel,
                       std::vector<ParamChangeBean>& out) const;
    /// The plug-in type whose editor preferences this container saves.
    std::int32_t pluginType() const;

    mutable std::recursive_mutex mutex_;
    ParameterRegistry registry_;
    /// The ids a configuration switch walks (capacity kept; under the lock).
    std::vector<std::uint32_t> switchIds_;
    ValueStore values_;
    ParamConfig history_;
    PresetNames presetNames_;
    EditorPreferences editorPreferences_;
    std::uint32_t channelCount_ = 1;
    std::uint32_t configCountSetting_ = 3;
    std::uint32_t hostParameterLimit_ = 1000;
    std::array<std::uint32_t, 4> meterRanges_{};
    std::map<std::int32_t, std::uint32_t> mapperModes_;
    std::map<std::uint32_t, std::string> channelNames_;
    std::string unitName_ = "UNIT NAME";
    std::shared_ptr<IContainerListener> listener_;
};

} // namespace JOX
