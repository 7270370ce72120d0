#pragma once

#include "backend_p.h"

#include <runtime/iconnection_manager_ext.h>
#include <runtime/runtime_options.h>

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
    const RuntimeOptions& options() const { return options_; }

    // Used by proxies and elements.
    bool sendFrame(std::uint32_t elementId, std::span<const std::uint8_t> frame);
    /// Sends and waits for the reply carrying the frame's sequence number.
    std::shared_ptr<IReplyMessage> sendAndWait(std::uint32_t elementId, std::span<const std::uint8_t> frame,
                                               std::uint32_t timeoutMs);
    bool addSequenceListener(IReplyListener* listener, std::uint32_t unit, std::uint8_t sequence);
    bool addTypeListener(IReplyListener* listener, std::uint32_t proxyUnit, std::uint32_t unitFilter, std::uint8_t type);
    /// Removes the listener's registrations made through proxies of `proxyUnit`.
    void removeReplyListener(IReplyListener* listener, std::uint32_t proxyUnit);
    std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId);
    bool injectFault(const SimulatedFault& fault);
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
        std::uint32_t unit = 0;
        std::uint8_t sequence = 0;
        bool done = false;
        std::shared_ptr<IReplyMessage> reply;
    };

    Runtime() = default;
    void connectLocked();
    void disconnectLocked();
    void dispatchLoop(std::uint64_t generation);
    void post(Event event);
    void deliverFrame(std::uint32_t elementId, const std::vector<std::uint8_t>& frame);
    void deliverUpdate();
    void waitForCallback(const void* listener, std::unique_lock<std::mutex>& lock);

    // Lifecycle (users, backend, thread) under lifeMutex_.
    mutable std::mutex lifeMutex_;
    int users_ = 0;
    bool started_ = false;
    RuntimeOptions options_;
    bool optionsGiven_ = false;
    std::shared_ptr<Backend> backend_;
    std::thread dispatcher_;

    // Event queue.
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<Event> queue_;
    bool dispatching_ = false;
    std::uint64_t generation_ = 0;

    // Listener registry; `current_` is the listener whose callback runs.
    mutable std::mutex registryMutex_;
    std::condition_variable callbackDone_;
    std::map<std::uint64_t, Registration> registrations_;
    std::map<std::uint64_t, IUpdateListener*> updateListeners_;
    std::map<std::uint64_t, Waiter*> waiters_;
    std::condition_variable waiterWake_;
    std::uint64_t nextToken_ = 1;
    const void* current_ = nullptr;
    std::thread::id dispatchThreadId_;
};

} // namespace JOX::detail
