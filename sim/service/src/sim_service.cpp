/*
 * Runs a simulated unit service and its supervisor as two loopback TCP listeners in one process,
 * speaking the framed service protocol for a set of simulated units. An accept thread per listener
 * gives each connection its own thread, which reads frames and passes them to handlers through one
 * table. Frames from units return through the host's sinks and go to the client that asked or to
 * all service clients. `mutex` guards run state, host, client list and routes, and is released
 * before a client socket is written. `start` opens ports before threads; `stop` joins the accept
 * threads before the clients' threads.
 */
#include <sim_service/sim_service.h>

#include <sim_units/service_protocol.h>
#include <sim_units/sim_unit_host.h>

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <os/file_lock.h>
#include <unit/inter_process_helper.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace JOX::sim {
namespace {

int listenLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The service port is closed and bound again when the service is stopped and started. Without
    // this option, connections of the earlier run still in TIME_WAIT could make `bind` fail.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Both failures share one exit, so a descriptor that is bound but not listening is never
    // returned or leaked.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Builds a payload of little-endian words: {100, 1} becomes the eight bytes 64 00 00 00 01 00 00
// 00.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values)
        appendU32(out, v);
    return out;
}

} // namespace

struct SimService::Impl {
    /// One connection. Its thread closes the descriptor when the peer leaves
    /// (under `writeMutex`, once `alive` is false no write touches it) and
    /// sets `finished`; the accept loop then joins the thread and forgets it.
    struct Client {
        // Valid while `alive` is true. Test both under `writeMutex`, since the number may be
        // reused by another socket once this one is closed.
        int fd = -1;
        bool supervisor = false;
        std::mutex writeMutex;
        std::vector<std::uint8_t> unitFrameBuffer; ///< under writeMutex
        std::thread thread;
        // A read without `writeMutex` is just a shortcut to skip departed clients; the check that
        // counts is the one made under the lock before the descriptor is used.
        std::atomic<bool> alive{true};
        std::atomic<bool> finished{false};
    };

    explicit Impl(Scenario s) : scenario(std::move(s)) {}

    Scenario scenario;
    // Not recursive: `units`, `serviceClients` and `currentHost` lock it themselves, so a caller
    // must not hold it.
    std::mutex mutex;
    std::condition_variable terminateWake;
    std::condition_variable stopWake;
    bool terminate = false;
    bool stopping = false;
    bool running = false;
    // Shared so that a thread can copy the pointer under `mutex` and go on using the host after
    // `setRunning` has replaced it.
    std::shared_ptr<SimUnitHost> host;
    int serviceFd = -1;
    int supervisorFd = -1;
    std::uint16_t servicePort = 0;
    /// Scripted status flag and ID alarm; FollowUnits: what the units say.
    std::uint32_t scriptedIncompatible = ServiceAlarm::FollowUnits;
    std::uint32_t scriptedDuplicateIds = ServiceAlarm::FollowUnits;
    std::uint16_t supervisorPort = 0;
    std::thread serviceAccept;
    std::thread supervisorAccept;
    std::list<std::shared_ptr<Client>> clients;
    // The client that last sent unit `first` a frame numbered `second` (frame byte 12). A later
    // client using the same pair takes the entry over. The weak pointer keeps a departed client
    // from being held here.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::weak_ptr<Client>> routes;
    std::string portFile;

    bool write(Client& client, std::uint32_t type, const std::vector<std::uint8_t>& payload = {})
    {
        // Encoded before locking, so the lock covers just the send. Sending the whole frame under
        // the lock keeps frames from different threads from mixing on the stream.
        const auto frame = encodeServiceFrame(type, payload);
        std::lock_guard<std::mutex> lock(client.writeMutex);
        return client.alive && writeAll(client.fd, frame);
    }

