#pragma once

#include <cstdint>
#include <map>

namespace JOX {

/// The wrong bytes of the validation passes of one element's upgrade, per
/// pass, so that a byte read back wrong once can be told from corrupted
/// memory (the same wrong value in two passes).
///
/// Created empty before the first pass and kept for all passes of the
/// element. Used by one thread; no lock.
class DFUValidationHistory {
public:
    /// Byte index → value read.
    using Pass = std::map<std::uint32_t, std::int32_t>;

    DFUValidationHistory() = default;
    virtual ~DFUValidationHistory() = default;

    /// Records a wrong byte in the current pass (overwrites the value of a
    /// second report of the same index).
    void report(std::uint32_t index, std::int32_t value);

    /// A copy of the entries of one pass; empty when it recorded nothing.
    Pass getIteration(std::uint32_t iteration) const;

    /// Whether an earlier pass recorded `index` with `value`.
    bool reportedBefore(std::uint32_t pass, std::uint32_t index, std::int32_t value) const;

    /// Logs at INFO every entry: "ITERATION: p, ID: i, VALUE: v".
    void logHistory() const;

    /// Number of the pass being run; 0 for the first.
    std::uint32_t currentIteration() const { return currentIteration_; }
    void setCurrentIteration(std::uint32_t iteration) { currentIteration_ = iteration; }
    /// Ends the current pass.
    void nextIteration() { ++currentIteration_; }
    /// Forgets every pass and starts again at pass 0.
    void reset();

    const std::map<std::uint32_t, Pass>& iterations() const { return iterations_; }

private:
    std::map<std::uint32_t, Pass> iterations_;
    std::uint32_t currentIteration_ = 0;
};

} // namespace JOX
