/*
 * Produces sequence numbers with a lock-free compare-exchange loop, or forwards to another
 * generator when one is set.
 */
#include <unit/simple_seq_generator.h>

namespace JOX {

std::uint8_t SimpleSeqGenerator::next()
{
    if (SimpleSeqGenerator* source = source_.load(std::memory_order_acquire))
        return source->next();
    std::uint8_t current = counter_.load(std::memory_order_relaxed);
    std::uint8_t produced = 0;
    do {
        // 0 marks an unnumbered message, so the cycle skips it: 255 -> 1.
        produced = current == 255 ? 1 : static_cast<std::uint8_t>(current + 1);
    } while (!counter_.compare_exchange_weak(current, produced, std::memory_order_relaxed));
    return produced;
}

void SimpleSeqGenerator::drawFrom(SimpleSeqGenerator* source)
{
    // Storing null for itself keeps next from calling itself without end.
    source_.store(source == this ? nullptr : source, std::memory_order_release);
}

} // namespace JOX
