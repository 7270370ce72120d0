/*
 * Picks a triple of USB parameters by product name, with one set for listed products and a smaller
 * one for the rest.
 */
#include <usb/usb_product_parameters.h>

#include <algorithm>

namespace JOX {

const std::vector<std::string>& UsbProductParameters::knownProducts()
{
    static const std::vector<std::string> names{
        "_vorda", "vtQuorrel",   "vtRandel",      "vt52",         "vtLuvern", "vt54",
        "vtPoskal", "vtMeldra", "_vordaIOUSB", "_vordaIODante", "_vordaIOAdat", "vtCrestor",
    };
    return names;
}

UsbProductParameters UsbProductParameters::forProduct(const std::string& productName)
{
    const auto& names = knownProducts();
    // The match is exact and case-sensitive: "vt52" gets 1300 three times, while "VT52" or an
    // empty name falls through to 256, 128, 528.
    if (std::find(names.begin(), names.end(), productName) != names.end())
        return {1300, 1300, 1300};
    return {256, 128, 528};
}

UsbProductParameters UsbProductParameters::unreadableName()
{
    return {1300, 1300, 1300};
}

} // namespace JOX
