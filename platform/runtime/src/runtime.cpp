/*
 * Connects plug-in code to units through one backend, taking frames down to it and bringing
 * replies and unit changes back. A numbered frame leaves a claim under its unit and sequence
 * number; an incoming reply is matched with a claim and then goes to a blocked sender, to
 * listeners, or nowhere when the runtime asked for itself. Listener callbacks run on a dispatch
 * thread fed by a queue, but a blocked sender may be served directly from the backend's thread
 * while that queue is idle. lifeMutex_ guards connecting and disconnecting, registryMutex_ claims,
 * waiters and listeners, queueMutex_ the events.
 */
#include "runtime_p.h"

#include "unit_link_p.h"
#include "units_p.h"

#include <unit/message_header.h>
#include <unit/reply_decoder.h>
#include <unit/reply_messages.h>
#include <unit/simple_seq_generator.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace JOX::detail {
namespace {

constexpr std::uint16_t defaultServicePort = 50166;

// Without the variable, or with a word other than these three, the mode stays at the default of
// RuntimeOptions. The comparison is exact, so "Direct" with a capital letter is ignored.
RuntimeOptions optionsFromEnvironment()
{
    RuntimeOptions options;
    if (const char* mode = std::getenv("VEXO_RUNTIME_MODE")) {
        if (std::strcmp(mode, "direct") == 0)
            options.mode = RuntimeOptions::Mode::Direct;
        else if (std::strcmp(mode, "service") == 0)
            options.mode = RuntimeOptions::Mode::Service;
        else if (std::strcmp(mode, "none") == 0)
            options.mode = RuntimeOptions::Mode::None;
    }
    if (const char* scenario = std::getenv("VEXO_SIM_SCENARIO"))
        options.scenarioPath = scenario;
    return options;
}

std::uint16_t servicePort()
{
    try {
        const int port = ConfigReader::getInstance()->getInt(ConfigKeys::NetworkServicePort, true, ConfigSource::User);
        // The range is checked before the cast to 16 bits, which would otherwise turn 65537 into
        // port 1. A value out of range ends at the default port, as an exception does.
        if (port >= 1 && port <= 65535)
            return static_cast<std::uint16_t>(port);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception caught during service port generation: " << e.what());
    }
    return defaultServicePort;
}

// Each criterion holds when it is a wildcard or equals the entry's value. 0xFFFE and 0xFFFF are
// wildcards for all three, 255 for the hardware type alone. For example, vendor 0xFFFF, type 12
// and version 0xFFFE pick all entries of type 12, whatever their vendor and version.
bool matches(const ConnectionEntry& e, std::uint32_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion)
{
    const bool anyVendor = vendorId == 0xFFFE || vendorId == 0xFFFF;
    const bool anyType = hwType == 255 || hwType == 0xFFFE || hwType == 0xFFFF;
    const bool anyVersion = hwVersion == 0xFFFE || hwVersion == 0xFFFF;
    return (anyVendor || e.getVendorId() == vendorId) && (anyType || e.getHWType() == hwType) &&
           (anyVersion || e.getHWVersion() == hwVersion);
}

// A claim outlives its send (or the end of its waiter's wait) by this much:
// long enough for any late reply, short enough for the numbers to come free.
constexpr auto claimLifetime = std::chrono::seconds(10);

// The type of the request a frame carries: the inner type of a wrapped one.
std::uint8_t requestTypeOf(std::span<const std::uint8_t> frame)
{
    // The inner type is the second byte after the header, hence the two extra bytes asked for. A
    // wrapper too short to hold it counts as its outer type.
    if (frame.size() >= MessageFrame::HeaderSize + 2 && frame[1] == MessageFrame::ChannelWrapperType)
        return frame[MessageFrame::HeaderSize + 1];
    return frame[1];
}

// Whether `reply` can be the answer to a request of `requestType`; a reply
// type of unknown origin can answer any.
bool answers(const IReplyMessage& reply, std::uint8_t requestType)
{
    // A generic reply names the request type it answers, so that decides before its own type is
    // looked at.
    if (const auto* generic = dynamic_cast<const GenericReply*>(&reply))
        return generic->getAnsweredType() == requestType;
    switch (reply.getType()) {
    case MessageType::HwConfig8:
        return requestType == MessageType::HwConfigQuery8;
    case MessageType::HwConfig16:
        return requestType == MessageType::HwConfigQuery16;
    case ReplyType::ConfigExtValue:
        return requestType == MessageType::ConfigExtRead;
    case ReplyType::ConfigExtSetResult:
        return requestType == MessageType::ConfigExtSet;
    case ReplyType::TunnelPart:
        return requestType == MessageType::BootloaderConnector || requestType == MessageType::BootloaderPartRequest;
    default:
        return true;
    }
}

/// Copies of `from`, each constructed as a copy in place: a list of a
/// thousand units is handed out every second, and default entries assigned
/// over cost twice.
std::shared_ptr<ConnectionEntry[]> copiedEntries(const std::vector<const ConnectionEntry*>& from)
{
    const std::size_t count = from.size();
    auto* storage = static_cast<ConnectionEntry*>(::operator new(sizeof(ConnectionEntry) * count));
    // Counts the finished copies, so that a copy constructor that throws leads to the destruction
    // of exactly those and then to the release of the raw memory.
    std::size_t made = 0;
    auto destroy = [](ConnectionEntry* entries, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            entries[i].~ConnectionEntry();
        ::operator delete(entries);
    };
    try {
        for (; made < count; ++made)
            new (storage + made) ConnectionEntry(*from[made]);
    } catch (...) {
        destroy(storage, made);
        throw;
    }
    // The memory came from a plain operator new, so the array needs this deleter, which knows the
    // count, in place of the default delete[].
    return std::shared_ptr<ConnectionEntry[]>(storage, [destroy, count](ConnectionEntry* entries) { destroy(entries, count); });
}

std::shared_ptr<ConnectionEntry[]> toArray(const std::vector<ConnectionEntry>& list)
{
    if (list.empty())
        return nullptr;
    std::shared_ptr<ConnectionEntry[]> array(new ConnectionEntry[list.size()]);
    std::copy(list.begin(), list.end(), array.get());
    return array;
}

} // namespace