    /// A frame from unit `elementId`, encoded into the client's own buffer.
    bool writeUnitFrame(Client& client, std::uint32_t elementId, std::span<const std::uint8_t> frame)
    {
        // Taken before encoding, unlike in `write`, because the buffer itself is shared by the
        // threads that deliver unit frames.
        std::lock_guard<std::mutex> lock(client.writeMutex);
        std::vector<std::uint8_t>& out = client.unitFrameBuffer;
        beginServiceFrame(ServiceMessage::FrameFromUnit, out);
        // The ID belongs to the payload, so the length written at the end includes it: a 13-byte
        // unit frame gives length 17 and 37 bytes on the wire with the 20-byte header.
        appendU32(out, elementId);
        out.insert(out.end(), frame.begin(), frame.end());
        finishServiceFrame(out);
        return client.alive && writeAll(client.fd, client.unitFrameBuffer);
    }

    // A snapshot whose shared pointers keep the clients alive, so callers can write to them after
    // `mutex` is released.
    std::vector<std::shared_ptr<Client>> serviceClients()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::shared_ptr<Client>> result;
        for (const auto& c : clients)
            if (c->alive && !c->supervisor)
                result.push_back(c);
        return result;
    }

    // A stopped service has no units. The host is asked after `mutex` is released, so other
    // threads are not held up meanwhile.
    std::vector<ConnectionEntry> units()
    {
        std::shared_ptr<SimUnitHost> h;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running)
                return {};
            h = host;
        }
        return h ? h->entries() : std::vector<ConnectionEntry>{};
    }

    void broadcastUnits()
    {
        // Both messages come from this one snapshot, so they agree: units 1000 and 1001 give a
        // UdpInfo of {2, 1000, 1001}. With the service stopped both carry a count of 0.
        const auto list = units();
        const auto payload = encodeUnitList(list);
        std::vector<std::uint8_t> ids;
        appendU32(ids, static_cast<std::uint32_t>(list.size()));
        for (const auto& e : list)
            appendU32(ids, e.getElementId());
        for (const auto& c : serviceClients()) {
            write(*c, ServiceMessage::UnitList, payload);
            write(*c, ServiceMessage::UdpInfo, ids);
        }
    }

    /// The rule of the runtime's incompatible units: a unit whose software
    /// status is 0 or whose version the deployment does not accept.
    bool incompatible()
    {
        std::uint32_t scripted = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Copied in its own scope because `units` below locks the same mutex.
            scripted = scriptedIncompatible;
        }
        // A scripted value overrides the units: 0 gives false, 1 gives true, and 2 (FollowUnits)
        // goes on to examine them.
        if (scripted != ServiceAlarm::FollowUnits)
            return scripted != 0;
        for (const auto& e : units())
            if (e.getSWStatus() == 0 || !JOXConfigManager::isUnitVersionValid(e, true))
                return true;
        return false;
    }

    bool duplicateIds()
    {
        std::uint32_t scripted = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            scripted = scriptedDuplicateIds;
        }
        if (scripted != ServiceAlarm::FollowUnits)
            return scripted != 0;
        // `insert` reports false for an ID already present: with 1000, 1001, 1000 the third
        // insertion fails and the answer is true.
        std::set<std::uint32_t> seen;
        for (const auto& e : units())
            if (!seen.insert(e.getElementId()).second)
                return true;
        return false;
    }

    // Reaches clients of both listeners. The list is copied first so that a slow socket does not
    // block threads waiting for `mutex`.
    void broadcast(std::uint32_t type, const std::vector<std::uint8_t>& payload)
    {
        std::vector<std::shared_ptr<Client>> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.assign(clients.begin(), clients.end());
        }
        for (const auto& c : all)
            if (c->alive)
                write(*c, type, payload);
    }

    /// A stopped service closes its port (the accept loop) and drops its
    /// clients, as a service process that ended would.
    void dropServiceClients()
    {
        for (const auto& c : serviceClients()) {
            // Held so that the client's thread cannot close the descriptor between the check and
            // the shutdown. Shutting down instead of closing ends that thread's blocking read, and
            // the thread then closes the descriptor itself.
            std::lock_guard<std::mutex> lock(c->writeMutex);
            if (c->alive)
                ::shutdown(c->fd, SHUT_RDWR);
        }
    }

    void broadcastAlarm(std::uint32_t state)
    {
        std::vector<std::shared_ptr<Client>> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.assign(clients.begin(), clients.end());
        }
        for (const auto& c : all)
            if (c->alive)
                write(*c, ServiceMessage::Alarm, words({ServiceAlarm::ServiceState, state}));
    }

    void deliver(std::uint32_t elementId, std::vector<std::uint8_t> frame)
    {
        std::shared_ptr<Client> target;
        // Byte 12 holds the number that pairs a reply with its request. A shorter frame has no
        // such byte, and 0 means unnumbered; both go to all service clients, as does a reply whose
        // asker is gone.
        if (frame.size() >= 13 && frame[12] != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = routes.find({elementId, frame[12]});
            if (it != routes.end())
                target = it->second.lock();
        }
        // A numbered reply goes to whoever asked; anything else to everyone.
        if (target) {
            (void)writeUnitFrame(*target, elementId, frame);
            return;
        }
        for (const auto& c : serviceClients())
            (void)writeUnitFrame(*c, elementId, frame);
    }

    void setRunning(bool on, bool fresh)
    {
        std::shared_ptr<SimUnitHost> old;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Starting a running service or stopping a stopped one does nothing and sends no
            // messages; `fresh` forces a new host even when already running.
            if (on == running && !fresh)
                return;
            running = on;
            if (!on || fresh) {
                // Moved out here and stopped after the lock is released, because the host's sinks
                // lock `mutex` too and a stop that waits for them would otherwise hang.
                old = std::move(host);
                host.reset();
            }
            if (on && !host) {
                host = std::make_shared<SimUnitHost>(scenario);
                // Both sinks are set before `start`, so the first frames find them. They hold a
                // bare `this`, so the host must be stopped before the Impl goes away.
                host->setFrameSink([this](std::uint32_t id, std::vector<std::uint8_t> f) { deliver(id, std::move(f)); });
                host->setChangeSink([this] { broadcastUnits(); });
                host->start();
            }
        }
        if (old)
            old->stop();
        JOX_LOG(LogLevel::Info, "Simulated service " << (on ? "running" : "stopped"));
        // Sent before the clients are dropped, so on a stop they are sent the empty list and the
        // stopped state before their connection ends.
        broadcastUnits();
        broadcastAlarm(on ? 1 : 0);
        if (!on)
            dropServiceClients();
    }

    using ClientPtr = std::shared_ptr<Client>;
    using Payload = std::vector<std::uint8_t>;
    /// One handler per message a client may send.
    using Handler = void (Impl::*)(const ClientPtr& client, const Payload& payload);

    void onStatus(const ClientPtr& client, const Payload&)
    {
        bool on = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            on = running;
        }
        // A stopped service answers 0 even when the flag is scripted to 1.
        const bool flag = on && incompatible();
        // The flag is padded to four bytes because the protocol forbids payloads of 1 to 3 bytes.
        write(*client, ServiceMessage::Status, {static_cast<std::uint8_t>(flag ? 1 : 0), 0, 0, 0});
    }

    void onScriptAlarm(const ClientPtr&, const Payload& payload)
    {
        if (payload.size() != 8)
            return;
        const std::uint32_t key = readU32At(payload, 0);
        const std::uint32_t state = readU32At(payload, 4);
        // Other keys are passed on as given and not remembered, so a client that connects later
        // does not hear of them.
        if (key != ServiceAlarm::DuplicateIds) {
            broadcast(ServiceMessage::Alarm, words({key, state}));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            scriptedDuplicateIds = state;
        }
        // Sends the resulting state, not the scripted one: state 2 while two units share ID 1000
        // goes out as 1. The lock is released above because `duplicateIds` takes it again.
        broadcast(ServiceMessage::Alarm, words({key, duplicateIds() ? 1u : 0u}));
    }

    void onScriptIncompatible(const ClientPtr&, const Payload& payload)
    {
        if (payload.size() != 4)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing is sent here; clients see the new flag in the answer to their next Status
        // request.
        scriptedIncompatible = readU32At(payload, 0);
    }

    void onHeartbeat(const ClientPtr& client, const Payload&) { write(*client, ServiceMessage::Heartbeat); }
    void onStop(const ClientPtr&, const Payload&) { setRunning(false, false); }
    void onStart(const ClientPtr&, const Payload&) { setRunning(true, false); }

    void onRestart(const ClientPtr&, const Payload&)
    {
        // Stopping first drops the service clients, as a real restart would. If the service was
        // already stopped this call does nothing, and the next still starts a new host.
        setRunning(false, false);
        setRunning(true, true);
    }

    void onTerminate(const ClientPtr&, const Payload&)
    {
        std::vector<ClientPtr> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.assign(clients.begin(), clients.end());
        }
        // Supervisor clients are told before the waiter is woken, since the woken program may call
        // `stop` and end their connections.
        for (const auto& c : all)
            if (c->alive && c->supervisor)
                write(*c, ServiceMessage::Terminate);
        requestTerminate();
    }

    void onUnitListRequest(const ClientPtr& client, const Payload&)
    {
        write(*client, ServiceMessage::UnitList, encodeUnitList(units()));
    }

    void onFrameToUnit(const ClientPtr& client, const Payload& payload)
    {
        // Four bytes of unit ID and at least 13 of frame, so that frame byte 12, payload byte 16,
        // can be read below.
        if (payload.size() < 4 + 13)
            return;
        const std::uint32_t id = readU32At(payload, 0);
        std::shared_ptr<SimUnitHost> h;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running)
                return;
            h = host;
            // Recorded before the frame is submitted, so that even an immediate reply finds its
            // asker. The lock is released before `submit` because `deliver` takes it.
            if (payload[4 + 12] != 0)
                routes[{id, payload[4 + 12]}] = client;
        }
        if (h)
            h->submit(id, std::span<const std::uint8_t>(payload).subspan(4));
    }

    std::shared_ptr<SimUnitHost> currentHost()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return host;
    }

    void onJournalRequest(const ClientPtr& client, const Payload& payload)
    {
        if (payload.size() != 4)
            return;
        const std::uint32_t id = readU32At(payload, 0);
        const auto h = currentHost();
        const auto unit = h ? h->unit(id) : nullptr;
        // A stopped service or an unknown ID is answered with an empty journal, so the client is
        // not left waiting.
        write(*client, ServiceMessage::Journal,
              encodeJournal(id, unit ? unit->journal() : std::vector<std::vector<std::uint8_t>>{}));
    }

    /// A unit reports a change of its own, as when its panel is used.
    void onScriptAnnounce(const ClientPtr& client, const Payload& payload)
    {
        // The message type travels as a u32 but is used as one byte; a value above 255 is dropped
        // without an answer rather than cut down to another type. Exactly 8 bytes is valid and
        // gives an empty body.
        if (payload.size() < 8 || readU32At(payload, 4) > 0xFF)
            return;
        const std::uint32_t id = readU32At(payload, 0);
        const auto h = currentHost();
        const std::vector<std::uint8_t> body(payload.begin() + 8, payload.end());
        const bool ok = h && h->announce(id, static_cast<std::uint8_t>(readU32At(payload, 4)), body);
        write(*client, ServiceMessage::AnnounceResult, words({id, ok ? 1u : 0u}));
    }

    void onFaultRequest(const ClientPtr& client, const Payload& payload)
    {
        FaultRequest request;
        if (!decodeFaultRequest(payload, request))
            return;
        const auto h = currentHost();
        const auto unit = h ? h->unit(request.elementId) : nullptr;
        // Stays false for an unknown unit, a stopped service or an unknown kind, and the client is
        // told so. A payload that cannot be decoded gets no answer.
        bool ok = false;
        if (unit && request.kind == ClearFaultsCode) {
            unit->clearFaults();
            ok = true;
        } else if (unit && request.kind <= static_cast<std::uint8_t>(SimFault::lastKind)) {
            SimFault fault{static_cast<SimFault::Kind>(request.kind), request.messageType, request.delayMs,
                           request.count};
            fault.cause = request.cause;
            unit->addFault(fault);
            ok = true;
        }
        write(*client, ServiceMessage::FaultResult, words({request.elementId, ok ? 1u : 0u}));
    }

    /// Messages of other types are ignored.
    static const std::map<std::uint32_t, Handler>& handlers()
    {
        // Built once, on first use, and not changed afterwards, so client threads read it without
        // a lock. Both listeners share it: a Stop or Start works on the service port too.
        static const std::map<std::uint32_t, Handler> table{
            {ServiceMessage::Status, &Impl::onStatus},
            {ServiceMessage::ScriptAlarm, &Impl::onScriptAlarm},
            {ServiceMessage::ScriptIncompatible, &Impl::onScriptIncompatible},
            {ServiceMessage::Heartbeat, &Impl::onHeartbeat},
            {ServiceMessage::StopService, &Impl::onStop},
            {ServiceMessage::Stop, &Impl::onStop},
            {ServiceMessage::Start, &Impl::onStart},
            {ServiceMessage::Restart, &Impl::onRestart},
            {ServiceMessage::Terminate, &Impl::onTerminate},
            {ServiceMessage::UnitListRequest, &Impl::onUnitListRequest},
            {ServiceMessage::FrameToUnit, &Impl::onFrameToUnit},
            {ServiceMessage::JournalRequest, &Impl::onJournalRequest},
            {ServiceMessage::FaultRequest, &Impl::onFaultRequest},
            {ServiceMessage::ScriptAnnounce, &Impl::onScriptAnnounce},
        };
        return table;
    }

    // Runs on the client's own thread, so a client's messages are handled one at a time, in the
    // order sent.
    void handle(const ClientPtr& client, std::uint32_t type, const Payload& payload)
    {
        const auto& table = handlers();
        const auto it = table.find(type);
        if (it != table.end())
            (this->*(it->second))(client, payload);
    }

    void serve(const std::shared_ptr<Client>& client)
    {
        // A service client is sent the unit list and the ID alarm without asking; a supervisor
        // client gets nothing until it asks or something changes.
        if (!client->supervisor) {
            write(*client, ServiceMessage::UnitList, encodeUnitList(units()));
            write(*client, ServiceMessage::Alarm, words({ServiceAlarm::DuplicateIds, duplicateIds() ? 1u : 0u}));
        }
        ServiceHeader header;
        std::vector<std::uint8_t> payload;
        ServiceFrameReader reader(client->fd);
        while (reader.next(header, payload))
            handle(client, header.type, payload);
        {
            // Writers check `alive` under this lock, so none can send to the descriptor after it
            // is closed and its number possibly given to another connection.
            std::lock_guard<std::mutex> lock(client->writeMutex);
            client->alive = false;
            ::close(client->fd);
            client->fd = -1;
        }
        // Set last, so the thread that joins waits just for this function to return.
        client->finished = true;
    }

    /// Joins the threads of clients that left and drops them.
    void reapFinished()
    {
        // Holds the clients until they are joined, since destroying a joinable `std::thread` ends
        // the program. Both accept loops come here; erasing under `mutex` gives each finished
        // client to one of them, so it is not joined twice.
        std::list<std::shared_ptr<Client>> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = clients.begin(); it != clients.end();) {
                if ((*it)->finished) {
                    done.push_back(*it);
                    it = clients.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& c : done)
            if (c->thread.joinable())
                c->thread.join();
    }

    /// Waits `delay` or until stop; false when stopping.
    bool pause(std::chrono::milliseconds delay)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a stop that came before the wait as well as spurious wakeups.
        return !stopWake.wait_for(lock, delay, [&] { return stopping; });
    }

    void acceptLoop(int listenFd, bool supervisor)
    {
        bool refusing = false;
        for (;;) {
            bool on = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    return;
                on = running;
            }
            // Only this thread opens and closes the service port after start.
            if (!supervisor) {
                // Closing the port while stopped makes new connections be refused, as if no
                // service process were there.
                if (!on && serviceFd >= 0) {
                    ::close(serviceFd);
                    serviceFd = -1;
                } else if (on && serviceFd < 0) {
                    serviceFd = listenLoopback(servicePort);
                }
                listenFd = serviceFd;
                // Either the service is stopped or its port could not be bound; both are tried
                // again after 20 ms.
                if (listenFd < 0) {
                    ::poll(nullptr, 0, 20);
                    continue;
                }
            }
            reapFinished();
            pollfd p{listenFd, POLLIN, 0};
            // The 100 ms limit lets the loop notice a stop, a change of run state or a finished
            // client when nobody connects.
            if (::poll(&p, 1, 100) != 1)
                continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // Saved at once, because later calls such as logging may overwrite `errno`.
                const int error = errno;
                if (error == EINTR || error == ECONNABORTED || error == EAGAIN)
                    continue;
                // Out of descriptors or memory: the connection stays queued
                // and the socket stays readable, so wait for clients to leave
                // instead of asking again at once.
                if (!refusing)
                    JOX_LOG(LogLevel::Error, "Simulated service cannot accept a connection: " << std::strerror(error)
                                                                                               << "; retrying");
                // Limits the log to one error per spell of failures and one message when it ends,
                // however many retries lie between.
                refusing = true;
                if (!pause(std::chrono::milliseconds(100)))
                    return;
                continue;
            }
            if (refusing)
                JOX_LOG(LogLevel::Info, "Simulated service accepts connections again.");
            refusing = false;
            // Sends small frames at once instead of holding them back to be joined with later
            // data.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto client = std::make_shared<Client>();
            client->fd = fd;
            client->supervisor = supervisor;
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            // The service may have stopped during the wait above. Checking under the lock that
            // adds the client means it is either refused here or already listed when
            // `dropServiceClients` looks.
            if (!supervisor && !running) {
                ::close(fd);
                continue;
            }
            // `mutex` stays held until the thread is stored, so `reapFinished` cannot see a client
            // that has already finished but whose `thread` is not yet set.
            clients.push_back(client);
            client->thread = std::thread([this, client] { serve(client); });
        }
    }

    /// Removes the port file while it names this supervisor's port: another
    /// service of the same data folder may have written its own since.
    void removeOwnPortFile()
    {
        // While held, it spans the check and the removal, so a service taking the same lock cannot
        // write its port in between.
        const auto lock = vexo::os::FileLock::acquire(vexo::os::lockPathBeside(portFile));
        if (!lock.held())
            JOX_LOG(LogLevel::Warning, "Simulated supervisor: " << lock.error());
        int named = 0;
        if (!fileExists(portFile))
            return;
        // A file that cannot be read as a port is left in place too.
        if (!InterProcessHelper::readPortFromFile(portFile, named) || named != supervisorPort) {
            JOX_LOG(LogLevel::Info, "Simulated supervisor leaves " << portFile << ": it names another port");
            return;
        }
        if (!removeFile(portFile))
            JOX_LOG(LogLevel::Warning, "Simulated supervisor could not remove " << portFile);
    }

    void requestTerminate()
    {
        {
            // Changing the flag under the lock keeps a waiter that has just checked it from
            // missing the notification.
            std::lock_guard<std::mutex> lock(mutex);
            terminate = true;
        }
        terminateWake.notify_all();
    }
};

