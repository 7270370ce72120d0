#pragma once

#include <firmware/iusb_bootloader_finder.h>

#include <memory>

namespace JOX {

class InterfaceLibUSBFactory;

/// The unit bootloaders on the machine's USB bus, through the USB interface
/// factory (the maker's vendor and product IDs, product-name stems). Holds
/// one reference of the shared USB context between `initialize` and
/// `destroy`. Used by one thread at a time.
class LibusbBootloaderFinder : public IUsbBootloaderFinder {
public:
    LibusbBootloaderFinder();
    ~LibusbBootloaderFinder() override;

    void initialize() override;
    void destroy() override;
    /// Blocks about 50 ms per opened device.
    std::vector<std::unique_ptr<IUsbBootloader>> find(const std::vector<std::string>& productNames) override;

private:
    std::unique_ptr<InterfaceLibUSBFactory> factory_;
    bool initialized_ = false;
};

} // namespace JOX
