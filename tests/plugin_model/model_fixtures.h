#pragma once
// Small builders shared by the parameter model tests.

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_container.h>
#include <test_support/temp_data_folder.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexo::test {

/// A range parameter as the product tables build it: plain min..max, unit
/// range remoteMin..remoteMax.
inline JOX::DefaultParameterConfig rangeParam(std::uint32_t id, const std::string& name, double min, double max,
                                              double defaultValue, double step = 1, int precision = 0,
                                              double remoteMin = 0, double remoteMax = 100, bool persistent = true)
{
    return JOX::DefaultParameterConfig(0, name, "", true, static_cast<std::int32_t>(id), min, max, defaultValue,
                                       step, precision, remoteMin, remoteMax, 0, 1, persistent);
}

/// A parameter whose plain and unit ranges are 0..100 (step 1).
inline JOX::DefaultParameterConfig percentParam(std::uint32_t id, const std::string& name, double defaultValue = 0)
{
    return rangeParam(id, name, 0, 100, defaultValue);
}

/// Records the mode changes the container hands to a mapper; plain values
/// are normalized x 100.
class ModeRecorder : public JOX::IParamMapper {
public:
    explicit ModeRecorder(std::shared_ptr<std::vector<std::pair<int, int>>> modes) : modes_(std::move(modes)) {}
    double toPlain(double normalized, bool) const override { return normalized * 100; }
    double toNormalized(double plain, bool) const override { return plain / 100; }
    bool hasText() const override { return false; }
    void setMode(int mapperId, int value) override { modes_->emplace_back(mapperId, value); }
    std::unique_ptr<JOX::IParamMapper> clone() const override { return std::make_unique<ModeRecorder>(modes_); }

private:
    std::shared_ptr<std::vector<std::pair<int, int>>> modes_;
};

/// Makes the config folder exist so that the configuration reader creates
/// its files; call before the reader is first used in the process.
inline void prepareConfigFolder()
{
    std::filesystem::create_directories(dataFolder() + "config");
}

/// A container with `channels` parameter channels in use and the given local
/// parameters registered (each 0..100, default 0), registration closed.
inline std::unique_ptr<JOX::ParamContainer> channelContainer(std::uint32_t channels,
                                                             std::initializer_list<std::uint32_t> locals,
                                                             std::uint32_t banks = 1)
{
    auto container = std::make_unique<JOX::ParamContainer>(banks);
    container->setParameterChannels(channels);
    for (const std::uint32_t local : locals)
        (void)container->setParameterConfig(local, percentParam(local, "P" + std::to_string(local)));
    container->sortParameters(false);
    container->setChannelCount(channels);
    return container;
}

} // namespace vexo::test
