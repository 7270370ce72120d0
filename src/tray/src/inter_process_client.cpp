/*
 * Receives frames from the local service and keeps two results for other threads to read. Each
 * frame is handled by its type: a status answer sets an atomic flag, an alarm updates a table
 * under a mutex, and the remaining types are at most logged. Payloads pass a decoder first, and a
 * frame that fails it leaves the stored state unchanged.
 */
#include <tray/inter_process_client.h>

#include <core/logger/log.h>
#include <unit/inter_process_helper.h>
#include <unit/inter_process_message_type.h>
#include <unit/inter_process_payload.h>

namespace JOX {

InterProcessClient::InterProcessClient(std::chrono::milliseconds connectTimeout) : InterProcessBase(connectTimeout) {}

InterProcessClient::~InterProcessClient()
{
    // Stopped here rather than left to the base class, because the receiving thread calls
    // `onMessage`, which uses the alarm table and its lock; those members are destroyed before the
    // base destructor runs.
    stop();
}

std::uint32_t InterProcessClient::getPort()
{
    return InterProcessHelper::getServicePort();
}

std::vector<std::uint32_t> parseUdpInfoMessage(const char* payload, std::uint32_t length)
{
    std::vector<std::uint32_t> ids;
    if (!InterProcessPayload::decodeUdpInfo(payload, length, ids)) {
        JOX_LOG(LogLevel::Error, "Error during parsing, size doesn't match!");
        // Drops whatever the decoder may have stored before it failed, so callers get either the
        // full list or an empty one.
        ids.clear();
    }
    return ids;
}

void InterProcessClient::onMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length)
{
    // `header` is read without a check, so callers must pass a non-null one.
    switch (header->type) {
    case InterProcessMessage::UdpInfo: {
        const auto ids = parseUdpInfoMessage(payload, length);
        JOX_LOG(LogLevel::Trace, "Interprocess UDP_INFO_MSG received, number of results: " << ids.size());
        return;
    }
    case InterProcessMessage::StatusAnswer: {
        bool set = false;
        if (!InterProcessPayload::decodeStatus(payload, length, set)) {
            JOX_LOG(LogLevel::Trace, "SW Incompatibility status dropped, payload bytes: " << length);
            return;
        }
        incompatible_ = set;
        JOX_LOG(LogLevel::Trace, "Received SW Incompatibility status: " << (set ? 1 : 0));
        return;
    }
    case InterProcessMessage::Heartbeat:
        JOX_LOG(LogLevel::Trace, "Monitor hearbeat received.");
        return;
    case InterProcessMessage::Alarm: {
        std::uint32_t key = 0;
        std::uint32_t state = 0;
        if (!InterProcessPayload::decodeAlarm(payload, length, key, state)) {
            JOX_LOG(LogLevel::Trace, "Alarm dropped, payload bytes: " << length);
            return;
        }
        JOX_LOG(LogLevel::Info, "Alarm received: " << key << ", state: " << (state != 0 ? 1 : 0));
        std::lock_guard<std::mutex> guard(alarmLock_);
        // Any non-zero state counts as active. Key 12 with state 3 stores true; a later state 0
        // sets the same entry to false and keeps it in the map.
        alarms_[key] = state != 0;
        return;
    }
    default:
        return;
    }
}

std::map<std::uint32_t, bool> InterProcessClient::alarms() const
{
    std::lock_guard<std::mutex> guard(alarmLock_);
    // The copy is made before the guard releases the lock, so a reader never sees a half-updated
    // table.
    return alarms_;
}

} // namespace JOX
