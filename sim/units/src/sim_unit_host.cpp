/*
 * Runs a scenario's simulated units and carries frames to and from them. `submit` hands a frame to
 * a present unit and delivers undelayed replies on the calling thread; delayed replies,
 * announcements and the return of absent units wait in `timed_` for the timer thread, which runs
 * between `start` and `stop`. `mutex_` guards the slots' presence, the id index, the sinks and
 * that queue, and is released before a sink is called, so a sink may call back into the host.
 * `snapshot` caches an ordered list of the present units and rebuilds it only after a change.
 */
#include <sim_units/sim_unit_host.h>

#include <algorithm>

namespace JOX::sim {

SimUnitHost::SimUnitHost(const Scenario& scenario) : restartDelayMs_(scenario.restartDelayMs)
{
    for (const SimUnitDescription& description : scenario.units) {
        // `byId_` holds positions in `slots_`, not pointers. Units sharing an element id are
        // listed under it in scenario order, and the lookups below depend on that order.
        byId_[description.elementId].push_back(slots_.size());
        slots_.push_back({std::make_shared<SimUnit>(description), true});
        // The units share one counter, so `snapshot` can tell from a single load that none of them
        // changed.
        slots_.back().unit->countChangesIn(unitChanges_);
    }
    // Needs the finished index, hence the second loop. A fault for an unknown id is dropped, and
    // one for a shared id goes to the first unit listed.
    for (const Scenario::Fault& fault : scenario.faults)
        if (auto u = unit(fault.elementId))
            u->addFault(fault.fault);
}

SimUnitHost::~SimUnitHost()
{
    // Destroying a `std::thread` that is still joinable ends the program, so the timer thread has
    // to be joined first.
    stop();
}

void SimUnitHost::setFrameSink(FrameSink sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    frameSink_ = std::move(sink);
}

void SimUnitHost::setChangeSink(ChangeSink sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    changeSink_ = std::move(sink);
}

void SimUnitHost::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        return;
    running_ = true;
    timer_ = std::thread([this] { run(); });
}

// Clears the flag under the lock, so the timer thread cannot miss it between its check and its
// wait. The join happens after unlocking, because `run` needs the mutex to leave its loop. Queued
// items are dropped. A sink running on the timer thread must not call this, as a thread cannot
// join itself.
void SimUnitHost::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return;
        running_ = false;
        timed_.clear();
    }
    wake_.notify_all();
    if (timer_.joinable())
        timer_.join();
}

// Queues the frame as due now, so it leaves on the timer thread and not on the caller's. True
// means queued, not delivered.
bool SimUnitHost::announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot* target = presentSlotLocked(elementId);
        if (!target)
            return false;
        timed_.push_back({std::chrono::steady_clock::now(), elementId, target->unit->reportFrame(type, payload), false});
    }
    wake_.notify_all();
    return true;
}

bool SimUnitHost::submit(std::uint32_t elementId, std::span<const std::uint8_t> frame)
{
    std::shared_ptr<SimUnit> target;
    FrameSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const Slot* slot = presentSlotLocked(elementId))
            target = slot->unit;
        sink = frameSink_;
    }
    if (!target)
        return false;

    // Runs without `mutex_`, so a slow unit does not hold up the host; the shared pointer keeps
    // the unit alive meanwhile.
    SimResponse response = target->handleFrame(frame);
    bool changed = response.entryChanged;
    const bool later = response.restart || response.disconnect ||
                       std::any_of(response.replies.begin(), response.replies.end(),
                                   [](const SimResponse::Reply& reply) { return reply.delayMs != 0; });
    // Most frames are answered at once: the timer thread is left asleep.
    if (later) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // `scheduleLocked` stands on the left of `||` on purpose: the other way round, a
            // `changed` that is already true would skip the scheduling.
            changed = scheduleLocked(elementId, target, response) || changed;
        }
        wake_.notify_all();
    }
    // Comes after the scheduling, so a client that reacts to the ack of a restart already finds
    // the unit absent. Delayed replies were moved into the queue and are passed over here.
    if (sink)
        for (auto& reply : response.replies)
            if (reply.delayMs == 0)
                sink(elementId, std::move(reply.frame));
    if (changed)
        notifyChange();
    return true;
}

