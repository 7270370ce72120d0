/*
 * Converts stored setting values to list positions or switch states and, for the LED list, back
 * again.
 */
#include <unit_config/default_settings.h>

namespace JOX::DefaultSettings {

std::optional<int> listIndexForValue(std::int32_t value, int entries)
{
    if (value < 0 || value >= entries)
        return std::nullopt;
    return static_cast<int>(value);
}

// The list swaps the first two values: 1 stands at index 0 and 0 at index 1. ledValueForIndex
// undoes this.
std::optional<int> ledIndexForValue(std::int32_t value)
{
    switch (value) {
    case 1:
        return 0;
    case 0:
        return 1;
    case 2:
    case 3:
        return static_cast<int>(value);
    default:
        return std::nullopt;
    }
}

std::int32_t ledValueForIndex(int index)
{
    if (index == 0)
        return 1;
    if (index == 1)
        return 0;
    return index;
}

// A 2 gives {true, false}, while -1 gives {true, true}.
SwitchReading switchForValue(std::int32_t value)
{
    if (value > 1)
        return {true, false};
    return {value != 0, true};
}

std::optional<bool> strictSwitchForValue(std::int32_t value)
{
    if (value == 0 || value == 1)
        return value == 1;
    return std::nullopt;
}

} // namespace JOX::DefaultSettings
