#pragma once

#include "transport/idfu_control_transfer_p.h"

struct libusb_device_handle;

namespace JOX {

/// Control transfers through libusb on an opened, claimed bootloader
/// interface. Does not own the handle: the USB interface that opened it
/// closes it, after this object is gone.
class LibusbControlTransfer : public IDFUControlTransfer {
public:
    explicit LibusbControlTransfer(libusb_device_handle* handle);

    /// `libusb_control_transfer`; its result unchanged (LIBUSB_ERROR_NO_DEVICE
    /// without a handle).
    [[nodiscard]] int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                      std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                                      std::uint32_t timeoutMs) override;

    libusb_device_handle* handle() const { return handle_; }

private:
    libusb_device_handle* handle_;
};

} // namespace JOX
