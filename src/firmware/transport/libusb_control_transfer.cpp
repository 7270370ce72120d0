/*
 * Passes DFU control transfers to libusb on a borrowed handle and checks at compile time that the
 * error codes agree.
 */
#include "transport/libusb_control_transfer_p.h"

#include <libusb.h>

namespace JOX {

// Results are handed on without translation, so a code that differs has to stop the build here.
static_assert(DFUError::Io == LIBUSB_ERROR_IO && DFUError::NoDevice == LIBUSB_ERROR_NO_DEVICE &&
                  DFUError::Timeout == LIBUSB_ERROR_TIMEOUT && DFUError::Overflow == LIBUSB_ERROR_OVERFLOW &&
                  DFUError::Pipe == LIBUSB_ERROR_PIPE,
              "the library's transfer errors are libusb's codes");

LibusbControlTransfer::LibusbControlTransfer(libusb_device_handle* handle) : handle_(handle) {}

int LibusbControlTransfer::controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                           std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                                           std::uint32_t timeoutMs)
{
    // A missing handle looks like an unplugged device, so callers need no separate case for it.
    if (handle_ == nullptr)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_control_transfer(handle_, requestType, request, value, index, data, length, timeoutMs);
}

} // namespace JOX