Runtime& Runtime::instance()
{
    // Never destroyed: proxies and elements handed out may outlive static
    // destruction order.
    static Runtime* runtime = new Runtime();
    return *runtime;
}

// Only counts a user; connecting is left to start. Each setup needs its own release, because the
// count decides when the connection ends.
bool Runtime::setup(std::uint32_t, std::uint32_t, const char* clientName, std::uint32_t)
{
    std::lock_guard<std::mutex> lock(lifeMutex_);
    ++users_;
    JOX_LOG(LogLevel::Info, "JOX::IConnectionManager::setup: client " << (clientName ? clientName : "(plug-in)")
                                                                      << ", users: " << users_);
    return true;
}

bool Runtime::start()
{
    std::lock_guard<std::mutex> lock(lifeMutex_);
    // Connects on the first call; later calls just report the state. The flag is set even when no
    // backend came up, so another attempt needs a release that brings the user count to zero
    // first.
    if (!started_) {
        connectLocked();
        started_ = true;
    }
    const auto backend = currentBackend();
    return backend && backend->connectionType() != ConnectionType::None;
}

void Runtime::release()
{
    std::lock_guard<std::mutex> lock(lifeMutex_);
    // A surplus release cannot take the count below zero. With two users the first release leaves
    // 1 and the connection stays; the second reaches 0 and disconnects.
    if (users_ > 0)
        --users_;
    if (users_ == 0 && started_) {
        disconnectLocked();
        started_ = false;
    }
}

bool Runtime::configure(const RuntimeOptions& options)
{
    std::lock_guard<std::mutex> lock(lifeMutex_);
    if (started_)
        return false;
    options_ = options;
    // From here on the environment variables are no longer consulted, for later connects either.
    optionsGiven_ = true;
    return true;
}

