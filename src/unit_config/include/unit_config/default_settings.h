#pragma once
// The toolkit-free rules of the default-settings editors: which unit values
// a drop-down or a switch can show, and the LED drop-down's order, which is
// not the unit's.
//
// Pure functions: any thread.

#include <cstdint>
#include <optional>

namespace JOX::DefaultSettings {

/// The drop-down index of unit value `value` in a list of `entries` entries
/// (index = value); none for any value outside 0..entries - 1, negative
/// values included.
std::optional<int> listIndexForValue(std::int32_t value, int entries);

/// The LED drop-down: "HIGH" (index 0) is unit value 1, "MEDIUM" (index 1)
/// is 0, "LOW" and "OFF" keep their numbers 2 and 3. None for other values.
std::optional<int> ledIndexForValue(std::int32_t value);
/// The unit value of an LED drop-down index; any index but 0 and 1 is its
/// own value.
std::int32_t ledValueForIndex(int index);

/// How a switch shows a unit value.
struct SwitchReading {
    bool on = false;
    bool valid = true; ///< false: the value is no switch state (logged)
};

/// An on/off setting: above 1 is not valid and shows on; otherwise any
/// non-zero value (negatives included) is on.
SwitchReading switchForValue(std::int32_t value);

/// A setting whose switch keeps its state on a value other than 0 and 1
/// (the mix level compensation): none for such a value.
std::optional<bool> strictSwitchForValue(std::int32_t value);

} // namespace JOX::DefaultSettings
