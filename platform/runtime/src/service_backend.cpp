/*
 * Connects the runtime to a simulator service on the loopback port and keeps that connection
 * alive. A backend exists only after greet() has received a first unit list; from then on its
 * receiving thread reads each frame, replaces the unit list, passes unit frames to the frame sink
 * and stores answers for callers blocked in ask(). When reading fails, the same thread empties the
 * list and retries until a new greeting succeeds. Callers send from their own threads, one frame
 * at a time. Locks are taken in the order askMutex_, writeMutex_, mutex_, and both sinks run with
 * none of them held.
 */
#include "backend_p.h"

#include <runtime/iconnection_manager.h>
#include <sim_units/service_protocol.h>
#include <sim_units/sim_fault.h>

#include <core/logger/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace JOX::detail {
namespace {

using namespace JOX::sim;

/// Frames the service may send before the first unit list.
constexpr int framesBeforeList = 64;

/// A connected socket, closed when its last holder lets it go: a send or a
/// read that holds it keeps the descriptor, and so its number, from being
/// reused by another open while the call runs.
class Socket {
public:
    // Takes ownership of `fd`, so nobody else may close it afterwards.
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { ::close(fd_); }
    // A copy would close the same descriptor a second time, by then perhaps another open's;
    // sharing goes through shared_ptr instead.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    /// Ends the connection in both directions; wakes a blocked read or send.
    void shutdown() { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
};

/// A connection to a program on the service port that answered with the
/// service protocol: its descriptor and first unit list.
struct Greeting {
    // A bare descriptor that nothing closes by itself: whoever receives a successful greeting must
    // wrap it in a Socket or close it. It stays -1 when greet() fails.
    int fd = -1;
    std::vector<ConnectionEntry> units;
};

/// Connects and waits for the first unit list: only a peer that speaks the
/// protocol within the deadline counts as the service. False with `failure`
/// saying why otherwise.
bool greet(const ServiceSettings& settings, Greeting& greeting, ServiceFailure& failure)
{
    const std::string where = "127.0.0.1:" + std::to_string(settings.port);
    const int fd = connectLoopback(settings.port, settings.connectTimeoutMs);
    if (fd < 0) {
        failure = {false, "nothing accepts connections on " + where};
        return false;
    }
    // Once connected, every failing return goes through here, so the descriptor is closed exactly
    // once; only success leaves it open.
    auto fail = [&](const std::string& why) {
        ::close(fd);
        failure = {true, "the program on " + where + " " + why};
        return false;
    };
    std::vector<std::uint8_t> request;
    appendU32(request, 0);
    if (!writeAll(fd, encodeServiceFrame(ServiceMessage::UnitListRequest, request)))
        return fail("closed the connection at once");
    // One deadline covers all the frames, not each one. With an answer timeout of 500 ms, a list
    // that arrives after 450 ms behind three other frames still counts, but a peer that keeps
    // sending other frames cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.answerTimeoutMs);
    for (int frames = 0; frames < framesBeforeList; ++frames) {
        ServiceHeader header;
        std::vector<std::uint8_t> payload;
        switch (readServiceFrameUntil(fd, deadline, header, payload)) {
        case FrameReadResult::Ok:
            break;
        case FrameReadResult::TimedOut:
            return fail("sent no unit list within " + std::to_string(settings.answerTimeoutMs) +
                        " ms: it is not the local service, or the service hangs");
        case FrameReadResult::Closed:
            return fail("closed the connection without sending a unit list");
        case FrameReadResult::Malformed:
            return fail("does not speak the service protocol (a frame announces " + std::to_string(header.length) +
                        " payload bytes)");
        }
        // Other frames that arrive before the list are dropped; they reach no sink.
        if (header.type != ServiceMessage::UnitList)
            continue;
        if (!decodeUnitList(payload, greeting.units))
            return fail("sent a malformed unit list");
        greeting.fd = fd;
        return true;
    }
    return fail("sent no unit list among its first " + std::to_string(framesBeforeList) + " frames");
}

class ServiceBackend final : public Backend {
public:
    ServiceBackend(Greeting greeting, const ServiceSettings& settings, FrameSink frames, ChangeSink changes)
        : socket_(std::make_shared<Socket>(greeting.fd)), settings_(settings), frames_(std::move(frames)), changes_(std::move(changes)),
          units_(std::make_shared<const std::vector<ConnectionEntry>>())
    {
        // No lock is needed as no other thread knows the object yet. The thread must start last,
        // since run() uses the members at once and may call the sinks before this constructor has
        // returned.
        setUnitsLocked(std::move(greeting.units));
        receiver_ = std::thread([this] { run(); });
    }
    ~ServiceBackend() override { stop(); }

