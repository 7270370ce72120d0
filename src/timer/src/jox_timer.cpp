#include <timer/jox_timer.h>
#include <timer/thread_timer_backend.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace JOX {

struct TimerRegistry {
    struct Entry {
        std::uintptr_t id = 0;
        std::set<JOXTimer*> timers;
    };
    struct Path {
        ITimerBackend* installed = nullptr;
        std::map<std::uint32_t, Entry> entries;
    };

    // One lock for both paths. Recursive: an onTimer may start or stop
    // timers while its tick holds the lock.
    std::recursive_mutex lock;
    Path messageLoop;
    Path posting;
    JOXTimer::TickPoster poster;
    ThreadTimerBackend threads;

    static TimerRegistry& get();

    /// No timer registered and no backend installed: nothing refers to it.
    /// Under `lock`.
    bool idle() const
    {
        return messageLoop.entries.empty() && posting.entries.empty() && messageLoop.installed == nullptr &&
               posting.installed == nullptr;
    }

    Path& path(bool multimedia) { return multimedia ? posting : messageLoop; }
    ITimerBackend& backend(bool multimedia)
    {
        Path& p = path(multimedia);
        return p.installed != nullptr ? *p.installed : threads;
    }

    // Kills requested inside a tick run after the tick let go of the lock:
    // killing (joining) another timer's thread while holding the lock could
    // wait for a thread that waits for the lock.
    static thread_local int deliveryDepth;
    static thread_local std::vector<std::pair<ITimerBackend*, std::uintptr_t>> pendingKills;

    void kill(ITimerBackend& backend, std::uintptr_t id)
    {
        if (deliveryDepth > 0)
            pendingKills.emplace_back(&backend, id);
        else
            backend.killTimer(id);
    }

    void deliver(bool multimedia, const ITimerBackend* from, std::uintptr_t id)
    {
        // Reused per thread so a tick does not allocate once warmed up.
        thread_local std::vector<JOXTimer*> snapshot;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            ++deliveryDepth;
            Path& p = path(multimedia);
            // A tick of a backend that was replaced meanwhile: its ids may
            // equal those of the new backend.
            const bool current = &backend(multimedia) == from;
            for (auto& [interval, entry] : p.entries) {
                if (!current || entry.id != id)
                    continue;
                const std::uint32_t tickInterval = interval;
                snapshot.assign(entry.timers.begin(), entry.timers.end());
                for (JOXTimer* timer : snapshot) {
                    // An earlier subscriber of this tick may have stopped
                    // (even deleted) this one or emptied the whole interval:
                    // look the entry up again before touching the timer.
                    const auto current = p.entries.find(tickInterval);
                    if (current == p.entries.end() || current->second.id != id)
                        break;
                    if (current->second.timers.count(timer) == 0)
                        continue;
                    if (multimedia) {
                        if (timer->target_ != nullptr && poster)
                            poster(timer->target_);
                    } else if (timer->callback_ != nullptr) {
                        timer->callback_->onTimer();
                    }
                }
                snapshot.clear();
                break;
            }
            --deliveryDepth;
        }
        if (deliveryDepth == 0 && !pendingKills.empty()) {
            auto kills = std::move(pendingKills);
            pendingKills.clear();
            for (auto& [backend, timerId] : kills)
                backend->killTimer(timerId);
        }
    }

    std::uintptr_t startOn(ITimerBackend& on, bool multimedia, std::uint32_t interval)
    {
        const ITimerBackend* from = &on;
        return on.startTimer(interval,
                             [this, multimedia, from](std::uintptr_t tick) { deliver(multimedia, from, tick); });
    }

    ITimerBackend* replace(ITimerBackend* installed)
    {
        std::vector<std::pair<ITimerBackend*, std::uintptr_t>> old;
        ITimerBackend* previous = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            Path& p = messageLoop;
            previous = p.installed;
            ITimerBackend& before = backend(false);
            p.installed = installed;
            ITimerBackend& after = backend(false);
            if (&before == &after)
                return previous;
            for (auto& [interval, entry] : p.entries) {
                if (entry.id != 0)
                    old.emplace_back(&before, entry.id);
                entry.id = startOn(after, false, interval);
                for (JOXTimer* timer : entry.timers)
                    timer->threadTimerId_ = entry.id;
            }
            if (deliveryDepth > 0) {
                for (auto& [b, id] : old)
                    kill(*b, id);
                return previous;
            }
        }
        for (auto& [b, id] : old)
            b->killTimer(id);
        return previous;
    }

    void add(JOXTimer& timer)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (timer.registered_)
            return;
        const bool multimedia = timer.multimedia_;
        Entry& entry = path(multimedia).entries[timer.interval_];
        if (entry.timers.empty()) {
            entry.id = startOn(backend(multimedia), multimedia, timer.interval_);
        }
        entry.timers.insert(&timer);
        (multimedia ? timer.multimediaTimerId_ : timer.threadTimerId_) = entry.id;
        timer.registered_ = true;
    }

    void remove(JOXTimer& timer)
    {
        ITimerBackend* toKill = nullptr;
        std::uintptr_t killId = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            const bool multimedia = timer.multimedia_;
            Path& p = path(multimedia);
            const auto it = p.entries.find(timer.interval_);
            if (it != p.entries.end()) {
                it->second.timers.erase(&timer);
                if (it->second.timers.empty()) {
                    if (it->second.id != 0) {
                        toKill = &backend(multimedia);
                        killId = it->second.id;
                    }
                    p.entries.erase(it);
                }
            }
            (multimedia ? timer.multimediaTimerId_ : timer.threadTimerId_) = 0;
            timer.registered_ = false;
            if (toKill != nullptr && deliveryDepth > 0) {
                kill(*toKill, killId);
                return;
            }
        }
        if (toKill != nullptr)
            toKill->killTimer(killId);
    }
};

