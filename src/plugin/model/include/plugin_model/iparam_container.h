#pragma once

#include <plugin_model/bank_value_plan.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_config.h>
#include <plugin_model/linked_changes.h>
#include <plugin_model/param_change_bean.h>
#include <plugin_model/param_container_lock.h>
#include <plugin_model/parameter_traits.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace JOX {

class IContainerListener;
class ParametersState;
class UnitModeSetup;

/// A registered id and its stored description, lent by
/// `IParamContainer::getParameterConfigRefs`.
struct ParameterConfigRef {
    std::uint32_t id = 0;
    const DefaultParameterConfig* description = nullptr;
};

/// The parameter store of one plug-in instance: the description of every
/// parameter and its normalized value per channel, config bank and
/// configuration, the last unit values, preset and channel names.
///
/// Identifiers: channel c (0..15) owns c * 2000 + local (local 0..98);
/// 99..1999 are plug-in-wide ("extended") parameters, 1000..1999 of them
/// commands; 255 is reserved. Values are normalized (0..1); plain values come
/// from the descriptions (see param_conversions.h), unit values are u16.
///
/// Operations that change values (configuration switches, copies, resets,
/// undo and redo) return the ids whose values changed in the current
/// configuration; the container sends nothing itself.
///
/// Threading: every operation may be called from any thread except the audio
/// thread. Each operation runs under the container's own (recursive) lock and
/// is atomic by itself; the lock is held only for memory work, never across
/// file I/O or a listener call. A sequence of calls that must not interleave
/// with other writers (previous value, write, record undo) holds `lockState`
/// around the sequence. Descriptions are handed out as copies (or lent, to a
/// caller holding `lockState`, by `getParameterConfigRefs`); their mappers
/// are shared, so mapper conversions must be free of state.
class IParamContainer : public IParamConfig {
public:
    ~IParamContainer() override = default;

    /// Locks the container for a sequence of calls on this thread until the
    /// returned guard ends; every operation also takes this lock on its own
    /// (the lock is recursive). Blocks while another thread holds it.
    [[nodiscard]] virtual ParamContainerLock lockState() const = 0;

    // Descriptions and registration -----------------------------------------

    /// Copy of the stored description of exactly this id; false (output
    /// untouched) when not registered.
    [[nodiscard]] virtual bool getParameterConfig(std::uint32_t id, DefaultParameterConfig& description) const = 0;
    /// The ranges and link flags of exactly this id without copying its
    /// description; false when not registered. Allocation-free.
    [[nodiscard]] virtual bool getParameterTraits(std::uint32_t id, ParameterTraits& traits) const = 0;
    /// The channel-0 description of a channel id's local number, and its
    /// channel; false when the id does not resolve or is not registered.
    [[nodiscard]] virtual bool getChannelParameterConfig(std::uint32_t id, DefaultParameterConfig& description,
                                                         std::int32_t& channel) const = 0;
    /// Registers a local parameter (0..98; with a copy per parameter channel)
    /// or an extended one. False for 255, for ids of 2000 or more and once
    /// registration is closed; true otherwise, also when already registered.
    [[nodiscard]] virtual bool setParameterConfig(std::uint32_t id, DefaultParameterConfig description) = 0;
    /// Descriptions of `getParameterIds`, extended ones last.
    virtual std::vector<DefaultParameterConfig> getParameterConfigs() const = 0;
    /// Registered ids in registration order (grouped by sort order), without
    /// the channel ids of channels at or above the channel count.
    virtual std::vector<std::uint32_t> getParameterIds() const = 0;
    /// As above into `ids` (cleared first, capacity kept).
    virtual void getParameterIds(std::vector<std::uint32_t>& ids) const = 0;
    /// Every registered id with its stored description, in id order, into
    /// `refs` (cleared first, capacity kept): for readers of many
    /// descriptions at once, without copying them. The descriptions may be
    /// read while the caller holds `lockState`; registration adds
    /// descriptions but never moves or removes one.
    virtual void getParameterConfigRefs(std::vector<ParameterConfigRef>& refs) const = 0;
    /// A number that changes whenever a description may have changed
    /// (registration, sorting, any setter of a stored description); never
    /// the same for two containers. A caller holding `lockState` may keep
    /// what it derived from the descriptions while the number stays the same.
    virtual std::uint64_t getDescriptionRevision() const = 0;
    /// Registered channel ids on `channel` in id order; a solitary parameter
    /// is listed by its local number.
    virtual std::vector<std::uint32_t> getChannelParameterIds(std::uint32_t channel) const = 0;
    /// `getChannelParameterIds` of every channel in use, concatenated.
    virtual std::vector<std::uint32_t> getAllChannelParameterIds() const = 0;
    /// The ids a preset carries (persistent, not ignored or reset on preset
    /// change, not config-independent, not commands).
    virtual std::vector<std::uint32_t> getPresetParameterIds() const = 0;
    /// Sets the stored description's default plain value; false when not
    /// registered.
    [[nodiscard]] virtual bool setDefaultValue(std::uint32_t id, double plain) = 0;
    /// Regroups the registration order by sort order and opens (true) or
    /// closes (false) registration.
    virtual void sortParameters(bool open) = 0;
    /// The number of channels registration makes copies for (1..16); set
    /// before the channel parameters are registered.
    virtual void setParameterChannels(std::uint32_t count) = 0;
    /// Ids of `getParameterConfigs` that are not ignored on preset change.
    virtual std::vector<std::uint32_t> getNonIgnoredIds() const = 0;
    /// Ids and descriptions of the parameters that are not config-independent.
    virtual std::vector<std::uint32_t> getBankParameterIds() const = 0;
    virtual std::vector<DefaultParameterConfig> getBankParameterConfigs() const = 0;
    /// 0 unregistered; 2 category two; 3 category three; 4 local; else 0.
    virtual std::int32_t getParamKind(std::uint32_t id) const = 0;

