#pragma once
// Builders shared by the preset tests: parameter containers shaped like a
// product's, chunk bytes from hex text, and transports that observe reads.

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/icontainer_listener.h>
#include <plugin_model/param_container.h>
#include <plugin_model/simple_log_param_mapper.h>
#include <plugin_presets/default_preset_manager.h>

#include <test_support/file_size_limit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::test {

/// Bytes from hex text; blanks and line breaks are ignored.
inline std::vector<std::uint8_t> hexBytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (digit < 0 || digit > 15)
            ADD_FAILURE() << "not a hex digit: " << c;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    EXPECT_LT(high, 0) << "odd number of hex digits";
    return bytes;
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// Overwrites the big-endian u32 at `offset`.
inline void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

/// A range parameter as the product tables build it (unit range 0..100).
inline JOX::DefaultParameterConfig rangeParam(std::uint32_t id, const std::string& name, double min, double max,
                                              double defaultValue, int precision = 0, bool persistent = true)
{
    return JOX::DefaultParameterConfig(0, name, "", true, static_cast<std::int32_t>(id), min, max, defaultValue, 1,
                                       precision, 0, 100, 0, 1, persistent);
}

inline JOX::DefaultParameterConfig percentParam(std::uint32_t id, const std::string& name, double defaultValue = 0)
{
    return rangeParam(id, name, 0, 100, defaultValue);
}

/// Local ids of `productContainer`.
enum ProductParam : std::uint32_t {
    Gain = 0,       ///< persistent, 0..100
    Freq = 1,       ///< persistent, 20..20000 on a log mapper
    ResetLevel = 2, ///< not persistent, set to its default (30) by a load
    Meter = 3,      ///< not persistent: a load leaves it alone
    Locked = 4,     ///< persistent but ignored on preset change
    Link = 5,       ///< solitary: one value for all channels
    Trim = 6,       ///< excluded from bank recall
    Fine = 7,       ///< persistent, 0..10 with two decimals
};
inline constexpr std::uint32_t PluginIdParam = 100;
inline constexpr std::uint32_t VirtualIdParam = 119;

/// A container with the parameters above on every channel, the plug-in id
/// (100, persistent) and the virtual channel id (119, 0..250, one value for
/// the whole plug-in), registration closed.
inline std::unique_ptr<JOX::ParamContainer> productContainer(std::uint32_t channels, std::uint32_t banks = 1)
{
    auto container = std::make_unique<JOX::ParamContainer>(banks);
    container->setParameterChannels(channels);
    auto add = [&](JOX::DefaultParameterConfig d) {
        const auto id = static_cast<std::uint32_t>(d.getId());
        EXPECT_TRUE(container->setParameterConfig(id, std::move(d))) << id;
    };
    add(percentParam(Gain, "Gain"));
    auto freq = rangeParam(Freq, "Freq", 20, 20000, 1000);
    freq.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(freq));
    freq.setParamMapperEnabled(true);
    add(freq);
    auto reset = rangeParam(ResetLevel, "Reset", 0, 100, 30, 0, false);
    reset.setDefaultOnPresetChange(true);
    add(reset);
    auto meter = rangeParam(Meter, "Meter", 0, 100, 0, 0, false);
    add(meter);
    auto locked = percentParam(Locked, "Locked");
    locked.setIgnoreOnPresetChange(true);
    add(locked);
    auto link = percentParam(Link, "Link");
    link.setSolitary();
    add(link);
    auto trim = percentParam(Trim, "Trim");
    trim.setExcludedFromBankRecall(true);
    add(trim);
    add(rangeParam(Fine, "Fine", 0, 10, 0, 2));
    add(JOX::DefaultParameterConfig(0, "PluginId", "ID", false, PluginIdParam, 0, 1000, 0, 1, 0, 0, 1000, 0, 1, true));
    auto virtualId =
        JOX::DefaultParameterConfig(0, "VirtualId", "ID", false, VirtualIdParam, 0, 250, 250, 1, 0, 0, 250, 250, 1, true);
    virtualId.setGlobal(true);
    add(virtualId);
    container->sortParameters(false);
    container->setChannelCount(channels);
    container->setUnitName("UNIT");
    return container;
}

/// Records what the container tells its load listener.
class RecordingListener : public JOX::IContainerListener {
public:
    void containerLoaded(JOX::IParamContainer&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

/// A chunk transport like a host's stream: it hands out bytes only through
/// `readBytes`, does not know how many are left (unless told to) and records
/// what was asked of it.
class StreamPresetManager : public JOX::DefaultPresetManager {
public:
    explicit StreamPresetManager(std::span<const std::uint8_t> data, bool knowsLength = false)
        : data_(data), knowsLength_(knowsLength)
    {
    }
    bool load(JOX::IParamContainer* container) { return loadPreset(container); }
    /// Bytes taken so far.
    std::size_t position() const { return position_; }
    /// Hands the bytes out again from the start.
    void rewind() { position_ = 0; }

    std::size_t largestRequest = 0;
    std::size_t failedReads = 0;

protected:
    bool readBytes(std::uint8_t* buffer, std::size_t count) override
    {
        largestRequest = std::max(largestRequest, count);
        if (count > data_.size() - position_) {
            ++failedReads;
            return false;
        }
        std::memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool writeBytes(const std::uint8_t*, std::size_t) override { return false; }
    std::optional<std::uint64_t> bytesLeft() const override
    {
        if (!knowsLength_)
            return std::nullopt;
        return data_.size() - position_;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    bool knowsLength_ = false;
};

} // namespace vexo::test