SimService::SimService(Scenario scenario) : impl_(std::make_unique<Impl>(std::move(scenario))) {}

SimService::~SimService()
{
    // Joins the threads before the Impl they use is destroyed.
    stop();
}

// Opens both ports, publishes the supervisor's and starts the threads. The supervisor gets one of
// the 20 ports after `servicePort`, up to 65535: for 65530 the candidates are 65531 to 65535. On
// false, `error` is set and no socket stays open.
bool SimService::start(std::uint16_t servicePort, std::string& error)
{
    Impl& d = *impl_;
    d.servicePort = servicePort;
    d.serviceFd = listenLoopback(servicePort);
    if (d.serviceFd < 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(servicePort);
        return false;
    }
    // The supervisor takes the next free port from service port + 1 and
    // tells the programs which one through the port file.
    for (std::uint32_t port = servicePort + 1u; port <= std::min<std::uint32_t>(servicePort + 20u, 65535u); ++port) {
        d.supervisorFd = listenLoopback(static_cast<std::uint16_t>(port));
        if (d.supervisorFd >= 0) {
            d.supervisorPort = static_cast<std::uint16_t>(port);
            break;
        }
    }
    if (d.supervisorFd < 0) {
        ::close(d.serviceFd);
        d.serviceFd = -1;
        error = "cannot listen on a supervisor port after " + std::to_string(servicePort);
        return false;
    }
    // Set after both ports are open, so after a failed start it is still empty and `stop` leaves
    // the port file alone.
    d.portFile = InterProcessHelper::getSupervisorFilePath();
    std::error_code ec;
    // The error code keeps this from throwing; a folder that could not be made shows up as the
    // failed write below.
    std::filesystem::create_directories(std::filesystem::path(d.portFile).parent_path(), ec);
    {
        const auto lock = vexo::os::FileLock::acquire(vexo::os::lockPathBeside(d.portFile));
        if (!writeFileAtomically(d.portFile, std::to_string(d.supervisorPort) + "\n"))
            JOX_LOG(LogLevel::Error, "Simulated supervisor cannot write " << d.portFile);
    }
    // Must come before the service accept thread, which would close the port just opened if it
    // found `running` false.
    d.setRunning(true, false);
    d.serviceAccept = std::thread([&d] { d.acceptLoop(d.serviceFd, false); });
    d.supervisorAccept = std::thread([&d] { d.acceptLoop(d.supervisorFd, true); });
    return true;
}

