/*
 * Answers questions about the running plug-in from beans registered in `AppContext`. Whether it is
 * multichannel is found by asking the parameter container for one particular parameter. The other
 * answers go through `readSetting`, which turns a missing bean or a standard exception into a
 * failure, so that each caller's preset default stands.
 */
#include <plugin_link/plugin_helper.h>

#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>

#include <core/logger/log.h>

namespace JOX::PluginHelper {
namespace {

constexpr const char* genericKey = "JOX_GLOBAL_GENERIC_PARAMS_ID";
constexpr std::uint32_t virtualChannelParam = 119;

/// One generic setting, or empty after the WARNING line.
template <class Read>
bool readSetting(Read read, std::uint8_t& out)
{
    // `out` is assigned only after `read` has returned, so a failure leaves the caller's value
    // untouched. A null bean fails without a log line.
    try {
        auto* settings = AppContext::get().getBean<IPluginGenericParamConfig>(genericKey);
        if (settings == nullptr)
            return false;
        out = read(*settings);
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "OPTIONAL PARAM NOT DEFINED...Exception: " << e.what());
        return false;
    }
}

} // namespace

// A missing factory, a missing container or an exception of any type gives false, so callers
// cannot tell these from a plug-in without the parameter.
bool isMultichannelPlugin()
{
    try {
        auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>("JOX_GLOBAL_PARAM_CONTAINER_ID");
        if (factory == nullptr) {
            JOX_LOG(LogLevel::Error, "Can't get container factory...");
            return false;
        }
        JOX_LOG(LogLevel::Debug, "Container factory retrieved...");
        // The prototype answers without a copy of the whole container.
        std::unique_ptr<IParamContainer> made;
        // `made` stays empty when there is a prototype; otherwise it owns the new container and
        // must outlive the last use of `container`.
        IParamContainer* container = factory->getPrototype();
        if (container == nullptr) {
            made = factory->create();
            container = made.get();
        }
        if (container == nullptr) {
            JOX_LOG(LogLevel::Error, "Can't get param container!");
            return false;
        }
        JOX_LOG(LogLevel::Debug, "Container created...");
        DefaultParameterConfig description;
        // Only the return value matters here; the description is discarded.
        if (container->getParameterConfig(virtualChannelParam, description)) {
            JOX_LOG(LogLevel::Info, "Virtual channel configured...This is multichannel plugin.");
            return true;
        }
        JOX_LOG(LogLevel::Info, "Virtual channel not configured, this is NOT multichannel plugin.");
        return false;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unknown exception!");
    }
    return false;
}

bool isMultiChannelUnit()
{
    std::uint8_t value = 0;
    return readSetting([](const IPluginGenericParamConfig& s) { return s.isMultiChannelUnit(); }, value) && value != 0;
}

bool getGainModeParamId(std::uint8_t& id)
{
    // Set before the read, so `id` is 255 when the call returns false.
    id = 255;
    return readSetting([](const IPluginGenericParamConfig& s) { return s.getGainModeParamA(); }, id);
}

bool getGainModeParamId2(std::uint8_t& id)
{
    id = 255;
    return readSetting([](const IPluginGenericParamConfig& s) { return s.getGainModeParamB(); }, id);
}

bool getForwardMetersToHost(std::uint8_t& forward)
{
    // A setting that cannot be read counts as 0, which is why the result of `readSetting` is
    // dropped and the call reports success either way.
    forward = 0;
    (void)readSetting([](const IPluginGenericParamConfig& s) { return s.getForwardMetersToHost(); }, forward);
    return true;
}

} // namespace JOX::PluginHelper
