#include "backend_p.h"

#include <runtime/iconnection_manager.h>
#include <sim_units/service_protocol.h>
#include <sim_units/sim_fault.h>

#include <core/logger/log.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace JOX::detail {
namespace {

using namespace JOX::sim;

/// Units hosted by the local service, reached over one TCP connection. A
/// receiving thread reads the service's frames; a lost connection is tried
/// again every half second until `stop`.
class ServiceBackend final : public Backend {
public:
    ServiceBackend(int fd, std::uint16_t port, std::uint32_t connectTimeoutMs, std::uint32_t replyTimeoutMs,
                   FrameSink frames, ChangeSink changes)
        : fd_(fd), port_(port), connectTimeoutMs_(connectTimeoutMs), replyTimeoutMs_(replyTimeoutMs),
          frames_(std::move(frames)), changes_(std::move(changes))
    {
        receiver_ = std::thread([this] { run(); });
        // The first list is awaited, so that the units are known when the
        // connection is reported.
        refresh();
    }
    ~ServiceBackend() override { stop(); }

    int connectionType() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fd_ >= 0 ? ConnectionType::Service : ConnectionType::None;
    }

    std::vector<ConnectionEntry> entries() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return units_;
    }

    bool send(std::uint32_t elementId, std::span<const std::uint8_t> frame) override
    {
        std::vector<std::uint8_t> payload;
        appendU32(payload, elementId);
        payload.insert(payload.end(), frame.begin(), frame.end());
        return write(ServiceMessage::FrameToUnit, payload);
    }

    std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId) override
    {
        std::vector<std::uint8_t> request;
        appendU32(request, elementId);
        std::vector<std::uint8_t> answer;
        if (!ask(ServiceMessage::JournalRequest, request, ServiceMessage::Journal, answer))
            return {};
        std::uint32_t id = 0;
        std::vector<std::vector<std::uint8_t>> frames;
        if (!decodeJournal(answer, id, frames) || id != elementId)
            return {};
        return frames;
    }

    bool injectFault(const SimulatedFault& fault) override
    {
        FaultRequest request;
        request.elementId = fault.elementId;
        if (fault.kind == "none") {
            request.kind = ClearFaultsCode;
        } else {
            const auto kind = SimFault::kindFromText(fault.kind);
            if (!kind)
                return false;
            request.kind = static_cast<std::uint8_t>(*kind);
        }
        request.messageType = fault.messageType;
        request.cause = fault.cause;
        request.delayMs = fault.delayMs;
        request.count = fault.count;
        std::vector<std::uint8_t> answer;
        return ask(ServiceMessage::FaultRequest, encodeFaultRequest(request), ServiceMessage::FaultResult, answer) &&
               answer.size() == 8 && readU32At(answer, 0) == fault.elementId && readU32At(answer, 4) == 1;
    }

    void refresh() override
    {
        std::vector<std::uint8_t> request;
        appendU32(request, 0);
        std::vector<std::uint8_t> answer;
        ask(ServiceMessage::UnitListRequest, request, ServiceMessage::UnitList, answer);
    }

    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            if (fd_ >= 0)
                ::shutdown(fd_, SHUT_RDWR);
        }
        wake_.notify_all();
        if (receiver_.joinable())
            receiver_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    bool write(std::uint32_t type, const std::vector<std::uint8_t>& payload)
    {
        const auto frame = encodeServiceFrame(type, payload);
        std::lock_guard<std::mutex> lock(writeMutex_);
        int fd = -1;
        {
            std::lock_guard<std::mutex> state(mutex_);
            fd = fd_;
        }
        return fd >= 0 && writeAll(fd, frame);
    }

    void requestList()
    {
        std::vector<std::uint8_t> request;
        appendU32(request, 0);
        write(ServiceMessage::UnitListRequest, request);
    }

    // One request of each kind at a time: the answer is the next frame of
    // the expected type.
    bool ask(std::uint32_t type, const std::vector<std::uint8_t>& payload, std::uint32_t answerType,
             std::vector<std::uint8_t>& answer)
    {
        std::lock_guard<std::mutex> one(askMutex_);
        std::unique_lock<std::mutex> lock(mutex_);
        answers_.erase(answerType);
        lock.unlock();
        if (!write(type, payload))
            return false;
        lock.lock();
        if (!wake_.wait_for(lock, std::chrono::milliseconds(replyTimeoutMs_),
                            [&] { return answers_.count(answerType) != 0 || stopping_; }) ||
            stopping_)
            return false;
        answer = std::move(answers_[answerType]);
        answers_.erase(answerType);
        return true;
    }

    void run()
    {
        for (;;) {
            int fd = -1;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    return;
                fd = fd_;
            }
            if (fd < 0) {
                reconnect();
                continue;
            }
            ServiceHeader header;
            std::vector<std::uint8_t> payload;
            if (!readServiceFrame(fd, header, payload)) {
                lose(fd);
                continue;
            }
            handle(header.type, std::move(payload));
        }
    }

    void handle(std::uint32_t type, std::vector<std::uint8_t> payload)
    {
        switch (type) {
        case ServiceMessage::UnitList: {
            std::vector<ConnectionEntry> units;
            if (!decodeUnitList(payload, units)) {
                JOX_LOG(LogLevel::Error, "Runtime: malformed unit list from the service, ignored.");
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                units_ = std::move(units);
                answers_[type] = std::move(payload);
            }
            wake_.notify_all();
            changes_();
            return;
        }
        case ServiceMessage::FrameFromUnit:
            if (payload.size() > 4)
                frames_(readU32At(payload, 0), std::vector<std::uint8_t>(payload.begin() + 4, payload.end()));
            return;
        case ServiceMessage::Journal:
        case ServiceMessage::FaultResult: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answers_[type] = std::move(payload);
            }
            wake_.notify_all();
            return;
        }
        default:
            // Status, heartbeat, alarms and ID lists concern the tray program.
            return;
        }
    }

    void lose(int fd)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd_ == fd) {
                ::close(fd_);
                fd_ = -1;
            }
            units_.clear();
        }
        JOX_LOG(LogLevel::Warning, "Runtime: connection to the local service lost.");
        changes_();
    }

    void reconnect()
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_; });
            if (stopping_)
                return;
        }
        const int fd = connectLoopback(port_, connectTimeoutMs_);
        if (fd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            fd_ = fd;
        }
        requestList();
    }

    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::mutex askMutex_;
    std::condition_variable wake_;
    int fd_;
    std::uint16_t port_;
    std::uint32_t connectTimeoutMs_;
    std::uint32_t replyTimeoutMs_;
    FrameSink frames_;
    ChangeSink changes_;
    std::vector<ConnectionEntry> units_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> answers_;
    bool stopping_ = false;
    std::thread receiver_;
};

} // namespace

std::unique_ptr<Backend> makeServiceBackend(std::uint16_t port, std::uint32_t connectTimeoutMs,
                                            std::uint32_t replyTimeoutMs, Backend::FrameSink frames,
                                            Backend::ChangeSink changes)
{
    const int fd = connectLoopback(port, connectTimeoutMs);
    if (fd < 0)
        return nullptr;
    return std::make_unique<ServiceBackend>(fd, port, connectTimeoutMs, replyTimeoutMs, std::move(frames),
                                            std::move(changes));
}

} // namespace JOX::detail
