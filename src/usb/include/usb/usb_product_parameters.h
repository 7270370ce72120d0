#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

/// Size parameters of a USB product, chosen by its product name.
struct UsbProductParameters {
    std::uint32_t parameterA = 0;
    std::uint32_t parameterB = 0;
    std::uint32_t parameterC = 0;

    /// The names that get 1300 for all three (exact, whole-name match).
    static const std::vector<std::string>& knownProducts();

    /// 1300/1300/1300 for a known product, 256/128/528 for any other name.
    static UsbProductParameters forProduct(const std::string& productName);
    /// What a device whose name cannot be read gets: 1300/1300/1300.
    static UsbProductParameters unreadableName();

    bool operator==(const UsbProductParameters&) const = default;
};

} // namespace JOX