// Queues delayed replies and, for a restart or disconnect, takes the unit away; returns whether it
// did the latter. A restart wins over a disconnect when both are set.
bool SimUnitHost::scheduleLocked(std::uint32_t elementId, const std::shared_ptr<SimUnit>& target,
                                 SimResponse& response)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto& reply : response.replies)
        if (reply.delayMs != 0)
            timed_.push_back({now + std::chrono::milliseconds(reply.delayMs), elementId, std::move(reply.frame), false});
    if (!response.restart && !response.disconnect)
        return false;
    // Compares the unit itself, since several slots can share the element id.
    for (Slot& slot : slots_)
        if (slot.unit == target)
            setPresentLocked(slot, false);
    const std::uint32_t away = response.restart ? restartDelayMs_ : response.disconnectMs;
    // An item with an empty frame means "bring the unit back" to `run`. A disconnect of 500 ms
    // queues one due in 500 ms; a disconnect of 0 ms queues none, so the unit stays away.
    if (response.restart || away != 0)
        timed_.push_back({now + std::chrono::milliseconds(away), elementId, {}, response.restart});
    return true;
}

std::vector<ConnectionEntry> SimUnitHost::entries() const
{
    return *snapshot();
}

// Takes `snapshotMutex_` before `mutex_`; taking them in the opposite order elsewhere could
// deadlock. The first guards the kept entries and the cached list, and `mutex_` is held only to
// compare and copy presence. Lists already handed out stay unchanged, because a rebuild fills a
// new vector.
std::shared_ptr<const std::vector<ConnectionEntry>> SimUnitHost::snapshot() const
{
    std::lock_guard<std::mutex> keep(snapshotMutex_);
    // Read before the entries: a change racing with them shows next time.
    const std::uint64_t changes = unitChanges_->load(std::memory_order_acquire);
    std::vector<bool> present;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (snapshot_ && presence_ == keptPresence_ && changes == keptChanges_)
            return snapshot_;
        // The old list must go here: `refreshKept` reports only entries it read again, so a unit
        // that merely left would otherwise stay listed.
        if (presence_ != keptPresence_) {
            keptPresence_ = presence_;
            snapshot_.reset();
        }
        present.reserve(slots_.size());
        for (const Slot& slot : slots_)
            present.push_back(slot.present);
    }
    keptChanges_ = changes;
    // The counter can move without touching a present unit, for instance through a change in an
    // absent one; the old list then still holds.
    if (!refreshKept(present) && snapshot_)
        return snapshot_;

    // Each top-level unit, then the units whose parent it is, in scenario
    // order; units whose parent is not present last.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> children;
    for (std::size_t i = 0; i < kept_.size(); ++i)
        if (present[i])
            children[kept_[i].entry.getParentId()].push_back(i);
    auto ordered = std::make_shared<std::vector<ConnectionEntry>>();
    ordered->reserve(kept_.size());
    std::vector<bool> taken(kept_.size(), false);
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (!present[i] || taken[i] || !kept_[i].entry.isTopLevel())
            continue;
        taken[i] = true;
        ordered->push_back(kept_[i].entry);
        const auto found = children.find(kept_[i].entry.getElementId());
        if (found == children.end())
            continue;
        // A unit may name itself as parent and so appear among its own children; `taken` keeps it
        // from being listed twice.
        for (const std::size_t j : found->second)
            if (!taken[j]) {
                taken[j] = true;
                ordered->push_back(kept_[j].entry);
            }
    }
    for (std::size_t i = 0; i < kept_.size(); ++i)
        if (present[i] && !taken[i])
            ordered->push_back(kept_[i].entry);
    snapshot_ = std::move(ordered);
    return snapshot_;
}

// Reads the slots without `mutex_`, which works because `slots_` and its unit pointers stay fixed
// after construction; only presence changes, and that comes in as a copy. An absent unit keeps its
// old entry and is compared by revision once it is back.
bool SimUnitHost::refreshKept(const std::vector<bool>& present) const
{
    kept_.resize(slots_.size());
    bool changed = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!present[i])
            continue;
        Kept& kept = kept_[i];
        // The revision is read first: a change racing with the read below
        // leaves a newer revision, so the entry is read again next time.
        const std::uint64_t revision = slots_[i].unit->revision();
        if (kept.valid && kept.revision == revision)
            continue;
        kept.entry = slots_[i].unit->entry();
        kept.revision = revision;
        kept.valid = true;
        changed = true;
    }
    return changed;
}