void Runtime::connectLocked()
{
    if (!optionsGiven_)
        options_ = optionsFromEnvironment();
    {
        // The queue is opened before any thread or backend starts, since post drops events while
        // dispatching_ is false. The new generation number tells a dispatcher left over from an
        // earlier connection to end.
        std::lock_guard<std::mutex> queueLock(queueMutex_);
        dispatching_ = true;
        delivering_ = false;
        ++generation_;
        queue_.clear();
    }
    const std::uint64_t generation = generation_;
    dispatcher_ = std::thread([this, generation] { dispatchLoop(generation); });

    // Runs on a backend thread. handToWaiter only reads the frame, so it can still be moved into
    // the queue when no waiter takes it.
    auto frames = [this](std::uint32_t id, std::vector<std::uint8_t> frame) {
        if (!handToWaiter(id, frame))
            post({false, id, std::move(frame)});
    };
    auto changes = [this] { post({true, 0, {}}); };
    const auto mode = options_.mode;
    std::shared_ptr<Backend> backend;
    if (mode == RuntimeOptions::Mode::Service || mode == RuntimeOptions::Mode::Auto) {
        const ServiceSettings settings{servicePort(), options_.connectTimeoutMs, options_.serviceAnswerTimeoutMs,
                                       options_.replyTimeoutMs, options_.reconnectDelayMs};
        ServiceFailure failure;
        backend = makeServiceBackend(settings, frames, changes, failure);
        if (backend)
            JOX_LOG(LogLevel::Info, "Runtime connected to the local service on port " << settings.port << ".");
        else
            JOX_LOG(failure.wrongPeer ? LogLevel::Warning : LogLevel::Info,
                    "Runtime: no local service: " << failure.text
                                                  << (mode == RuntimeOptions::Mode::Auto
                                                          ? "; simulating units in this process."
                                                          : "; no units."));
    }
    // Mode Auto arrives here with no backend when the service did not answer, and falls back to
    // simulation. Mode Service does not, and is left without units.
    if (!backend && (mode == RuntimeOptions::Mode::Direct || mode == RuntimeOptions::Mode::Auto)) {
        std::string error;
        backend = makeDirectBackend(options_.scenarioPath, options_.scenarioText, frames, changes, error);
        if (!backend)
            JOX_LOG(LogLevel::Error, "Runtime cannot simulate units: " << error << "; no units.");
    }
    setBackend(std::move(backend));
    if (mode == RuntimeOptions::Mode::None)
        JOX_LOG(LogLevel::Info, "Runtime looks for no units (mode none).");
    // Makes listeners look at the unit set of the new connection. It follows setBackend so that a
    // listener asking for units from its callback finds the new backend.
    post({true, 0, {}});
}

void Runtime::disconnectLocked()
{
    // The sender still reaches the backend here (it does not take
    // lifeMutex_), so what plug-ins queued last goes out before it ends.
    stopUnitLinkFrames();
    if (const auto backend = currentBackend()) {
        // The backend stops while the queue is still open, and once stop returns it calls no sink,
        // so it adds nothing after the clearing below. Calls that already hold a copy of the
        // pointer keep the object alive until they finish.
        backend->stop();
        setBackend(nullptr);
    }
    {
        std::lock_guard<std::mutex> queueLock(queueMutex_);
        dispatching_ = false;
        queue_.clear();
    }
    queueWake_.notify_all();
    // The last release may come from a listener running on the dispatch
    // thread itself: that thread ends on its own once the callback returns.
    if (dispatcher_.joinable()) {
        if (dispatcher_.get_id() == std::this_thread::get_id())
            dispatcher_.detach();
        else
            dispatcher_.join();
    }
    // Whoever still waits for a reply gives up now.
    std::lock_guard<std::mutex> registryLock(registryMutex_);
    for (auto& [token, waiter] : waiters_)
        waiter->done = true;
    waiterWake_.notify_all();
}

int Runtime::getConnectionType() const
{
    const auto backend = currentBackend();
    return backend ? backend->connectionType() : ConnectionType::None;
}

void Runtime::getConnectedUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint32_t vendorId,
                                std::uint16_t hwType, std::uint16_t hwVersion, std::uint16_t& count)
{
    count = 0;
    units.reset();
    const auto backend = currentBackend();
    if (!backend)
        return;
    // The backend's list is shared, not copied: only the matches are.
    const auto all = backend->entries();
    // The pointers lead into the shared list, which `all` keeps alive until the copies are made.
    std::vector<const ConnectionEntry*> picked;
    picked.reserve(all->size());
    for (const ConnectionEntry& e : *all)
        if (picked.size() < 0xFFFF && matches(e, vendorId, hwType, hwVersion))
            picked.push_back(&e);
    if (picked.empty())
        return;
    units = copiedEntries(picked);
    count = static_cast<std::uint16_t>(picked.size());
}

void Runtime::getIncompatibleUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint16_t& count,
                                   std::uint16_t vendorId)
{
    std::shared_ptr<ConnectionEntry[]> all;
    std::uint16_t total = 0;
    getConnectedUnits(all, vendorId, 0xFFFF, 0xFFFF, total);
    std::vector<ConnectionEntry> list;
    for (std::uint16_t i = 0; i < total; ++i)
        if (all[i].getSWStatus() == 0 || !JOXConfigManager::isUnitVersionValid(all[i], true))
            list.push_back(all[i]);
    count = static_cast<std::uint16_t>(list.size());
    units = toArray(list);
}

bool Runtime::getConnectionEntry(std::shared_ptr<ConnectionEntry>& entry, std::uint32_t elementId)
{
    entry.reset();
    const auto backend = currentBackend();
    // The backend fills a fresh object that belongs to the caller, who sees no later change of the
    // unit through it. On failure the caller's pointer stays empty.
    auto found = std::make_shared<ConnectionEntry>();
    if (backend && backend->entry(elementId, *found))
        entry = std::move(found);
    return entry != nullptr;
}

