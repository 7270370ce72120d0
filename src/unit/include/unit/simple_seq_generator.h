#pragma once

#include <core/singleton_jox.h>

#include <atomic>
#include <cstdint>

namespace JOX {

/// The 8-bit sequence counter that numbers requests so that replies can be
/// matched: 2, 3, ..., 255, 1, 2, ... (starts at 1, so the first number handed
/// out is 2); 0 is never handed out since it marks an unnumbered message.
///
/// All numbered requests of a process draw from `getInstance()`; separate
/// instances exist only for tests. `next` is lock-free and may be called from
/// any thread; two calls never receive the same value from one increment.
///
/// A shared library that carries its own copy of this library (the unit
/// runtime) would number its requests apart from the program's: `drawFrom`
/// makes its instance hand out the program's numbers instead.
class SimpleSeqGenerator : public SingletonJOX<SimpleSeqGenerator> {
public:
    SimpleSeqGenerator() = default;
    virtual ~SimpleSeqGenerator() = default;

    virtual std::uint8_t next();

    /// From now on `next` returns `source->next()` (`source` must outlive
    /// this instance's use). Nullptr or this instance itself goes back to
    /// the own counter. Any thread.
    void drawFrom(SimpleSeqGenerator* source);

private:
    std::atomic<std::uint8_t> counter_{1};
    std::atomic<SimpleSeqGenerator*> source_{nullptr};
};

} // namespace JOX