void SimService::stop()
{
    Impl& d = *impl_;
    std::shared_ptr<SimUnitHost> host;
    std::list<std::shared_ptr<Impl::Client>> clients;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // A second call, such as the destructor's after an explicit stop, returns at once.
        // `stopping` is not reset, so the object cannot be started again.
        if (d.stopping)
            return;
        d.stopping = true;
        d.terminate = true;
        host = std::move(d.host);
        d.running = false;
    }
    d.terminateWake.notify_all();
    d.stopWake.notify_all();
    if (host)
        host->stop();
    // After both joins no new connection can be added, so the list copied below is complete.
    if (d.serviceAccept.joinable())
        d.serviceAccept.join();
    if (d.supervisorAccept.joinable())
        d.supervisorAccept.join();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        clients = d.clients;
        d.clients.clear();
    }
    // Wakes each client's thread, which closes its own descriptor.
    for (const auto& c : clients) {
        std::lock_guard<std::mutex> lock(c->writeMutex);
        if (c->alive)
            ::shutdown(c->fd, SHUT_RDWR);
    }
    // Joined without holding `mutex`, because a handler still running may need it to finish.
    for (const auto& c : clients)
        if (c->thread.joinable())
            c->thread.join();
    // Closed after the accept threads have ended, as they poll these descriptors without a lock.
    if (d.serviceFd >= 0)
        ::close(d.serviceFd);
    if (d.supervisorFd >= 0)
        ::close(d.supervisorFd);
    d.serviceFd = d.supervisorFd = -1;
    // A port file that cannot be removed is taken for a stale one by the next
    // start, which replaces it.
    if (!d.portFile.empty())
        d.removeOwnPortFile();
}

void SimService::waitForTerminate()
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Returns at once if termination was requested earlier or `stop` has run, since the flag stays
    // set.
    impl_->terminateWake.wait(lock, [&] { return impl_->terminate; });
}

void SimService::requestTerminate()
{
    // Wakes the waiter and closes nothing; connections last until `stop`. It locks a mutex, so it
    // must not be called from a signal handler.
    impl_->requestTerminate();
}

std::uint16_t SimService::supervisorPort() const
{
    // 0 until `start` has found a supervisor port.
    return impl_->supervisorPort;
}

} // namespace JOX::sim
