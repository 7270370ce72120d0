#pragma once

#include "backend_p.h"

#include <runtime/iconnection_manager_ext.h>
#include <runtime/runtime_options.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace JOX::detail {

/// The process's connection manager. Owns the backend and the dispatch
/// thread that delivers every listener callback.
class Runtime final : public IConnectionManagerExt {
public:
    static Runtime& instance();

    bool setup(std::uint32_t, std::uint32_t, const char* clientName, std::uint32_t) override;
    bool start() override;
    void release() override;
    int getConnectionType() const override;
    void getConnectedUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint32_t vendorId, std::uint16_t hwType,
                           std::uint16_t hwVersion, std::uint16_t& count) override;
    void getIncompatibleUnits(std::shared_ptr<ConnectionEntry[]>& units, std::uint16_t& count,
                              std::uint16_t vendorId) override;
    bool getConnectionEntry(std::shared_ptr<ConnectionEntry>& entry, std::uint32_t elementId) override;
    bool getProxy(std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId) override;
    bool getElement(std::shared_ptr<IUnitElement>& element, std::uint32_t elementId) override;
    void addUpdateListener(IUpdateListener* listener) override;
    void removeUpdateListener(IUpdateListener* listener) override;
    bool applyConnectionSettings() override;
    void refresh() override;

    bool configure(const RuntimeOptions& options);
    /// Whether unit `elementId` is connected; copies nothing.
    bool hasUnit(std::uint32_t elementId) const;
    const RuntimeOptions& options() const { return options_; }

    // Used by proxies and elements.
    /// Sends a caller's frame; a reply to it goes to the sequence listeners.
    [[nodiscard]] bool sendFrame(std::uint32_t elementId, std::span<const std::uint8_t> frame);
    /// Sends a caller's frame and waits for the reply to it.
    std::shared_ptr<IReplyMessage> sendAndWait(std::uint32_t elementId, std::span<const std::uint8_t> frame,
                                               std::uint32_t timeoutMs);
    /// The runtime's own requests: `frame` is numbered here (byte 12) with a
    /// number that no pending request or sequence listener of the unit uses,
    /// and its reply reaches nobody but the runtime.
    [[nodiscard]] bool sendOwn(std::uint32_t elementId, std::vector<std::uint8_t> frame);
    std::shared_ptr<IReplyMessage> askOwn(std::uint32_t elementId, std::vector<std::uint8_t> frame,
                                          std::uint32_t timeoutMs);
    bool addSequenceListener(IReplyListener* listener, std::uint32_t unit, std::uint8_t sequence);
    bool addTypeListener(IReplyListener* listener, std::uint32_t proxyUnit, std::uint32_t unitFilter, std::uint8_t type);
    /// Removes the listener's registrations made through proxies of `proxyUnit`.
    void removeReplyListener(IReplyListener* listener, std::uint32_t proxyUnit);
    std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId);
    bool injectFault(const SimulatedFault& fault);
    bool announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload);
    bool linkState(std::uint32_t elementId, SimulatedLinkState& state);
    bool isOnDispatchThread() const;

