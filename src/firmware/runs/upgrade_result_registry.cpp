#include "runs/upgrade_result_registry_p.h"

namespace JOX {

UpgradeResultRegistry& UpgradeResultRegistry::getInstance()
{
    // A function-local static: created once, also by concurrent first calls.
    static UpgradeResultRegistry registry;
    return registry;
}

void UpgradeResultRegistry::addResult(std::uint32_t elementId, bool success, std::string reason)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = results_[elementId];
    entry.reason = std::move(reason);
    entry.success = success;
    entry.booking = ++bookings_;
}

void UpgradeResultRegistry::removeResult(std::uint32_t elementId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.erase(elementId);
}

void UpgradeResultRegistry::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.clear();
}

bool UpgradeResultRegistry::isSuccessful(std::uint32_t elementId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = results_.find(elementId);
    return it != results_.end() && it->second.success;
}

std::string UpgradeResultRegistry::getResultsText() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const auto& [id, entry] : results_) {
        text += "Element: " + std::to_string(id) + " Result: " + (entry.success ? "SUCCESS" : "FAILED ");
        if (!entry.reason.empty())
            text += ", reason: " + entry.reason;
        text += '\n';
    }
    return text;
}

std::uint64_t UpgradeResultRegistry::lastBooking() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bookings_;
}

std::map<std::uint32_t, bool> UpgradeResultRegistry::bookedAfter(std::uint64_t booking) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::uint32_t, bool> booked;
    for (const auto& [id, entry] : results_)
        if (entry.booking > booking)
            booked.emplace(id, entry.success);
    return booked;
}

} // namespace JOX
