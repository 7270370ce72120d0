/*
 * Decides whether a changed parameter value has to go to the unit, and through which executor and
 * virtual id, for mono and for stereo instances. Both roads turn the value into a record, stop
 * when the container already holds that unit value, send if asked and allowed, and store the unit
 * value unless a send was refused. Refused ids wait in refused_, under refusedMutex_, until
 * takeRefusedParams hands them out for one executor.
 */
#include <plugin_link/connect_plugin_entry.h>

#include <plugin_link/connect_plugin_executor.h>
#include <plugin_link/link_constants.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <core/logger/log.h>

#include <algorithm>
#include <optional>

namespace JOX {
namespace {

/// The record of a value (address: low byte of the unit-side id).
ParamChangeBean recordOf(const DefaultParameterConfig& description, double value)
{
    // Id 0x0123 gives address 0x23, so ids that differ only in their higher bits share an address.
    return ParamChangeBean(static_cast<std::uint8_t>(description.getId() & 0xFF), value, description);
}

/// Steps 1 to 3 shared by the mono and stereo roads: the record when the
/// unit value changed, else empty. The caller records what it sent.
std::optional<ParamChangeBean> changedRecord(std::uint32_t id, double value, IParamContainer& container,
                                             DefaultParameterConfig& description, std::uint32_t& channel)
{
    std::int32_t ch = 0;
    if (!container.getChannelParameterConfig(id, description, ch) || description.isLocal())
        return std::nullopt;
    channel = static_cast<std::uint32_t>(ch);
    const ParamChangeBean record = recordOf(description, value);
    // The comparison uses the converted unit value, not the incoming double, so two inputs that
    // map to the same unit value count as no change.
    if (container.getUnitValue(id) == record.getValue())
        return std::nullopt;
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

// True means that the unit value changed, not that it was delivered: a refused or held-back change
// returns true as well.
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
    // Starts as true so that a change that is not sent at all is still stored.
    bool sent = true;
    // A held-back change is stored like a sent one and is not put into refused_.
    if (send && !forwardsParamChanges()) {
        traceHeldBack(id);
    } else if (send) {
        if (description.isUnitWide()) {
            sent = pushParam(*record, executor, LinkIds::UnitWide);
        } else if (description.isSolitary()) {
            // Channels use consecutive ids: vidBase 4 with channelCount 2 sends to 4 and 5.
            // pushParam stands left of && so that a refusal on one channel does not keep the later
            // ones from being tried.
            for (std::uint8_t i = 0; i < channelCount; ++i)
                sent = pushParam(*record, executor, static_cast<std::uint8_t>(vidBase + i)) && sent;
        } else {
            sent = pushParam(*record, executor, vidBase);
        }
        if (!sent)
            noteRefused(executor, id);
    }
    // After a refusal the container keeps the old unit value, so the same value passes the
    // comparison in changedRecord again and can be resent.
    if (sent)
        container->setUnitValue(id, record->getValue());
    traceChange(id, value, *record, *container);
    return true;
}

// Each side has its own executor here, so the channel of the parameter picks the executor and the
// virtual id stays WholeUnit.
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
    bool sent = true;
    if (send && !forwardsParamChanges()) {
        traceHeldBack(id);
    } else if (send) {
        // Notes a refusal against the executor that refused, so the other side is not queued with
        // it.
        const auto push = [&](IConnectPluginExecutor* executor) {
            if (pushParam(*record, executor, LinkIds::WholeUnit))
                return true;
            noteRefused(executor, id);
            return false;
        };
        // A solitary parameter goes to both sides, and the right one is tried even if the left
        // refuses. A channel other than 0 or 1 sends nothing and the value is stored.
        if (description.isSolitary()) {
            sent = push(left);
            sent = push(right) && sent;
        } else if (channel == 0) {
            sent = push(left);
        } else if (channel == 1) {
            sent = push(right);
        }
    }
    if (sent)
        container->setUnitValue(id, record->getValue());
    traceChange(id, value, *record, *container);
    return true;
}

bool ConnectPluginEntry::pushParam(const ParamChangeBean& record, IConnectPluginExecutor* executor, std::uint8_t vid)
{
    // No executor: an instance without a unit on that side, nothing to send.
    if (executor == nullptr)
        return true;
    JOX_LOG(LogLevel::Info, "MIRROR_TRACE pushParam -> paramId: " << int{record.getParamId()} << ", value: "
                                                                   << record.getValue() << ", virtualId(ch): " << int{vid});
    return noteSendResult(executor->paramChange(record, vid, false), record, vid);
}

bool ConnectPluginEntry::noteSendResult(bool sent, const ParamChangeBean& record, std::uint8_t vid)
{
    if (sent) {
        // The load keeps the usual success path from writing the shared flag on each send;
        // clearing it lets the next streak of refusals log again.
        if (refusalLogged_.load(std::memory_order_relaxed))
            refusalLogged_.store(false, std::memory_order_relaxed);
        return true;
    }
    // A link that is down refuses every change: one line, not one per change.
    if (!refusalLogged_.exchange(true, std::memory_order_relaxed))
        JOX_LOG(LogLevel::Warning, "Unit link refused PARAM address " << int{record.getParamId()} << " (vid "
                                                                        << int{vid}
                                                                        << "); kept for the link's return, further "
                                                                           "refusals not logged");
    return false;
}

// Keyed by executor and id, so an id can wait once for each side: refusals of 7, 9, 7 on one
// executor leave 7, 9.
void ConnectPluginEntry::noteRefused(const IConnectPluginExecutor* executor, std::uint32_t id)
{
    const std::lock_guard<std::mutex> lock(refusedMutex_);
    const auto item = std::make_pair(executor, id);
    if (std::find(refused_.begin(), refused_.end(), item) == refused_.end())
        refused_.push_back(item);
}

std::vector<std::uint32_t> ConnectPluginEntry::takeRefusedParams(const IConnectPluginExecutor* executor)
{
    std::vector<std::uint32_t> ids;
    const std::lock_guard<std::mutex> lock(refusedMutex_);
    // The predicate also collects: an id is copied out exactly when its entry is erased, and the
    // entries of other executors stay. The caller then has the only copy.
    std::erase_if(refused_, [&](const auto& item) {
        if (item.first != executor)
            return false;
        ids.push_back(item.second);
        return true;
    });
    return ids;
}

} // namespace JOX