private:
    struct Event {
        bool unitsChanged = false;
        std::uint32_t elementId = 0;
        std::vector<std::uint8_t> frame;
    };
    struct Registration {
        IReplyListener* listener = nullptr;
        std::uint32_t proxyUnit = 0;
        std::uint32_t unit = 0; ///< the unit whose replies match; noElementId: any
        bool bySequence = false;
        std::uint8_t key = 0; ///< sequence or type
    };
    struct Waiter {
        /// Set under registryMutex_; read without it while the sender spins.
        std::atomic<bool> done{false};
        std::shared_ptr<IReplyMessage> reply;
    };
    /// Who a numbered frame sent to a unit belongs to. The program and the
    /// runtime number their frames with counters of their own, so one unit
    /// may have two requests of the same number pending: each reply is
    /// matched to the oldest pending request of its number that it answers,
    /// and goes to that request's owner only.
    enum class ClaimOwner : std::uint8_t {
        Listeners,    ///< a caller's frame: its reply goes to the sequence listeners
        CallerWaiter, ///< a caller's frame whose sender waits for the reply
        OwnWaiter,    ///< the runtime's request whose sender waits
        Own,          ///< the runtime's request nobody waits for (any more)
    };
    struct Claim {
        std::uint64_t id = 0; ///< the waiter's token for waiters
        ClaimOwner owner = ClaimOwner::Listeners;
        std::uint8_t requestType = 0;
        std::chrono::steady_clock::time_point expires;
    };
    using ClaimKey = std::pair<std::uint32_t, std::uint8_t>; ///< unit, sequence

    Runtime() = default;
    void connectLocked();
    void disconnectLocked();
    void dispatchLoop(std::uint64_t generation);
    void post(Event event);
    void deliverFrame(std::uint32_t elementId, const std::vector<std::uint8_t>& frame);
    void deliverUpdate();
    void waitForCallback(const void* listener, std::unique_lock<std::mutex>& lock);
    std::shared_ptr<Backend> currentBackend() const;
    /// Sends `frame`, leaving a claim of `owner` (id `claimId`) for its
    /// number; claims are made in the order of the sends. With `ownNumber`
    /// (the sequence byte of the runtime's own frame), the number is chosen
    /// and written there first.
    bool sendClaimed(std::uint32_t elementId, std::span<const std::uint8_t> frame, std::uint8_t* ownNumber,
                     ClaimOwner owner, std::uint64_t claimId);
    /// Waits a little for the reply without sleeping (see runtime.cpp).
    static void awaitBriefly(const Waiter& waiter);
    std::shared_ptr<IReplyMessage> waitClaimed(std::uint32_t elementId, std::span<const std::uint8_t> frame,
                                               std::uint8_t* ownNumber, std::uint32_t timeoutMs);
    /// Under registryMutex_: a number for the runtime's own frame to `unit`.
    std::uint8_t ownSequenceLocked(std::uint32_t unit);
    /// Under registryMutex_.
    void addClaimLocked(std::uint32_t unit, std::uint8_t sequence, Claim claim);
    void endClaimLocked(const ClaimKey& key, std::uint64_t id, bool keepAsOwn);
    /// The oldest pending claim of the reply's number that it answers; with
    /// `waitersOnly`, taken only when a waiting sender owns it.
    bool takeClaimLocked(std::uint32_t unit, const IReplyMessage& reply, Claim& taken, bool waitersOnly = false);
    /// On the backend's thread: hands a reply straight to the sender that
    /// waits for it when no callback is due for it and nothing is queued
    /// before it; false leaves the frame to the runtime's thread.
    bool handToWaiter(std::uint32_t elementId, const std::vector<std::uint8_t>& frame);
    void sweepClaimsLocked();

    /// Replaces the backend (under lifeMutex_ too).
    void setBackend(std::shared_ptr<Backend> backend);

    // Lifecycle (users, options, thread) under lifeMutex_.
    mutable std::mutex lifeMutex_;
    int users_ = 0;
    bool started_ = false;
    RuntimeOptions options_;
    bool optionsGiven_ = false;
    std::thread dispatcher_;
    /// The backend: changed under both locks, read under backendMutex_
    /// alone. The unit link's sender reads it while a last release (holding
    /// lifeMutex_) waits for that sender to send what was queued last.
    mutable std::mutex backendMutex_;
    std::shared_ptr<Backend> backend_;

    // Event queue.
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<Event> queue_;
    bool dispatching_ = false;
    /// The runtime's thread is handing out an event taken from the queue.
    bool delivering_ = false;
    std::uint64_t generation_ = 0;

    // Listener registry; `current_` is the listener whose callback runs.
    mutable std::mutex registryMutex_;
    std::condition_variable callbackDone_;
    std::map<std::uint64_t, Registration> registrations_;
    std::map<std::uint64_t, IUpdateListener*> updateListeners_;
    std::map<std::uint64_t, Waiter*> waiters_;
    std::map<ClaimKey, std::deque<Claim>> claims_;
    std::uint32_t claimsSinceSweep_ = 0;
    /// Keeps the order of claims and of sends the same.
    std::mutex sendOrderMutex_;
    std::condition_variable waiterWake_;
    std::uint64_t nextToken_ = 1;
    const void* current_ = nullptr;
    std::thread::id dispatchThreadId_;
};

} // namespace JOX::detail
