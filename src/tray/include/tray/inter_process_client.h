#pragma once

#include <unit/inter_process_base.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace JOX {

/// The tray's client of the local service (service port): keeps whether some
/// units run incompatible software and which alarms are active.
///
/// Payloads are read with the checked decoders of the inter-process
/// protocol: a status answer is its first byte of at least 4, an alarm needs
/// 8 bytes; shorter frames are dropped with a TRACE line.
class InterProcessClient : public InterProcessBase {
public:
    explicit InterProcessClient(std::chrono::milliseconds connectTimeout = ConTCPBoost::DefaultConnectTimeout);
    ~InterProcessClient() override;

    /// "network/service-port", read anew at each call.
    std::uint32_t getPort() override;

    /// One frame from the service (receiving thread; public for the fuzz
    /// target and the tests).
    void onMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length) override;

    /// Some units run incompatible software. Any thread.
    bool isIncompatible() const { return incompatible_.load(); }
    /// A copy of the alarm table (key: active). Any thread.
    std::map<std::uint32_t, bool> alarms() const;

private:
    std::atomic<bool> incompatible_{false};
    mutable std::mutex alarmLock_;
    std::map<std::uint32_t, bool> alarms_;
};

/// The discovered IDs of a UDP_INFO_MSG payload; empty, with an ERROR line,
/// when its length is not 4 x count + 4.
std::vector<std::uint32_t> parseUdpInfoMessage(const char* payload, std::uint32_t length);

} // namespace JOX