bool Runtime::hasUnit(std::uint32_t elementId) const
{
    const auto backend = currentBackend();
    return backend && backend->hasUnit(elementId);
}

bool Runtime::getProxy(std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId)
{
    proxy.reset();
    // Presence is checked at this moment only. The proxy is given the ID, and the unit may leave
    // while the proxy is still held.
    if (hasUnit(elementId))
        proxy = std::make_shared<UnitProxy>(*this, elementId);
    return proxy != nullptr;
}

bool Runtime::getElement(std::shared_ptr<IUnitElement>& element, std::uint32_t elementId)
{
    element.reset();
    if (hasUnit(elementId))
        element = std::make_shared<UnitElement>(*this, elementId);
    return element != nullptr;
}

void Runtime::addUpdateListener(IUpdateListener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<std::mutex> lock(registryMutex_);
    // Each registration has its own token, so a listener added twice is called twice per change,
    // while a single removal drops both registrations.
    updateListeners_[nextToken_++] = listener;
}

// Takes the listener out first, so no new callback can begin for it, then waits for one that is
// already running.
void Runtime::removeUpdateListener(IUpdateListener* listener)
{
    std::unique_lock<std::mutex> lock(registryMutex_);
    std::erase_if(updateListeners_, [&](const auto& item) { return item.second == listener; });
    waitForCallback(listener, lock);
}

// Reads and logs the two settings. The result depends on the current connection alone, so a failed
// read is logged without changing it.
bool Runtime::applyConnectionSettings()
{
    try {
        const int udp = ConfigReader::getInstance()->getInt(ConfigKeys::CoreProtocolsUdp, true, ConfigSource::User);
        const int usb = ConfigReader::getInstance()->getInt(ConfigKeys::CoreProtocolsUsb, true, ConfigSource::User);
        JOX_LOG(LogLevel::Info, "Connection settings: udp " << udp << ", usb " << usb);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return getConnectionType() != ConnectionType::None;
}

void Runtime::refresh()
{
    const auto backend = currentBackend();
    if (backend)
        backend->refresh();
}

// Hands out a counted reference, so callers use the backend without holding backendMutex_ and it
// outlives a disconnect that happens during their call.
std::shared_ptr<Backend> Runtime::currentBackend() const
{
    std::lock_guard<std::mutex> lock(backendMutex_);
    return backend_;
}

void Runtime::setBackend(std::shared_ptr<Backend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex_);
    backend_ = std::move(backend);
}

bool Runtime::sendFrame(std::uint32_t elementId, std::span<const std::uint8_t> frame)
{
    // The caller chose the sequence number, so the reply belongs to listeners. The claim ID 0 asks
    // sendClaimed to draw a new one.
    return sendClaimed(elementId, frame, nullptr, ClaimOwner::Listeners, 0);
}

// Takes the frame by value because sendClaimed writes a number of the runtime's choice into byte
// 12 of this buffer. The size check comes first, as that byte must exist.
bool Runtime::sendOwn(std::uint32_t elementId, std::vector<std::uint8_t> frame)
{
    if (frame.size() < MessageFrame::HeaderSize)
        return false;
    return sendClaimed(elementId, frame, &frame[12], ClaimOwner::Own, 0);
}

std::shared_ptr<IReplyMessage> Runtime::sendAndWait(std::uint32_t elementId, std::span<const std::uint8_t> frame,
                                                    std::uint32_t timeoutMs)
{
    // Sequence number 0 marks a frame without a claim, so no reply could be matched to it.
    if (frame.size() < MessageFrame::HeaderSize || frame[12] == 0) {
        // Nothing to wait for: the answer is empty whether it went out or not.
        (void)sendFrame(elementId, frame);
        return nullptr;
    }
    return waitClaimed(elementId, frame, nullptr, timeoutMs);
}

std::shared_ptr<IReplyMessage> Runtime::askOwn(std::uint32_t elementId, std::vector<std::uint8_t> frame,
                                               std::uint32_t timeoutMs)
{
    if (frame.size() < MessageFrame::HeaderSize)
        return nullptr;
    return waitClaimed(elementId, frame, &frame[12], timeoutMs);
}

