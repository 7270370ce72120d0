#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace JOX {

/// The outcome of the last firmware operation on each unit: success or
/// failure and a short reason, kept for the whole process (entries of earlier
/// runs stay until replaced or removed) and printed in the summary of a run.
///
/// Every booking is numbered, so that an operation can judge exactly the
/// units it booked (`lastBooking` at its start, `bookedAfter` at its end).
/// Any thread; each operation holds the registry's own lock only for its
/// map access and never calls out while holding it.
class UpgradeResultRegistry {
public:
    /// The process-wide registry, created on first use.
    static UpgradeResultRegistry& getInstance();

    /// Inserts the unit's entry or replaces both fields of the existing one.
    void addResult(std::uint32_t elementId, bool success, std::string reason);
    /// Removes the unit's entry, if any.
    void removeResult(std::uint32_t elementId);
    /// Removes every entry (the booking numbers run on).
    void clear();
    /// True when the unit has an entry and it is a success.
    bool isSuccessful(std::uint32_t elementId) const;
    /// One line per entry in ascending element ID: "Element: " ID
    /// " Result: " "SUCCESS" or "FAILED " [", reason: " reason] LF. Empty
    /// when there is no entry.
    std::string getResultsText() const;

    /// The number of the latest booking (0 before the first).
    std::uint64_t lastBooking() const;
    /// The units whose current entry was booked after booking number
    /// `booking`, with their success flag.
    std::map<std::uint32_t, bool> bookedAfter(std::uint64_t booking) const;

private:
    struct Entry {
        std::string reason;
        bool success = false;
        std::uint64_t booking = 0;
    };

    UpgradeResultRegistry() = default;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Entry> results_;
    std::uint64_t bookings_ = 0;
};

} // namespace JOX
