#include <plugin_controller/param_edit_manager.h>

#include <core/logger/log.h>
#include <os/iclock.h>

#include <chrono>

namespace JOX {

void ParamEditDebounce::on(int source, std::int64_t)
{
    source_.store(source);
    state_.exchange(ON);
}

void ParamEditDebounce::scheduleOff(std::int64_t nowNs)
{
    // The time goes in first: a reader that sees RELEASED must not pair it
    // with the release time of an earlier edit.
    releasedAt_.store(nowNs);
    state_.exchange(RELEASED);
}

bool ParamEditDebounce::isOff(std::int64_t nowNs)
{
    int state = state_.load();
    if (state == OFF)
        return true;
    if (state == RELEASED && nowNs > releasedAt_.load() + ReleaseNs) {
        // Only a still-released entry turns OFF: an edit opened meanwhile stays ON.
        state_.compare_exchange_strong(state, OFF);
        return true;
    }
    return false;
}

bool ParamEditDebounce::isScheduledOff(std::int64_t nowNs)
{
    int state = state_.load();
    if (state != RELEASED)
        return false;
    if (nowNs > releasedAt_.load() + ReleaseNs) {
        state_.compare_exchange_strong(state, OFF);
        return false;
    }
    return true;
}

ParamEditManager::ParamEditManager(std::uint32_t count, vexo::os::IClock& clock)
    : count_(count)
    , clock_(clock)
    , entries_(std::make_unique<ParamEditDebounce[]>(count))
{
}

ParamEditManager::ParamEditManager(std::uint32_t count)
    : ParamEditManager(count, vexo::os::systemClock())
{
}

ParamEditManager::~ParamEditManager() = default;

std::int64_t ParamEditManager::now() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now().time_since_epoch()).count();
}

ParamEditDebounce& ParamEditManager::getEntry(std::uint32_t id)
{
    if (id < count_)
        return entries_[id];
    // Unit-link threads and the main thread reach the same ids; std::map
    // nodes never move, so the reference outlives the lock.
    std::lock_guard<std::mutex> lock(overflowMutex_);
    return overflow_[id];
}

std::size_t ParamEditManager::overflowSize() const
{
    std::lock_guard<std::mutex> lock(overflowMutex_);
    return overflow_.size();
}

bool ParamEditManager::isOff(std::uint32_t id)
{
    const bool result = getEntry(id).isOff(now());
    JOX_LOG(LogLevel::Trace, "isOff(), paramId: " << id << ", result: " << (result ? 1 : 0));
    return result;
}

bool ParamEditManager::isScheduledOff(std::uint32_t id)
{
    const bool result = getEntry(id).isScheduledOff(now());
    JOX_LOG(LogLevel::Trace, "isScheduledOff), paramId " << id << ", result " << (result ? 1 : 0));
    return result;
}

void ParamEditManager::on(std::uint32_t id, int source)
{
    JOX_LOG(LogLevel::Trace, "ParamEditDebounce::on, paramId: " << id);
    // An edit that opens dates nothing: the clock is read when it releases.
    getEntry(id).on(source, 0);
}

void ParamEditManager::scheduleOff(std::uint32_t id)
{
    scheduleOff(id, now());
}

void ParamEditManager::scheduleOff(std::uint32_t id, std::int64_t nowNs)
{
    JOX_LOG(LogLevel::Trace, "ParamEditDebounce::scheduleOff, paramId: " << id);
    getEntry(id).scheduleOff(nowNs);
}

} // namespace JOX