// A non-null ownNumber means the runtime asks for itself: the number is then chosen while sending,
// and a late reply is kept from listeners. Null means the number already in the frame is used.
std::shared_ptr<IReplyMessage> Runtime::waitClaimed(std::uint32_t elementId, std::span<const std::uint8_t> frame,
                                                    std::uint8_t* ownNumber, std::uint32_t timeoutMs)
{
    const ClaimOwner owner = ownNumber ? ClaimOwner::OwnWaiter : ClaimOwner::CallerWaiter;
    // Queued replies are delivered by this very thread, so waiting here would hold up the reply
    // waited for. The frame still goes out, claimed as one that nobody waits for.
    if (isOnDispatchThread()) {
        JOX_LOG(LogLevel::Error, "JOX::IUnitProxy::sendAndWait called on the runtime's thread; not waiting.");
        sendClaimed(elementId, frame, ownNumber, ownNumber ? ClaimOwner::Own : ClaimOwner::Listeners, 0);
        return nullptr;
    }
    Waiter waiter;
    std::uint64_t token = 0;
    {
        // The waiter is registered before the send, since the reply may arrive on another thread
        // before the send returns. Its token doubles as the claim ID, which is how the reply finds
        // it.
        std::lock_guard<std::mutex> lock(registryMutex_);
        token = nextToken_++;
        waiters_[token] = &waiter;
    }
    const bool sent = sendClaimed(elementId, frame, ownNumber, owner, token);
    if (sent)
        awaitBriefly(waiter);
    std::unique_lock<std::mutex> lock(registryMutex_);
    // If the short spin already saw the reply, this returns at once. Because of that spin, even a
    // timeout of 0 gives the unit up to about 150 microseconds.
    if (sent)
        waiterWake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return waiter.done.load(); });
    // The waiter lives on this stack, and other threads reach it through the map under this lock,
    // so it must be removed before the function returns.
    waiters_.erase(token);
    // A late reply to the runtime's own request is swallowed rather than
    // handed to a listener of the program that uses the same number by then.
    if (sent && !waiter.reply)
        endClaimLocked({elementId, frame[12]}, token, owner == ClaimOwner::OwnWaiter);
    return waiter.reply;
}

