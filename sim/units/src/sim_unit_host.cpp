#include <sim_units/sim_unit_host.h>

#include <algorithm>

namespace JOX::sim {

SimUnitHost::SimUnitHost(const Scenario& scenario) : restartDelayMs_(scenario.restartDelayMs)
{
    for (const SimUnitDescription& description : scenario.units)
        slots_.push_back({std::make_shared<SimUnit>(description), true});
    for (const Scenario::Fault& fault : scenario.faults)
        if (auto u = unit(fault.elementId))
            u->addFault(fault.fault);
}

SimUnitHost::~SimUnitHost()
{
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

bool SimUnitHost::announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::shared_ptr<SimUnit> target;
        for (const Slot& slot : slots_)
            if (slot.present && slot.unit->elementId() == elementId)
                target = slot.unit;
        if (!target)
            return false;
        timed_.push_back({std::chrono::steady_clock::now(), elementId, target->reportFrame(type, payload), false});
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
        for (const Slot& slot : slots_)
            if (slot.present && slot.unit->elementId() == elementId)
                target = slot.unit;
        sink = frameSink_;
    }
    if (!target)
        return false;

    SimResponse response = target->handleFrame(frame);
    bool changed = response.entryChanged;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& reply : response.replies)
            if (reply.delayMs != 0)
                timed_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs), elementId,
                                  std::move(reply.frame), false});
        if (response.restart || response.disconnect) {
            for (Slot& slot : slots_)
                if (slot.unit == target)
                    slot.present = false;
            changed = true;
            const std::uint32_t away = response.restart ? restartDelayMs_ : response.disconnectMs;
            if (response.restart || away != 0)
                timed_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(away), elementId, {},
                                  response.restart});
        }
    }
    wake_.notify_all();
    if (sink)
        for (auto& reply : response.replies)
            if (reply.delayMs == 0)
                sink(elementId, std::move(reply.frame));
    if (changed)
        notifyChange();
    return true;
}

std::vector<ConnectionEntry> SimUnitHost::entries() const
{
    std::vector<std::shared_ptr<SimUnit>> present;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Slot& slot : slots_)
            if (slot.present)
                present.push_back(slot.unit);
    }
    std::vector<ConnectionEntry> all;
    for (const auto& u : present)
        all.push_back(u->entry());
    // Each top-level unit, then the units whose parent it is, in scenario order.
    std::vector<ConnectionEntry> ordered;
    std::vector<bool> taken(all.size(), false);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (taken[i] || !all[i].isTopLevel())
            continue;
        taken[i] = true;
        ordered.push_back(all[i]);
        for (std::size_t j = 0; j < all.size(); ++j)
            if (!taken[j] && all[j].getParentId() == all[i].getElementId()) {
                taken[j] = true;
                ordered.push_back(all[j]);
            }
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!taken[i])
            ordered.push_back(all[i]);
    return ordered;
}

std::shared_ptr<SimUnit> SimUnitHost::unit(std::uint32_t elementId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Slot& slot : slots_)
        if (slot.unit->elementId() == elementId)
            return slot.unit;
    return nullptr;
}

bool SimUnitHost::isPresent(std::uint32_t elementId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& slot) { return slot.present && slot.unit->elementId() == elementId; });
}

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
        if (std::chrono::steady_clock::now() < next->due) {
            wake_.wait_until(lock, next->due);
            continue;
        }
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
        // A unit comes back, under its new element ID after a restart.
        for (Slot& slot : slots_) {
            if (slot.present || slot.unit->elementId() != item.elementId)
                continue;
            if (item.restart)
                slot.unit->finishRestart();
            slot.present = true;
            break;
        }
        lock.unlock();
        notifyChange();
        lock.lock();
    }
}

} // namespace JOX::sim
