#pragma once

#include <cstdint>

namespace JOX {

/// One entry of a USB device search: which device, which interface to claim.
struct UsbDeviceId {
    std::uint32_t vendorId = 0;  ///< compared with idVendor
    std::uint32_t productId = 0; ///< compared with idProduct
    std::int32_t interfaceNumber = 0;
    std::int32_t altSetting = 0; ///< 0 leaves the interface's default setting
};

} // namespace JOX
