#include <plugin_link/connect_plugin_entry.h>

#include <plugin_link/connect_plugin_executor.h>
#include <plugin_link/link_constants.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <core/logger/log.h>

#include <optional>

namespace JOX {
namespace {

/// The record of a value (address: low byte of the unit-side id).
ParamChangeBean recordOf(const DefaultParameterConfig& description, double value)
{
    return ParamChangeBean(static_cast<std::uint8_t>(description.getId() & 0xFF), value, description);
}

/// Steps 1 to 4 shared by the mono and stereo roads: the record when the
/// unit value changed (then recorded), else empty.
std::optional<ParamChangeBean> changedRecord(std::uint32_t id, double value, IParamContainer& container,
                                             DefaultParameterConfig& description, std::uint32_t& channel)
{
    std::int32_t ch = 0;
    if (!container.getChannelParameterConfig(id, description, ch) || description.isLocal())
        return std::nullopt;
    channel = static_cast<std::uint32_t>(ch);
    const ParamChangeBean record = recordOf(description, value);
    if (container.getUnitValue(id) == record.getValue())
        return std::nullopt;
    container.setUnitValue(id, record.getValue());
    return record;
}

void traceChange(std::uint32_t id, double value, const ParamChangeBean& record, const IParamContainer& container)
{
    JOX_LOG(LogLevel::Trace, "PARAM: " << id << " " << value << "/" << record.getValue() << "/"
                                       << container.getUnitValue(id));
}

void traceHeldBack(std::uint32_t id)
{
    JOX_LOG(LogLevel::Debug, "Unit link not ready, PARAM: " << id << " stored, not sent to the unit");
}

} // namespace

bool ConnectPluginEntry::processParamChange(std::uint32_t id, double value, IConnectPluginExecutor* executor,
                                            IParamContainer* container, std::uint8_t vidBase,
                                            std::uint8_t channelCount, bool send)
{
    if (container == nullptr)
        return false;
    DefaultParameterConfig description;
    std::uint32_t channel = 0;
    const auto record = changedRecord(id, value, *container, description, channel);
    if (!record)
        return false;
    if (send && !forwardsParamChanges()) {
        traceHeldBack(id);
    } else if (send) {
        if (description.isUnitWide()) {
            pushParam(*record, executor, LinkIds::UnitWide);
        } else if (description.isSolitary()) {
            for (std::uint8_t i = 0; i < channelCount; ++i)
                pushParam(*record, executor, static_cast<std::uint8_t>(vidBase + i));
        } else {
            pushParam(*record, executor, vidBase);
        }
    }
    traceChange(id, value, *record, *container);
    return true;
}

bool ConnectPluginEntry::processParamChangeStereo(std::uint32_t id, double value, IConnectPluginExecutor* left,
                                                  IConnectPluginExecutor* right, IParamContainer* container, bool send)
{
    if (container == nullptr)
        return false;
    DefaultParameterConfig description;
    std::uint32_t channel = 0;
    const auto record = changedRecord(id, value, *container, description, channel);
    if (!record)
        return false;
    if (send && !forwardsParamChanges()) {
        traceHeldBack(id);
    } else if (send) {
        if (description.isSolitary()) {
            pushParam(*record, left, LinkIds::WholeUnit);
            pushParam(*record, right, LinkIds::WholeUnit);
        } else if (channel == 0) {
            pushParam(*record, left, LinkIds::WholeUnit);
        } else if (channel == 1) {
            pushParam(*record, right, LinkIds::WholeUnit);
        }
    }
    traceChange(id, value, *record, *container);
    return true;
}

void ConnectPluginEntry::pushParam(const ParamChangeBean& record, IConnectPluginExecutor* executor, std::uint8_t vid)
{
    if (executor == nullptr)
        return;
    JOX_LOG(LogLevel::Info, "MIRROR_TRACE pushParam -> paramId: " << int{record.getParamId()} << ", value: "
                                                                   << record.getValue() << ", virtualId(ch): " << int{vid});
    executor->paramChange(record, vid, false);
}

} // namespace JOX
