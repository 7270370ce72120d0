/*
 * Files wrong bytes under the current pass number in nested ordered maps, so that a later pass can
 * look up an earlier one. The caller must advance the pass between validation runs, or new reports
 * overwrite old ones.
 */
#include "image/dfu_validation_history_p.h"

#include "log_p.h"

namespace JOX {

void DFUValidationHistory::report(std::uint32_t index, std::int32_t value)
{
    // Creates the pass on its first report; a pass without errors therefore has no entry, which
    // the lookups treat as empty.
    iterations_[currentIteration_][index] = value;
}

DFUValidationHistory::Pass DFUValidationHistory::getIteration(std::uint32_t iteration) const
{
    const auto found = iterations_.find(iteration);
    return found == iterations_.end() ? Pass() : found->second;
}

bool DFUValidationHistory::reportedBefore(std::uint32_t pass, std::uint32_t index, std::int32_t value) const
{
    const auto found = iterations_.find(pass);
    if (found == iterations_.end())
        return false;
    const auto entry = found->second.find(index);
    return entry != found->second.end() && entry->second == value;
}

void DFUValidationHistory::logHistory() const
{
    JOX_LOG(LogLevel::Info, "Following data were reported to history - marked as not valid.");
    for (const auto& [pass, entries] : iterations_) {
        // The cast makes a negative value print as a large number: -1 appears as 4294967295.
        for (const auto& [index, value] : entries)
            JOX_LOG(LogLevel::Info, "ITERATION: " << pass << ", ID: " << index
                                                  << ", VALUE: " << static_cast<std::uint32_t>(value));
    }
}

void DFUValidationHistory::reset()
{
    iterations_.clear();
    currentIteration_ = 0;
}

} // namespace JOX