void Runtime::awaitBriefly(const Waiter& waiter)
{
    // A unit on this machine answers within a few tens of microseconds: a
    // sender that stays awake that long (giving way to any thread that wants
    // its processor) takes the reply without being put to sleep and woken.
    constexpr auto spin = std::chrono::microseconds(150);
    const auto end = std::chrono::steady_clock::now() + spin;
    while (!waiter.done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

bool Runtime::sendClaimed(std::uint32_t elementId, std::span<const std::uint8_t> frame, std::uint8_t* ownNumber,
                          ClaimOwner owner, std::uint64_t claimId)
{
    const auto backend = currentBackend();
    if (!backend || frame.empty())
        return false;
    // Held across numbering, claiming and sending, so frames reach the backend in the order of
    // their claims even when several threads send.
    std::lock_guard<std::mutex> order(sendOrderMutex_);
    std::uint8_t sequence = 0;
    if (frame.size() >= MessageFrame::HeaderSize) {
        std::lock_guard<std::mutex> lock(registryMutex_);
        // The pointer refers to byte 12 of the same frame, so the number has to be written before
        // it is read below.
        if (ownNumber)
            *ownNumber = ownSequenceLocked(elementId);
        sequence = frame[12];
        if (sequence != 0) {
            if (claimId == 0)
                claimId = nextToken_++;
            // The claim is stored before the frame leaves, because a fast reply could otherwise
            // arrive and find none.
            addClaimLocked(elementId, sequence, {claimId, owner, requestTypeOf(frame), {}});
        }
    }
    const bool sent = backend->send(elementId, frame);
    // A frame that was not sent gets no reply; its claim would keep the number busy and could
    // catch the reply to another request.
    if (!sent && sequence != 0) {
        std::lock_guard<std::mutex> lock(registryMutex_);
        endClaimLocked({elementId, sequence}, claimId, false);
    }
    return sent;
}

// Draws numbers from the shared counter until one is free on this unit. A number is taken while an
// unexpired claim or a sequence listener uses it there; the same number on another unit does not
// matter.
std::uint8_t Runtime::ownSequenceLocked(std::uint32_t unit)
{
    const auto now = std::chrono::steady_clock::now();
    auto busy = [&](std::uint8_t sequence) {
        const auto it = claims_.find({unit, sequence});
        if (it != claims_.end())
            for (const Claim& claim : it->second)
                if (claim.expires > now)
                    return true;
        for (const auto& [token, r] : registrations_)
            if (r.bySequence && r.unit == unit && r.key == sequence)
                return true;
        return false;
    };
    std::uint8_t sequence = 0;
    // When every number is in use, the counter's next one it is.
    for (int tries = 0; tries < 255; ++tries) {
        sequence = SimpleSeqGenerator::getInstance()->next();
        if (!busy(sequence))
            break;
    }
    return sequence;
}

void Runtime::addClaimLocked(std::uint32_t unit, std::uint8_t sequence, Claim claim)
{
    const auto now = std::chrono::steady_clock::now();
    const bool waiter = claim.owner == ClaimOwner::CallerWaiter || claim.owner == ClaimOwner::OwnWaiter;
    // A claim with a waiter has no time limit, as the end of the wait settles it. Others lapse
    // after claimLifetime, so a reply 11 seconds after the send no longer finds its claim.
    claim.expires = waiter ? std::chrono::steady_clock::time_point::max() : now + claimLifetime;
    auto& pending = claims_[{unit, sequence}];
    // A caller that numbers a frame anew has given up on the earlier frame
    // of that number that it sent without waiting.
    const bool callers = claim.owner == ClaimOwner::Listeners || claim.owner == ClaimOwner::CallerWaiter;
    // Suppose a caller sends number 5 twice without waiting: the first claim goes, and a reply is
    // matched with the second request. Claims of waiters and of the runtime itself under number 5
    // stay.
    std::erase_if(pending, [&](const Claim& c) {
        return c.expires <= now || (callers && c.owner == ClaimOwner::Listeners);
    });
    pending.push_back(claim);
    // Lapsed claims are otherwise dropped only when their own unit and number come up again, so a
    // sweep every 1024 claims keeps unused ones from piling up.
    if (++claimsSinceSweep_ >= 1024)
        sweepClaimsLocked();
}

void Runtime::endClaimLocked(const ClaimKey& key, std::uint64_t id, bool keepAsOwn)
{
    const auto it = claims_.find(key);
    if (it == claims_.end())
        return;
    auto& pending = it->second;
    for (auto c = pending.begin(); c != pending.end(); ++c) {
        // Several requests may share a unit and number, so the key alone does not tell which claim
        // to end.
        if (c->id != id)
            continue;
        // The waiter is gone but its reply may still come. As an Own claim it absorbs that reply
        // for another claimLifetime, counted from now.
        if (keepAsOwn) {
            c->owner = ClaimOwner::Own;
            c->expires = std::chrono::steady_clock::now() + claimLifetime;
        } else {
            pending.erase(c);
        }
        break;
    }
    if (pending.empty())
        claims_.erase(it);
}

// The short way for a reply, run on the backend's thread without a switch to the dispatch thread.
// True means the frame is used up; false tells the caller to queue it for normal delivery.
bool Runtime::handToWaiter(std::uint32_t elementId, const std::vector<std::uint8_t>& frame)
{
    // Only while the runtime's thread has nothing before this frame: a reply
    // never overtakes a frame that came earlier on the same connection.
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // delivering_ covers the frame already taken off the queue but still being handled; an
        // empty queue alone would not show it.
        if (!dispatching_ || delivering_ || !queue_.empty())
            return false;
    }
    if (frame.size() < MessageFrame::HeaderSize || frame[12] == 0 || isUnitLinkReport(frame))
        return false;
    std::shared_ptr<IReplyMessage> reply;
    try {
        reply = decodeReply(frame);
    } catch (...) {
        return false; // the runtime's thread reports it
    }
    if (!reply || reply->getSequence() == 0)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex_);
    const std::uint8_t type = reply->getType();
    // A type listener hears every reply of its type: that is a callback,
    // which only the runtime's thread makes.
    for (const auto& [token, r] : registrations_)
        if (!r.bySequence && r.key == type && (r.unit == noElementId || r.unit == elementId))
            return false;
    Claim claim;
    // With waitersOnly set, a claim held for listeners or the runtime itself stays in place, for
    // deliverFrame to take when the queued frame gets there.
    if (!takeClaimLocked(elementId, *reply, claim, true))
        return false;
    const auto waiter = waiters_.find(claim.id);
    if (waiter != waiters_.end() && !waiter->second->done) {
        waiter->second->reply = std::move(reply);
        waiter->second->done = true;
        waiterWake_.notify_all();
    }
    // Also true when the waiter has gone or already has its reply: the claim is spent, and
    // queueing the frame would deliver it as an unclaimed reply.
    return true;
}

// Takes the oldest unexpired claim whose request type fits the reply. If number 9 is pending first
// for a HwConfigQuery8 and then for a ConfigExtSet, a ConfigExtSetResult passes over the first and
// takes the second.
bool Runtime::takeClaimLocked(std::uint32_t unit, const IReplyMessage& reply, Claim& taken, bool waitersOnly)
{
    const auto it = claims_.find({unit, reply.getSequence()});
    if (it == claims_.end())
        return false;
    auto& pending = it->second;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pending, [&](const Claim& c) { return c.expires <= now; });
    const auto found =
        std::find_if(pending.begin(), pending.end(), [&](const Claim& c) { return answers(reply, c.requestType); });
    const bool waiter = found != pending.end() &&
                        (found->owner == ClaimOwner::CallerWaiter || found->owner == ClaimOwner::OwnWaiter);
    const bool match = found != pending.end() && (waiter || !waitersOnly);
    if (match) {
        // Copied out before the erase, which invalidates the iterator.
        taken = *found;
        pending.erase(found);
    }
    if (pending.empty())
        claims_.erase(it);
    return match;
}