thread_local int TimerRegistry::deliveryDepth = 0;
thread_local std::vector<std::pair<ITimerBackend*, std::uintptr_t>> TimerRegistry::pendingKills;

JOXTimer::JOXTimer(IJOXTimerCallback* callback, std::uint32_t intervalMs, bool multimedia)
    : callback_(callback), interval_(intervalMs), multimedia_(multimedia)
{
    start();
}

JOXTimer::~JOXTimer()
{
    unregister();
}

void JOXTimer::start()
{
    TimerRegistry::get().add(*this);
}

void JOXTimer::stop()
{
    {
        std::lock_guard<std::recursive_mutex> guard(TimerRegistry::get().lock);
        callback_ = nullptr;
    }
    unregister();
}

void JOXTimer::unregister()
{
    TimerRegistry::get().remove(*this);
}

void JOXTimer::setHWND(NativeTarget target)
{
    std::lock_guard<std::recursive_mutex> guard(TimerRegistry::get().lock);
    target_ = target;
}

std::uintptr_t JOXTimer::timerId() const
{
    std::lock_guard<std::recursive_mutex> guard(TimerRegistry::get().lock);
    return multimedia_ ? multimediaTimerId_ : threadTimerId_;
}

bool JOXTimer::isRegistered() const
{
    std::lock_guard<std::recursive_mutex> guard(TimerRegistry::get().lock);
    return registered_;
}

namespace {
bool install(bool multimedia, ITimerBackend* backend)
{
    TimerRegistry& r = TimerRegistry::get();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    TimerRegistry::Path& p = r.path(multimedia);
    if (!p.entries.empty())
        return false;
    p.installed = backend;
    return true;
}
} // namespace

bool JOXTimer::setMessageLoopBackend(ITimerBackend* backend)
{
    return install(false, backend);
}

ITimerBackend* JOXTimer::replaceMessageLoopBackend(ITimerBackend* backend)
{
    return TimerRegistry::get().replace(backend);
}

namespace {

/// The registry, made on first use. Not a function-local static: it must
/// outlive the static objects whose timers stop during exit, and it must
/// not outlive a module that carries this library and is unloaded.
std::atomic<TimerRegistry*> registryInstance{nullptr};

/// At the end of the process, or when a module carrying this library is
/// unloaded, the registry goes with it once no timer uses it. One still in
/// use (a timer of a static object that stops later during exit) stays; a
/// use after the end makes a new one.
struct RegistryReaper {
    ~RegistryReaper()
    {
        TimerRegistry* registry = registryInstance.load();
        if (registry == nullptr)
            return;
        {
            std::lock_guard<std::recursive_mutex> hold(registry->lock);
            if (!registry->idle())
                return;
            registryInstance.store(nullptr);
        }
        delete registry;
    }
} registryReaper;

} // namespace

TimerRegistry& TimerRegistry::get()
{
    TimerRegistry* registry = registryInstance.load(std::memory_order_acquire);
    if (registry != nullptr)
        return *registry;
    auto* fresh = new TimerRegistry;
    if (registryInstance.compare_exchange_strong(registry, fresh, std::memory_order_acq_rel))
        return *fresh;
    delete fresh; // another thread made it first
    return *registry;
}

namespace {

std::mutex installsLock;
/// Message-loop backends installed with `installMessageLoopBackend`, oldest
/// first, under `installsLock`. Made by the first install and deleted with
/// the last uninstall: not a static object, as installs may end during
/// process exit, and nothing of it may stay behind when a module carrying
/// this library is unloaded.
std::vector<ITimerBackend*>* installs = nullptr;

} // namespace

void JOXTimer::installMessageLoopBackend(ITimerBackend& backend)
{
    std::lock_guard<std::mutex> guard(installsLock);
    if (installs == nullptr)
        installs = new std::vector<ITimerBackend*>;
    installs->push_back(&backend);
    replaceMessageLoopBackend(&backend);
}

void JOXTimer::uninstallMessageLoopBackend(ITimerBackend& backend)
{
    std::lock_guard<std::mutex> guard(installsLock);
    if (installs == nullptr)
        return;
    auto& list = *installs;
    const auto it = std::find(list.rbegin(), list.rend(), &backend);
    if (it == list.rend())
        return;
    list.erase(std::next(it).base());
    replaceMessageLoopBackend(list.empty() ? nullptr : list.back());
    if (list.empty()) {
        delete installs;
        installs = nullptr;
    }
}

bool JOXTimer::setPostingBackend(ITimerBackend* backend)
{
    return install(true, backend);
}

void JOXTimer::setTickPoster(TickPoster poster)
{
    TimerRegistry& r = TimerRegistry::get();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.poster = std::move(poster);
}

std::size_t JOXTimer::activeIntervals(bool multimedia)
{
    TimerRegistry& r = TimerRegistry::get();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    std::size_t count = 0;
    for (const auto& [interval, entry] : r.path(multimedia).entries) {
        (void)interval;
        if (entry.id != 0)
            ++count;
    }
    return count;
}

} // namespace JOX
