#pragma once

#include <firmware/iusb_bootloader.h>

#include <memory>
#include <string>
#include <vector>

namespace JOX {

/// Finds the unit bootloaders attached by USB, so that the DFU agent can be
/// given the real bus (`LibusbBootloaderFinder`) or another one.
///
/// Calling order: `initialize`, `find` any number of times, `destroy`. Used
/// by the upgrade's worker thread only.
class IUsbBootloaderFinder {
public:
    virtual ~IUsbBootloaderFinder() = default;

    /// Takes what the search needs (the USB context).
    virtual void initialize() = 0;
    /// Gives it back.
    virtual void destroy() = 0;
    /// Opens every attached bootloader whose product name begins with one of
    /// `productNames` (none for an empty list), in bus order. Bootloaders
    /// already open in this process are skipped. The caller owns the
    /// results and stops each.
    virtual std::vector<std::unique_ptr<IUsbBootloader>> find(const std::vector<std::string>& productNames) = 0;
};

} // namespace JOX
