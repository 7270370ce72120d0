/*
 * Turns text into a count of at least 1; on failure it returns a message in the error field
 * instead of throwing for malformed or oversized numbers.
 */
#include <manager_core/iteration_count.h>

#include <stdexcept>

namespace JOX {

IterationCount parseIterationCount(const std::string& text)
{
    IterationCount result;
    int value = 0;
    try {
        value = std::stoi(text);
    } catch (const std::invalid_argument&) {
        result.error = "invalid stoi argument";
        return result;
    } catch (const std::out_of_range&) {
        result.error = "stoi argument out of range";
        return result;
    }
    // Rules out negatives too, so the unsigned cast below keeps the value.
    if (value < 1) {
        result.error = "iteration count below 1";
        return result;
    }
    result.count = static_cast<std::uint32_t>(value);
    return result;
}

} // namespace JOX