    int connectionType() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Follows the socket, so it reports None between a loss and the next successful greeting,
        // and again after stop().
        return socket_ ? ConnectionType::Service : ConnectionType::None;
    }

    Units entries() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Hands out the shared list itself. A later list replaces the pointer and never edits the
        // vector, so the caller can read its snapshot without a lock.
        return units_;
    }

    bool hasUnit(std::uint32_t elementId) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return find(elementId) != nullptr;
    }

    bool entry(std::uint32_t elementId, ConnectionEntry& entry) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const ConnectionEntry* found = find(elementId);
        // Copied while the lock is held, because the next unit list may free what `found` points
        // to.
        if (found)
            entry = *found;
        return found != nullptr;
    }

    bool send(std::uint32_t elementId, std::span<const std::uint8_t> frame) override
    {
        // Encoded once into a buffer kept for the next send.
        std::lock_guard<std::mutex> lock(writeMutex_);
        beginServiceFrame(ServiceMessage::FrameToUnit, sendBuffer_);
        appendU32(sendBuffer_, elementId);
        sendBuffer_.insert(sendBuffer_.end(), frame.begin(), frame.end());
        finishServiceFrame(sendBuffer_);
        // False without a connection; the frame is not kept for a later one.
        return writeLocked(sendBuffer_);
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
        // Answers are matched by type alone, so the ID inside is checked too. An empty result can
        // mean a failed request as well as an empty journal.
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
            // An unknown kind is refused here, before anything is sent.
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
        // The answer must be two 32-bit values, the unit's ID and 1. For unit 7, (7, 1) succeeds
        // while (7, 0) and (8, 1) both return false.
        return ask(ServiceMessage::FaultRequest, encodeFaultRequest(request), ServiceMessage::FaultResult, answer) &&
               answer.size() == 8 && readU32At(answer, 0) == fault.elementId && readU32At(answer, 4) == 1;
    }

    bool announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload) override
    {
        std::vector<std::uint8_t> request;
        appendU32(request, elementId);
        // The one-byte type travels as 32 bits, so a 3-byte payload makes a request of 4 + 4 + 3 =
        // 11 bytes.
        appendU32(request, type);
        request.insert(request.end(), payload.begin(), payload.end());
        std::vector<std::uint8_t> answer;
        return ask(ServiceMessage::ScriptAnnounce, request, ServiceMessage::AnnounceResult, answer) &&
               answer.size() == 8 && readU32At(answer, 0) == elementId && readU32At(answer, 4) == 1;
    }

    void refresh() override
    {
        std::vector<std::uint8_t> request;
        appendU32(request, 0);
        std::vector<std::uint8_t> answer;
        // The answer itself is not needed: handle() installs the new list before it wakes this
        // call, so entries() is up to date after a success. The change sink may still be running,
        // or not yet called, when this returns.
        ask(ServiceMessage::UnitListRequest, request, ServiceMessage::UnitList, answer);
    }

    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first call does the work. A second one returns at once, even if the first
            // is still joining the thread.
            if (stopping_)
                return;
            stopping_ = true;
            // Wakes the receiving thread from a blocked read. It then passes through lose(), so
            // the change sink can be called once more before the join ends; the caller must not
            // hold a lock which that sink needs.
            if (socket_)
                socket_->shutdown();
        }
        // Ends the waits in ask() and reconnect() early; both test stopping_, which was set under
        // mutex_, so neither can miss it.
        wake_.notify_all();
        // Must not be reached from a sink: sinks run on the receiving thread, which cannot join
        // itself. If that thread is inside greet(), the join lasts until greet() returns.
        if (receiver_.joinable())
            receiver_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        socket_.reset();
    }