    // Values ----------------------------------------------------------------

    /// Stored value of a bank and configuration; 0 when out of range or not
    /// registered. A config-independent extended parameter has one value.
    virtual double getBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id) const = 0;
    /// `getBankValue` of each id into `values` (sized as `ids`), under one lock.
    virtual void getBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                               std::span<double> values) const = 0;
    /// For each of `runs`, where the stored values of its ids in `bank` and
    /// `configuration` lie side by side (the first one's, as
    /// `getBankValues` would give them), or null when they do not (ids
    /// outside the channels in use, a bank or configuration out of range):
    /// whole tables read in place, without a copy. One entry of `at` per
    /// run. The addresses hold while the caller holds `lockState` and
    /// changes neither descriptions nor channels.
    virtual void locateBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const BankValueRun> runs,
                                  std::span<const double*> at) const = 0;
    /// `getBankValue` of the current bank.
    virtual double getConfigValue(std::uint8_t configuration, std::uint32_t id) const = 0;
    /// The value in use: current bank, its current configuration.
    virtual double getParameterValue(std::uint32_t id) const = 0;
    /// Plain form of `getParameterValue` (through the mapper); 0 when not
    /// registered.
    virtual double getPlainValue(std::uint32_t id) const = 0;
    virtual std::uint16_t getUnitValue(std::uint32_t id) const = 0;
    virtual void setConfigValue(std::uint8_t configuration, std::uint32_t id, double value) = 0;
    /// Stores a value. Ignored for banks or configurations out of range,
    /// unregistered ids and constant parameters; a value outside 0..1 is
    /// logged and stored. The connection ids (101, 108) and the virtual
    /// channel id (119) are never reset to their "none" value while a real
    /// one is set.
    virtual void setBankValue(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id,
                              double value) = 0;
    /// `setBankValue` of each id with its value (sized as `ids`), in order,
    /// under one lock.
    virtual void setBankValues(std::uint8_t bank, std::uint8_t configuration, std::span<const std::uint32_t> ids,
                               std::span<const double> values) = 0;
    /// Makes `plan` the plan of storing plain values of `ids` under `rules`
    /// into this container (left as it is when it already is that). Plan
    /// and store under one `lockState`, with no description or channel
    /// change between.
    virtual void planBankValues(std::span<const std::uint32_t> ids, const BankValuePlan::Rules& rules,
                                BankValuePlan& plan) const = 0;
    /// Converts the plain values of the planned ids (`values`, one per
    /// position) by their descriptions as `plainToNormalized` does (the raw
    /// and mapper rules of the plan aside) and stores them as `setBankValue`
    /// does, from position `from` on; ids without a description are passed
    /// over. Stops at the first value that must take the caller's one-by-one
    /// way (not finite, converted through a mapper, not a channel id in use,
    /// driving a mapper in the configuration in use, or any value when the
    /// container has constant parameters or the bank or configuration is out
    /// of range) and returns its position; `plan.size()` when all are done.
    /// With `values.ids` set it also stops at the first id that is not the
    /// plan's at its position.
    virtual std::size_t storePlainBankValues(std::uint8_t bank, std::uint8_t configuration, const BankValuePlan& plan,
                                             PlainValueTable values, std::size_t from) = 0;
    /// Undoes a `storePlainBankValues` from position 0 that kept what it
    /// replaced (`values.replaced`) and stopped at `count`: the values
    /// before it, bit for bit. Nothing may have changed the container since.
    virtual void restorePlainBankValues(std::uint8_t bank, std::uint8_t configuration, const BankValuePlan& plan,
                                        const double* replaced, std::size_t count) = 0;
    virtual void setParameterValue(std::uint32_t id, double value) = 0;
    /// Stores the normalized form of a plain value (linear, no mapper); true
    /// when the id is registered.
    [[nodiscard]] virtual bool setPlainValue(std::uint32_t id, double plain) = 0;
    /// Records the last value sent to the unit; ignored for extended ids.
    virtual void setUnitValue(std::uint32_t id, std::uint16_t value) = 0;
    /// Writes a value into every bank and configuration (a no-op for
    /// config-independent extended parameters, which have one value).
    virtual void setValueInAllBanks(std::uint32_t id, double value) = 0;
    /// Spreads the current value of every config-independent parameter.
    virtual void spreadConfigIndependentValues() = 0;
    /// Fixes a parameter (channel-0 id) to a plain value in one configuration:
    /// later writes of that configuration are dropped on every channel.
    virtual void setConstantParameter(std::uint8_t configuration, std::uint32_t id, double plain) = 0;
    /// True when a preset parameter differs from its default.
    virtual bool differsFromDefaults() const = 0;

    // Unit records ----------------------------------------------------------

    /// Change records of the given ids that lie on `channel` (or are
    /// solitary), in the current configuration.
    virtual std::vector<ParamChangeBean> getParamChangeBeans(const std::vector<std::uint32_t>& ids,
                                                             std::uint32_t channel) const = 0;
    /// The same for the ids a linker listed, into `out` (cleared first,
    /// capacity kept): the form for a host's parameter change, which
    /// allocates nothing once `out` has held as many records.
    virtual void getParamChangeBeans(const LinkedChanges& changes, std::uint32_t channel,
                                     std::vector<ParamChangeBean>& out) const = 0;
    /// Change records of every parameter of a channel in a configuration
    /// (empty for a configuration of 3 or more).
    virtual std::vector<ParamChangeBean> getChannelParamChangeBeans(std::uint8_t configuration,
                                                                    std::uint32_t channel) const = 0;
    virtual std::vector<ParamChangeBean> getCurrentChannelParamChangeBeans(std::uint32_t channel) const = 0;
    /// As above into `out` (cleared first, capacity kept): no allocation once
    /// `out` is large enough.
    virtual void getCurrentChannelParamChangeBeans(std::uint32_t channel,
                                                   std::vector<ParamChangeBean>& out) const = 0;
    /// The channel's values of the first min(count, 3) configurations, with
    /// the current configuration as the active setup.
    virtual std::shared_ptr<ParametersState> getParametersState(std::uint8_t count,
                                                                std::int32_t channel) const = 0;
    /// Modes (from 122) and submodes (from 121) of the first min(count, 3)
    /// configurations; empty unless both parameters are registered.
    virtual std::shared_ptr<UnitModeSetup> getUnitModeSetup(std::uint8_t count) const = 0;

    // Configurations and banks ----------------------------------------------

    /// Makes a configuration (above 2: 2) of the current bank current. Lists
    /// the ids whose value differs (all accepted ids when forced); empty and
    /// unchanged when it already is current and not forced.
    virtual std::vector<std::uint32_t> selectConfiguration(std::uint8_t configuration, bool forced) = 0;
    /// Makes a bank current with its own configuration; the list starts with
    /// 132. Empty and unchanged for the current bank or one out of range.
    virtual std::vector<std::uint32_t> selectConfigBank(std::uint8_t bank) = 0;
    /// `selectConfiguration` without the list, for callers that do not need
    /// it (a state load): allocation-free in the model's container once it
    /// has switched.
    virtual void switchConfiguration(std::uint8_t configuration, bool forced)
    {
        (void)selectConfiguration(configuration, forced);
    }
    /// `selectConfigBank` without the list, likewise.
    virtual void switchConfigBank(std::uint8_t bank) { (void)selectConfigBank(bank); }
    /// Stores a bank's configuration (ignored for a bank out of range).
    virtual void setBankConfig(std::uint8_t bank, std::uint8_t configuration) = 0;
    virtual std::uint8_t getCurrentBank() const = 0;
    /// A bank's configuration; 0 for a bank out of range.
    virtual std::uint8_t getBankConfig(std::uint8_t bank) const = 0;
    /// The current bank's configuration.
    virtual std::uint8_t getCurrentConfig() const = 0;
    /// Always 3.
    virtual std::uint8_t getConfigCount() const = 0;
    virtual std::uint32_t getBankCount() const = 0;
    virtual std::uint32_t getConfigCountSetting() const = 0;
    virtual void setConfigCountSetting(std::uint32_t count) = 0;
    /// Copies the source's current configuration into this one's current
    /// configuration (with undo); the ids changed.
    virtual std::vector<std::uint32_t> setCurrentConfiguration(const IParamContainer* source) = 0;
    /// Copies a configuration of `source` into a configuration of this
    /// container with undo; lists ids only when the target is current.
    virtual std::vector<std::uint32_t> copyConfiguration(const IParamContainer* source,
                                                         std::uint8_t sourceConfiguration,
                                                         std::uint8_t targetConfiguration) = 0;
    /// Applies preset values to the current configuration as one undo step
    /// with the preset name; the config-dependent ids set.
    virtual std::vector<std::uint32_t> switchConfig(std::map<int, double> values, std::string presetName,
                                                    std::string presetCategory) = 0;

    // Channels, copies and comparison ----------------------------------------

    /// channel * 2000.
    virtual std::uint32_t channelBaseId(std::uint32_t channel) const = 0;
    /// Channels in use (1..16); with more than one, descriptions are renamed
    /// " CH1" / " MASTER".
    virtual void setChannelCount(std::uint32_t count) = 0;
    virtual std::uint32_t getChannelCount() const = 0;
    /// Splits a channel id; false for extended ids, ids beyond the channels in
    /// use and local numbers of 99 or more.
    [[nodiscard]] virtual bool resolveId(std::uint32_t id, std::uint32_t& local, std::int32_t& channel) const = 0;
    /// The channel of an id; 255 when it does not resolve.
    virtual std::uint8_t getChannel(std::uint32_t id) const = 0;
    /// Resolves and is registered.
    virtual bool isKnownChannelParam(std::uint32_t id, std::int32_t& channel) const = 0;
    /// Not extended and below channelBaseId(channel count).
    virtual bool isChannelParameter(std::uint32_t id) const = 0;
    /// [id] for an extended id, the id on every channel in use for a channel
    /// id, empty otherwise.
    virtual std::vector<std::uint32_t> getAllInstances(std::uint32_t id) const = 0;
    virtual bool isOnChannel(std::uint32_t id, std::uint32_t channel) const = 0;
    virtual bool isSolitaryParameter(std::uint32_t id, std::uint32_t& local) const = 0;
    /// Copies a channel's values to another channel in one configuration
    /// (one undo step when asked and the configuration is current).
    virtual std::vector<std::uint32_t> copyChannels(std::uint8_t configuration, std::uint32_t sourceChannel,
                                                    std::uint32_t targetChannel, bool recordUndo) = 0;
    /// Sets every config-dependent parameter of the current configuration to
    /// its default, as one undo step.
    virtual std::vector<std::uint32_t> resetParameters() = 0;
    /// Same current configuration and the same preset-relevant values.
    virtual bool compare(const IParamContainer* other) const = 0;
    /// A new container with this one's descriptions, values and settings but
    /// no undo history, unit values, preset names or mapper modes.
    virtual std::unique_ptr<IParamContainer> clone() const = 0;

    // Editor preferences ------------------------------------------------------

    /// Writes the editor layout parameters (133..146) as this plug-in type's
    /// saved preferences and makes them the prototype's values and defaults.
    /// False when a file write failed. Does file I/O: UI thread.
    [[nodiscard]] virtual bool saveGuiPreferences() = 0;
    /// Removes this plug-in type's saved preferences and gives the prototype
    /// its built-in layout again. False when the file could not be changed.
    [[nodiscard]] virtual bool clearGuiPreferences() = 0;

    // Meters, host visibility, mappers -----------------------------------------

    /// The description's local flag (false when not registered); the two
    /// outputs tell which meter range the local number lies in.
    virtual bool isMeter(std::uint32_t id, bool& inFirstRange, bool& inSecondRange) const = 0;
    virtual bool isHostParameter(std::uint32_t id) const = 0;
    virtual void setHostParameterLimit(std::uint32_t limit) = 0;
    virtual void setMeterRanges(std::uint32_t firstLow, std::uint32_t firstHigh, std::uint32_t secondLow,
                                std::uint32_t secondHigh) = 0;
    virtual void getMeterRanges(std::uint32_t& firstLow, std::uint32_t& firstHigh, std::uint32_t& secondLow,
                                std::uint32_t& secondHigh) const = 0;
    /// Stores a mapper mode and hands it to the mappers of that channel.
    virtual void setMapperMode(std::int32_t channel, std::int32_t mapperId, std::uint32_t value) = 0;
    virtual std::map<std::int32_t, std::uint32_t> getMapperModes() const = 0;
    /// Sets the mode of the mapper a parameter drives; false when it drives
    /// none or does not resolve.
    [[nodiscard]] virtual bool updateMapperFromParam(std::uint32_t id, double value, bool toPlain) = 0;

    // Presets, names, bank recall ----------------------------------------------

    virtual void setPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string name,
                               std::string category) = 0;
    virtual void setCurrentPresetInfo(std::uint8_t configuration, std::string name, std::string category) = 0;
    /// Outputs untouched for a configuration above 2 or a bank out of range.
    virtual void getPresetInfo(std::uint8_t bank, std::uint8_t configuration, std::string& name,
                               std::string& category) const = 0;
    virtual void getCurrentPresetInfo(std::uint8_t configuration, std::string& name,
                                      std::string& category) const = 0;
    virtual std::string getChannelName(std::uint32_t channel) const = 0;
    /// As above into `name` (capacity kept).
    virtual void getChannelName(std::uint32_t channel, std::string& name) const = 0;
    virtual void setChannelName(std::uint32_t channel, std::string name) = 0;
    virtual std::string getUnitName() const = 0;
    virtual void setUnitName(std::string name) = 0;
    /// Shares ownership of the listener told by `containerLoaded`.
    virtual void setContainerListener(std::shared_ptr<IContainerListener> listener) = 0;
    /// Tells the listener (if any) that a preset or state was loaded.
    virtual void containerLoaded(std::string text) = 0;
    virtual void setIncludedInBankRecall(std::uint32_t id, bool included) = 0;
    virtual bool isIncludedInBankRecall(std::uint32_t id) const = 0;
    virtual std::vector<std::uint32_t> getExcludedFromBankRecall() const = 0;

protected:
    /// For implementations of `lockState`: the guard of a lock that
    /// `container` has just taken; the guard calls `unlockState` once.
    static ParamContainerLock adoptStateLock(const IParamContainer& container) noexcept
    {
        return ParamContainerLock(container);
    }

private:
    friend class ParamContainerLock;
    /// Releases the lock that `lockState` took; called by the guard only.
    virtual void unlockState() const noexcept = 0;
};

} // namespace JOX
