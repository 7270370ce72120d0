/*
 * Keeps parameter changes as a vector of id and value pairs, sorted by ascending id with no id
 * twice. Both set and find rely on that order for their binary search, and the map conversions
 * carry it over unchanged. Setting an id again replaces its value.
 */
#include <plugin_model/linked_changes.h>

#include <algorithm>

namespace JOX {

LinkedChanges::LinkedChanges(std::size_t entries)
{
    entries_.reserve(entries);
}

void LinkedChanges::reserve(std::size_t entries)
{
    entries_.reserve(entries);
}

void LinkedChanges::set(std::uint32_t id, double value)
{
    // Linkers mostly write ascending ids: append without a search then.
    if (entries_.empty() || entries_.back().id < id) {
        entries_.push_back({id, value});
        return;
    }
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& entry, std::uint32_t key) { return entry.id < key; });
    if (at != entries_.end() && at->id == id)
        at->value = value;
    else
        entries_.insert(at, {id, value});
}

// The pointer leads into the vector, so a later set, reserve or assign can leave it dangling.
const double* LinkedChanges::find(std::uint32_t id) const noexcept
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& entry, std::uint32_t key) { return entry.id < key; });
    return at != entries_.end() && at->id == id ? &at->value : nullptr;
}

void LinkedChanges::assign(const std::map<std::uint32_t, double>& changes)
{
    entries_.clear();
    entries_.reserve(changes.size());
    // A map iterates in ascending key order without duplicates, so plain appends keep the sort
    // order.
    for (const auto& [id, value] : changes)
        entries_.push_back({id, value});
}

std::map<std::uint32_t, double> LinkedChanges::toMap() const
{
    std::map<std::uint32_t, double> changes;
    for (const auto& entry : entries_)
        changes.emplace_hint(changes.end(), entry.id, entry.value);
    return changes;
}

} // namespace JOX