private:
    bool write(std::uint32_t type, const std::vector<std::uint8_t>& payload)
    {
        const auto frame = encodeServiceFrame(type, payload);
        std::lock_guard<std::mutex> lock(writeMutex_);
        return writeLocked(frame);
    }

    /// Under writeMutex_.
    bool writeLocked(std::span<const std::uint8_t> frame)
    {
        // The socket is copied under mutex_ but written to without it, so a slow write does not
        // hold up the receiving thread or the unit lookups. The copy keeps the descriptor open if
        // lose() drops the socket meanwhile.
        std::shared_ptr<Socket> socket;
        {
            std::lock_guard<std::mutex> state(mutex_);
            socket = socket_;
        }
        return socket && writeAll(socket->fd(), frame);
    }

    // One request of each kind at a time: the answer is the next frame of
    // the expected type.
    bool ask(std::uint32_t type, const std::vector<std::uint8_t>& payload, std::uint32_t answerType,
             std::vector<std::uint8_t>& answer)
    {
        // Held for the whole exchange, so a second request of whatever kind waits for the first to
        // finish or time out. Calling this from a sink would block the one thread that can deliver
        // the answer, until the timeout.
        std::lock_guard<std::mutex> one(askMutex_);
        std::unique_lock<std::mutex> lock(mutex_);
        // Removes a payload left from earlier, such as a unit list the service sent unasked, which
        // would otherwise satisfy the wait at once. It has to happen before the write, since the
        // answer may arrive before the wait begins.
        answers_.erase(answerType);
        lock.unlock();
        if (!write(type, payload))
            return false;
        lock.lock();
        // Checks the stored answers rather than relying on the wake-up, because wake_ is shared by
        // all answer types and by stop().
        if (!wake_.wait_for(lock, std::chrono::milliseconds(settings_.replyTimeoutMs),
                            [&] { return answers_.count(answerType) != 0 || stopping_; }) ||
            stopping_)
            return false;
        answer = std::move(answers_[answerType]);
        answers_.erase(answerType);
        return true;
    }

    void run()
    {
        // Bytes buffered belong to one connection: a new one starts afresh.
        std::shared_ptr<Socket> readingFrom;
        // Tied to one Socket object. run() compares the objects, not descriptor numbers, since the
        // system may give a new connection the number of a closed one.
        std::optional<ServiceFrameReader> reader;
        // Kept across frames: a frame from a unit costs no allocation here.
        std::vector<std::uint8_t> payload;
        for (;;) {
            std::shared_ptr<Socket> socket;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    return;
                socket = socket_;
            }
            if (!socket) {
                // Drops this thread's hold on the lost socket, so it is closed before the next
                // attempt unless a send still uses it.
                readingFrom.reset();
                reader.reset();
                reconnect();
                continue;
            }
            if (socket != readingFrom) {
                readingFrom = socket;
                reader.emplace(socket->fd());
            }
            ServiceHeader header;
            // Whatever makes the reader return false counts as a lost connection; the loop then
            // finds no socket and goes to reconnect().
            if (!reader->next(header, payload)) {
                lose(socket);
                continue;
            }
            handle(header.type, payload);
        }
    }

    /// May take the payload's bytes for an answer.
    void handle(std::uint32_t type, std::vector<std::uint8_t>& payload)
    {
        switch (type) {
        case ServiceMessage::UnitList: {
            std::vector<ConnectionEntry> units;
            // Decoded before the payload is moved into answers_. A malformed list leaves the old
            // units in place and wakes no waiting refresh(), which then times out.
            if (!decodeUnitList(payload, units)) {
                JOX_LOG(LogLevel::Error, "Runtime: malformed unit list from the service, ignored.");
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                setUnitsLocked(std::move(units));
                answers_[type] = std::move(payload);
            }
            wake_.notify_all();
            // Called after mutex_ is released, so the sink can call entries() or hasUnit() without
            // deadlock.
            changes_();
            return;
        }
        case ServiceMessage::FrameFromUnit:
            // The first 4 bytes are the unit's ID and the rest is its frame: 10 bytes give a
            // 6-byte frame, while 4 or fewer carry none and are dropped.
            if (payload.size() > 4)
                frames_(readU32At(payload, 0), std::vector<std::uint8_t>(payload.begin() + 4, payload.end()));
            return;
        case ServiceMessage::Journal:
        case ServiceMessage::FaultResult:
        case ServiceMessage::AnnounceResult: {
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

    /// Under mutex_ (or before the receiving thread starts).
    void setUnitsLocked(std::vector<ConnectionEntry> units)
    {
        // Built before the vector is moved away below. For the IDs 5, 9, 5 it holds 5 at place 0
        // and 9 at place 1, as emplace keeps the existing entry.
        std::unordered_map<std::uint32_t, std::size_t> index;
        index.reserve(units.size());
        // The first of units sharing an ID is the one found, as in a scan.
        for (std::size_t i = 0; i < units.size(); ++i)
            index.emplace(units[i].getElementId(), i);
        units_ = std::make_shared<const std::vector<ConnectionEntry>>(std::move(units));
        // List and index must change under the same lock; find() uses the places stored here
        // without checking them against the list.
        index_ = std::move(index);
    }

    /// Under mutex_.
    const ConnectionEntry* find(std::uint32_t elementId) const
    {
        const auto it = index_.find(elementId);
        // The pointer leads into the current list and is good only while mutex_ stays held.
        return it == index_.end() ? nullptr : &(*units_)[it->second];
    }

    void lose(const std::shared_ptr<Socket>& socket)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A send still running holds the socket: it is closed after it.
            if (socket_ == socket) {
                // Wakes a send blocked on this socket in another thread, which closing alone could
                // not do while that send holds it.
                socket->shutdown();
                socket_.reset();
            }
            // While disconnected no unit is reported; the next greeting brings the whole list
            // again.
            setUnitsLocked({});
        }
        JOX_LOG(LogLevel::Warning, "Runtime: connection to the local service lost.");
        changes_();
    }

    void reconnect()
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The delay precedes every attempt, including the first after a loss, and paces the
            // retries, as run() calls this again after each failure.
            wake_.wait_for(lock, std::chrono::milliseconds(settings_.reconnectDelayMs), [&] { return stopping_; });
            if (stopping_)
                return;
        }
        Greeting greeting;
        ServiceFailure failure;
        if (!greet(settings_, greeting, failure)) {
            // Said once until the service is back.
            if (failure.text != lastFailure_)
                JOX_LOG(LogLevel::Warning, "Runtime: the local service is not back: " << failure.text);
            // A different reason is logged again, for example when a refused connection turns into
            // a missing unit list.
            lastFailure_ = failure.text;
            return;
        }
        // Lets the next outage be logged even if it fails for the same reason as the last.
        lastFailure_.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // stop() may have begun during greet(), which runs without the lock. No Socket owns
            // the new descriptor yet, so it is closed by hand.
            if (stopping_) {
                ::close(greeting.fd);
                return;
            }
            socket_ = std::make_shared<Socket>(greeting.fd);
            setUnitsLocked(std::move(greeting.units));
        }
        JOX_LOG(LogLevel::Info, "Runtime: connected to the local service again.");
        changes_();
    }

    // Guards socket_, units_, index_, answers_ and stopping_. Never take writeMutex_ while holding
    // it, as writeLocked() takes them the other way round.
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::vector<std::uint8_t> sendBuffer_; ///< under writeMutex_
    std::mutex askMutex_;
    std::condition_variable wake_;
    std::shared_ptr<Socket> socket_; ///< empty while disconnected
    const ServiceSettings settings_;
    std::string lastFailure_; ///< receiving thread only
    FrameSink frames_;
    ChangeSink changes_;
    Units units_; ///< replaced as a whole when the service sends a new list
    std::unordered_map<std::uint32_t, std::size_t> index_; ///< element ID to its place in units_
    // Keyed by answer type, with at most the latest payload of each; ask() removes what it takes.
    std::map<std::uint32_t, std::vector<std::uint8_t>> answers_;
    bool stopping_ = false;
    std::thread receiver_;
};

} // namespace

// Blocks the calling thread for the first greeting. On failure it returns null with `failure`
// filled in and does not retry; reconnecting starts only once a backend exists. The first list is
// in place on return and is not announced through `changes`.
std::unique_ptr<Backend> makeServiceBackend(const ServiceSettings& settings, Backend::FrameSink frames,
                                            Backend::ChangeSink changes, ServiceFailure& failure)
{
    Greeting greeting;
    if (!greet(settings, greeting, failure))
        return nullptr;
    return std::make_unique<ServiceBackend>(std::move(greeting), settings, std::move(frames), std::move(changes));
}

} // namespace JOX::detail