void Runtime::sweepClaimsLocked()
{
    claimsSinceSweep_ = 0;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = claims_.begin(); it != claims_.end();) {
        std::erase_if(it->second, [&](const Claim& c) { return c.expires <= now; });
        // Erasing yields the next element, so the loop must not advance once more in that case.
        it = it->second.empty() ? claims_.erase(it) : std::next(it);
    }
}

bool Runtime::addSequenceListener(IReplyListener* listener, std::uint32_t unit, std::uint8_t sequence)
{
    // Number 0 is refused because deliverFrame matches no unnumbered reply with sequence
    // listeners.
    if (listener == nullptr || sequence == 0)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex_);
    // The unit serves both as the proxy used for removal and as the filter for replies. The
    // registration lasts for one reply.
    registrations_[nextToken_++] = {listener, unit, unit, true, sequence};
    return true;
}

bool Runtime::addTypeListener(IReplyListener* listener, std::uint32_t proxyUnit, std::uint32_t unitFilter,
                              std::uint8_t type)
{
    if (listener == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex_);
    // Unlike a sequence registration this one stays until removed. A unitFilter of noElementId
    // hears the type from all units; proxyUnit matters for removal only.
    registrations_[nextToken_++] = {listener, proxyUnit, unitFilter, false, type};
    return true;
}

void Runtime::removeReplyListener(IReplyListener* listener, std::uint32_t proxyUnit)
{
    std::unique_lock<std::mutex> lock(registryMutex_);
    // Both listener and proxy unit must match, so the same listener registered through the proxy
    // of another unit keeps that registration.
    std::erase_if(registrations_, [&](const auto& item) {
        return item.second.listener == listener && item.second.proxyUnit == proxyUnit;
    });
    waitForCallback(listener, lock);
}

void Runtime::waitForCallback(const void* listener, std::unique_lock<std::mutex>& lock)
{
    // A callback running on the dispatch thread finishes first, unless the
    // removal comes from inside it.
    if (std::this_thread::get_id() == dispatchThreadId_)
        return;
    // The caller must hold registryMutex_ through `lock`; the wait gives it up meanwhile, which
    // lets the dispatch thread clear current_.
    callbackDone_.wait(lock, [&] { return current_ != listener; });
}

bool Runtime::isOnDispatchThread() const
{
    std::lock_guard<std::mutex> lock(registryMutex_);
    return std::this_thread::get_id() == dispatchThreadId_;
}

std::vector<std::vector<std::uint8_t>> Runtime::journal(std::uint32_t elementId)
{
    const auto backend = currentBackend();
    return backend ? backend->journal(elementId) : std::vector<std::vector<std::uint8_t>>{};
}

bool Runtime::linkState(std::uint32_t elementId, SimulatedLinkState& state)
{
    const auto backend = currentBackend();
    return backend && backend->linkState(elementId, state);
}

bool Runtime::injectFault(const SimulatedFault& fault)
{
    const auto backend = currentBackend();
    return backend && backend->injectFault(fault);
}

bool Runtime::announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    const auto backend = currentBackend();
    return backend && backend->announce(elementId, type, payload);
}

void Runtime::post(Event event)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!dispatching_)
            return;
        // Change notices pile up while listeners are slow: one is enough.
        if (event.unitsChanged && !queue_.empty() && queue_.back().unitsChanged)
            return;
        queue_.push_back(std::move(event));
    }
    queueWake_.notify_one();
}