std::shared_ptr<SimUnit> SimUnitHost::unit(std::uint32_t elementId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* slots = slotsOfLocked(elementId);
    return slots ? slots_[slots->front()].unit : nullptr;
}

bool SimUnitHost::isPresent(std::uint32_t elementId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return presentSlotLocked(elementId) != nullptr;
}

// Gives null for an empty list too, so callers may use `front()` unchecked. The pointer is good
// only while `mutex_` is held.
const std::vector<std::size_t>* SimUnitHost::slotsOfLocked(std::uint32_t elementId) const
{
    const auto it = byId_.find(elementId);
    return it == byId_.end() || it->second.empty() ? nullptr : &it->second;
}

// The last present slot wins: with slots 1 and 4 under one id, 4 is used, and 1 while 4 is away.
// `unit` differs, taking the first slot whether present or not.
const SimUnitHost::Slot* SimUnitHost::presentSlotLocked(std::uint32_t elementId) const
{
    const auto* slots = slotsOfLocked(elementId);
    if (!slots)
        return nullptr;
    for (auto it = slots->rbegin(); it != slots->rend(); ++it)
        if (slots_[*it].present)
            return &slots_[*it];
    return nullptr;
}

void SimUnitHost::setPresentLocked(Slot& slot, bool present)
{
    // Counts real changes only, so setting the same state again does not cost a rebuild of the
    // snapshot.
    if (slot.present != present)
        ++presence_;
    slot.present = present;
}

// Brings back the first absent slot listed under the id. A restart may give the unit another
// element id, and its index then moves to that id's list.
void SimUnitHost::returnLocked(const Timed& item)
{
    const auto found = byId_.find(item.elementId);
    if (found == byId_.end())
        return;
    std::vector<std::size_t>* slots = &found->second;
    for (auto it = slots->begin(); it != slots->end(); ++it) {
        const std::size_t index = *it;
        Slot& slot = slots_[index];
        if (slot.present)
            continue;
        const std::uint32_t id = item.restart ? slot.unit->finishRestart() : item.elementId;
        setPresentLocked(slot, true);
        if (id == item.elementId)
            return;
        slots->erase(it);
        // `slots` and `it` must not be used past this point, since the list they refer to may be
        // gone.
        if (slots->empty())
            byId_.erase(found);
        auto& moved = byId_[id];
        // Keeps the indices ascending, as `presentSlotLocked` reads the list from its end: slot 3
        // joining 1 and 5 gives 1, 3, 5.
        moved.insert(std::upper_bound(moved.begin(), moved.end(), index), index);
        return;
    }
}

// Call without `mutex_` held; it is not recursive, and this locks it to copy the sink.
void SimUnitHost::notifyChange()
{
    ChangeSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink = changeSink_;
    }
    if (sink)
        sink();
}

// Handles one item per pass and then looks at the queue afresh, since it may have changed while
// the lock was released. Early or spurious wake-ups only lead to another check. Items with the
// same due time go out in the order queued, as `min_element` returns the first of equals.
void SimUnitHost::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        if (timed_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = std::min_element(timed_.begin(), timed_.end(),
                                     [](const Timed& a, const Timed& b) { return a.due < b.due; });
        // The wait reads its time point again after waking, while `submit`
        // may have grown `timed_` and moved its elements: wait on a copy.
        const auto due = next->due;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        // Taken out of the queue before unlocking, because a `push_back` from another thread could
        // invalidate `next`.
        Timed item = std::move(*next);
        timed_.erase(next);
        if (!item.frame.empty()) {
            FrameSink sink = frameSink_;
            lock.unlock();
            if (sink)
                sink(item.elementId, std::move(item.frame));
            lock.lock();
            continue;
        }
        returnLocked(item);
        lock.unlock();
        notifyChange();
        lock.lock();
    }
}

} // namespace JOX::sim
