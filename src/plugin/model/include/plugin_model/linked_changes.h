#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace JOX {

/// The changes a linker returns for one edit: parameter ids with their
/// normalized values, in ascending id order, each id once (what a
/// std::map<std::uint32_t, double> of them would hold).
///
/// Owned by the caller and meant to be reused from change to change: `clear`
/// keeps the room, so once the result has held the largest change (or after
/// `reserve`) filling it never allocates. Iterates as {id, value} pairs:
/// `for (const auto& [id, value] : changes)`. One thread at a time.
class LinkedChanges {
public:
    struct Entry {
        std::uint32_t id = 0;
        double value = 0.0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    LinkedChanges() = default;
    /// Room for `entries` changes; allocates once, here.
    explicit LinkedChanges(std::size_t entries);

    /// Makes room for `entries` changes (allocates when there is less).
    void reserve(std::size_t entries);
    std::size_t capacity() const noexcept { return entries_.capacity(); }

    /// Forgets every change and keeps the room.
    void clear() noexcept { entries_.clear(); }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }

    /// Sets the value of `id`: replaced when listed, inserted in id order
    /// otherwise. Allocates only when the room is used up.
    void set(std::uint32_t id, double value);
    /// The value listed for `id`, or nullptr.
    const double* find(std::uint32_t id) const noexcept;

    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    /// Replaces the contents with those of `changes` (allocates as `set`).
    void assign(const std::map<std::uint32_t, double>& changes);
    /// The same changes as a map (allocates).
    std::map<std::uint32_t, double> toMap() const;

    friend bool operator==(const LinkedChanges&, const LinkedChanges&) = default;

private:
    std::vector<Entry> entries_;
};

} // namespace JOX