void Runtime::dispatchLoop(std::uint64_t generation)
{
    {
        // Published before the first callback, so that calls made from inside one are recognised
        // and do not wait for themselves.
        std::lock_guard<std::mutex> lock(registryMutex_);
        dispatchThreadId_ = std::this_thread::get_id();
    }
    for (;;) {
        Event event;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            // A dispatcher of an earlier connection (detached by a release
            // from its own callback) ends instead of taking new events.
            queueWake_.wait(lock, [&] { return !dispatching_ || generation != generation_ || !queue_.empty(); });
            // Ending comes before delivering: events still queued at a disconnect are not handed
            // out.
            if (!dispatching_ || generation != generation_)
                break;
            event = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop. Otherwise handToWaiter could see an empty queue
            // and let a later reply overtake the frame just taken.
            delivering_ = true;
        }
        try {
            if (event.unitsChanged)
                deliverUpdate();
            else
                deliverFrame(event.elementId, event.frame);
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        } catch (...) {
            JOX_LOG(LogLevel::Error, "Unexpected exception!");
        }
        std::lock_guard<std::mutex> lock(queueMutex_);
        // After a reconnect from inside a callback, the flag belongs to the new dispatcher, and
        // the old one must leave it alone.
        if (generation == generation_)
            delivering_ = false;
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    // A newer dispatcher may have stored its own ID by now, which must not be wiped.
    if (dispatchThreadId_ == std::this_thread::get_id())
        dispatchThreadId_ = std::thread::id();
}

void Runtime::deliverFrame(std::uint32_t elementId, const std::vector<std::uint8_t>& frame)
{
    // Frames that the unit link takes for itself end here and reach neither claims nor listeners.
    if (deliverUnitLinkFrame(elementId, frame))
        return;
    const auto reply = decodeReply(frame);
    if (!reply)
        return;
    const std::uint8_t sequence = reply->getSequence();
    const std::uint8_t type = reply->getType();
    // Tokens are collected under the lock and the callbacks made without it, so a callback can add
    // or remove listeners without a deadlock.
    std::vector<std::uint64_t> tokens;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        // A numbered reply belongs to the request it answers; one that
        // matches no pending request still reaches the sequence listeners.
        Claim claim;
        const bool claimed = sequence != 0 && takeClaimLocked(elementId, *reply, claim);
        // Replies claimed by a waiter or by the runtime itself are kept from sequence listeners.
        // Type listeners below hear a matching reply whoever claimed it.
        const bool toListeners = sequence != 0 && (!claimed || claim.owner == ClaimOwner::Listeners);
        if (claimed && (claim.owner == ClaimOwner::CallerWaiter || claim.owner == ClaimOwner::OwnWaiter)) {
            const auto waiter = waiters_.find(claim.id);
            if (waiter != waiters_.end() && !waiter->second->done) {
                waiter->second->reply = reply;
                waiter->second->done = true;
                waiterWake_.notify_all();
            }
        }
        for (const auto& [token, r] : registrations_) {
            const bool bySequence = r.bySequence && toListeners && r.unit == elementId && r.key == sequence;
            const bool byType = !r.bySequence && r.key == type && (r.unit == noElementId || r.unit == elementId);
            if (bySequence || byType)
                tokens.push_back(token);
        }
    }
    for (const std::uint64_t token : tokens) {
        IReplyListener* listener = nullptr;
        {
            std::lock_guard<std::mutex> lock(registryMutex_);
            const auto it = registrations_.find(token);
            // An earlier callback or another thread has removed this registration since the tokens
            // were collected.
            if (it == registrations_.end())
                continue;
            listener = it->second.listener;
            // A sequence registration is dropped before its callback, so the listener can register
            // the same number again from inside onReply.
            if (it->second.bySequence)
                registrations_.erase(it);
            // Set under the same lock as the lookup, so a removal either comes first and prevents
            // the call, or sees the listener here and waits.
            current_ = listener;
        }
        // Caught for each listener, so one that throws neither keeps the reply from the rest nor
        // leaves current_ set, which would block a removal.
        try {
            listener->onReply(reply);
        } catch (...) {
            JOX_LOG(LogLevel::Error, "Unexpected exception!");
        }
        std::lock_guard<std::mutex> lock(registryMutex_);
        current_ = nullptr;
        callbackDone_.notify_all();
    }
}

// Works in rounds like deliverFrame: a listener added during the round is not called in it, and
// one removed before its turn is skipped.
void Runtime::deliverUpdate()
{
    std::vector<std::uint64_t> tokens;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        for (const auto& [token, listener] : updateListeners_)
            tokens.push_back(token);
    }
    for (const std::uint64_t token : tokens) {
        IUpdateListener* listener = nullptr;
        {
            std::lock_guard<std::mutex> lock(registryMutex_);
            const auto it = updateListeners_.find(token);
            if (it == updateListeners_.end())
                continue;
            listener = it->second;
            current_ = listener;
        }
        try {
            listener->update();
        } catch (...) {
            JOX_LOG(LogLevel::Error, "Unexpected exception!");
        }
        std::lock_guard<std::mutex> lock(registryMutex_);
        current_ = nullptr;
        // Wakes removals waiting in waitForCallback, which then check current_ again.
        callbackDone_.notify_all();
    }
}

} // namespace JOX::detail
