// One plug-in state chunk of arbitrary content loaded into a two-channel
// container with three config banks; whatever was loaded must then save and
// load again.
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>
#include <plugin_model/simple_log_param_mapper.h>
#include <plugin_presets/memory_preset_manager.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Builds the container that is cloned for each input. Its six parameters differ in the traits that
// may affect saving and loading: plain, mapped, not persistent, solitary, kept out of bank recall,
// and global with an id far from the others.
std::unique_ptr<JOX::ParamContainer> makePrototype()
{
    auto container = std::make_unique<JOX::ParamContainer>(3);
    container->setParameterChannels(2);
    auto param = [](std::uint32_t id, double min, double max, double defaultValue, int precision, bool persistent) {
        return JOX::DefaultParameterConfig(0, "P" + std::to_string(id), "", true, static_cast<std::int32_t>(id), min,
                                           max, defaultValue, 1, precision, 0, 100, 0, 1, persistent);
    };
    (void)container->setParameterConfig(0, param(0, 0, 100, 0, 0, true));
    // The mapper is constructed from the finished description and attached before registration, so
    // the registered description already carries it.
    auto freq = param(1, 20, 20000, 1000, 0, true);
    freq.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(freq));
    (void)container->setParameterConfig(1, freq);
    auto reset = param(2, 0, 100, 30, 0, false);
    reset.setDefaultOnPresetChange(true);
    (void)container->setParameterConfig(2, reset);
    auto link = param(3, 0, 10, 0, 2, true);
    link.setSolitary();
    (void)container->setParameterConfig(3, link);
    auto trim = param(4, 0, 100, 0, 0, true);
    trim.setExcludedFromBankRecall(true);
    (void)container->setParameterConfig(4, trim);
    auto virtualId = param(119, 0, 250, 250, 0, true);
    virtualId.setGlobal(true);
    (void)container->setParameterConfig(119, virtualId);
    container->sortParameters(false);
    container->setChannelCount(2);
    return container;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<JOX::ParamContainer> prototype = makePrototype();
    // A fresh clone per input keeps one input's values from reaching the next, so a failure can be
    // reproduced from its input alone.
    auto container = prototype->clone();
    JOX::MemoryPresetManager manager;
    (void)manager.loadFrom(container.get(), {data, size});

    // The load's result is ignored on purpose: a refused chunk must leave normalized values behind
    // just as an accepted one must.
    for (const std::uint32_t id : container->getParameterIds()) {
        const double value = container->getParameterValue(id);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            __builtin_trap();
    }
    std::vector<std::uint8_t> chunk;
    // chunkSize may be larger than what saveTo writes but never smaller, since a buffer of that
    // size has to hold the chunk.
    if (!manager.saveTo(container.get(), chunk) || manager.chunkSize(container.get()) < chunk.size())
        __builtin_trap();
    auto again = prototype->clone();
    if (!manager.loadFrom(again.get(), chunk))
        __builtin_trap();
    return 0;
}
