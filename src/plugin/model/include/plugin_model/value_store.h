#pragma once

#include <plugin_model/param_ids.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace JOX {

/// The values of a parameter container: the normalized value of every
/// channel parameter per channel, config bank and configuration (one flat
/// array: reading or writing is index arithmetic), the extended parameters'
/// values (one value for a config-independent one), the current bank and
/// each bank's configuration, the last unit values, the previous values that
/// undo restores and the constant parameters.
///
/// It knows no descriptions and no ids beyond channel and local number: the
/// container resolves ids and applies the rules of its descriptions. Channel
/// and local numbers are the caller's to keep in range (below 16 and 99);
/// banks and configurations are checked where a function says so.
///
/// Threading: not locked; the owning container's lock guards it.
class ValueStore {
public:
    static constexpr std::uint32_t LocalCount = ParamIds::LocalCount;
    static constexpr std::uint32_t MaxChannels = ParamIds::MaxChannels;
    static constexpr std::uint32_t MaxBanks = ParamIds::MaxBanks;
    static constexpr std::uint32_t ConfigsPerBank = ParamIds::ConfigsPerBank;
    /// Slots of the extended parameters whose previous value is kept.
    static constexpr std::size_t ExtendedPreviousSlots = 4;

    /// All values 0, bank 0 current, every bank at configuration 0.
    /// `bankCount` is 1..40.
    explicit ValueStore(std::uint32_t bankCount);
    /// A copy for a new instance: values, banks and previous values, but
    /// neither unit values nor constant parameters.
    ValueStore(const ValueStore& other);
    ValueStore& operator=(const ValueStore&) = delete;

    std::uint32_t bankCount() const { return bankCount_; }
    /// Whether a bank and a configuration address stored values.
    bool holds(std::uint32_t bank, std::uint32_t configuration) const
    {
        return bank < bankCount_ && configuration < ConfigsPerBank;
    }

    // Channel parameters ------------------------------------------------------

    /// Bank and configuration must satisfy `holds`.
    double channelValue(std::uint32_t channel, std::uint32_t bank, std::uint32_t configuration,
                        std::uint32_t local) const
    {
        return values_[index(channel, bank, configuration, local)];
    }
    void setChannelValue(std::uint32_t channel, std::uint32_t bank, std::uint32_t configuration, std::uint32_t local,
                         double value)
    {
        values_[index(channel, bank, configuration, local)] = value;
    }
    /// Writes the value into every bank and configuration.
    void fillChannelValue(std::uint32_t channel, std::uint32_t local, double value);

    /// The channel values of one bank and configuration, for reading or
    /// writing many at once: the value of a channel and local number is at
    /// `first[channel * channelStep + local]`. Valid until the store ends
    /// (the array never grows).
    template <class Value>
    struct ChannelPlane {
        Value* first = nullptr;
        std::size_t channelStep = 0;

        Value& at(std::uint32_t channel, std::uint32_t local) const { return first[channel * channelStep + local]; }
    };
    /// Bank and configuration must satisfy `holds`.
    ChannelPlane<const double> channelPlane(std::uint32_t bank, std::uint32_t configuration) const
    {
        return {values_.data() + index(0, bank, configuration, 0), channelStep()};
    }
    ChannelPlane<double> channelPlane(std::uint32_t bank, std::uint32_t configuration)
    {
        return {values_.data() + index(0, bank, configuration, 0), channelStep()};
    }

    // Extended parameters -----------------------------------------------------

    /// Adds an extended parameter with its value in every bank and
    /// configuration, or once (bank 0, configuration 0) when `single`; an
    /// existing value is kept.
    void addExtended(std::uint32_t id, double value, bool single);
    /// 0 when the id has no value there.
    double extendedValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id) const;
    /// Ignored when the id has no value there.
    void setExtendedValue(std::uint32_t bank, std::uint32_t configuration, std::uint32_t id, double value);

    // Banks -------------------------------------------------------------------

    std::uint32_t currentBank() const { return currentBank_; }
    /// `bank` below the bank count.
    void setCurrentBank(std::uint32_t bank) { currentBank_ = bank; }
    /// A bank's configuration; `bank` below 40.
    std::uint8_t bankConfig(std::uint32_t bank) const { return bankConfig_[bank]; }
    void setBankConfig(std::uint32_t bank, std::uint8_t configuration) { bankConfig_[bank] = configuration; }
    std::uint8_t currentConfig() const { return bankConfig_[currentBank_]; }

    // Unit values, previous values, constants ------------------------------------

    std::uint16_t unitValue(std::uint32_t channel, std::uint32_t local) const
    {
        return unitValues_[channel * LocalCount + local];
    }
    void setUnitValue(std::uint32_t channel, std::uint32_t local, std::uint16_t value)
    {
        unitValues_[channel * LocalCount + local] = value;
    }
    double previousValue(std::uint32_t channel, std::uint32_t local) const
    {
        return previousValues_[channel * LocalCount + local];
    }
    void setPreviousValue(std::uint32_t channel, std::uint32_t local, double value)
    {
        previousValues_[channel * LocalCount + local] = value;
    }
    /// `slot` below `ExtendedPreviousSlots`.
    double extendedPreviousValue(std::size_t slot) const { return extendedPrevious_[slot]; }
    void setExtendedPreviousValue(std::size_t slot, double value) { extendedPrevious_[slot] = value; }

    /// Fixes `key` (a local number or an extended id) in a configuration.
    void addConstant(std::uint8_t configuration, std::uint32_t key, double plain);
    /// Whether any constant parameter was fixed (checked first on every
    /// write, which almost never finds one).
    bool hasConstants() const { return !constants_.empty(); }
    bool isConstant(std::uint8_t configuration, std::uint32_t key) const;

private:
    std::size_t channelStep() const { return static_cast<std::size_t>(bankCount_) * ConfigsPerBank * LocalCount; }
    std::size_t index(std::uint32_t channel, std::uint32_t bank, std::uint32_t configuration,
                      std::uint32_t local) const
    {
        return ((static_cast<std::size_t>(channel) * bankCount_ + bank) * ConfigsPerBank + configuration) *
                   LocalCount +
               local;
    }

    std::uint32_t bankCount_;
    std::vector<double> values_;
    std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, double>>> extendedValues_;
    std::uint32_t currentBank_ = 0;
    std::array<std::uint8_t, MaxBanks> bankConfig_{};
    std::array<std::uint16_t, MaxChannels * LocalCount> unitValues_{};
    std::array<double, MaxChannels * LocalCount> previousValues_{};
    std::array<double, ExtendedPreviousSlots> extendedPrevious_{};
    std::map<std::uint8_t, std::map<std::uint32_t, double>> constants_;
};

} // namespace JOX
