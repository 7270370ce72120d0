/*
 * Maps a libusb error code to the name of its constant, so -4 gives "LIBUSB_ERROR_NO_DEVICE".
 */
#include <usb/usb_error_name.h>

namespace JOX {

std::string usbErrorName(int code)
{
    switch (code) {
    case -1: return "LIBUSB_ERROR_IO";
    case -2: return "LIBUSB_ERROR_INVALID_PARAM";
    case -3: return "LIBUSB_ERROR_ACCESS";
    case -4: return "LIBUSB_ERROR_NO_DEVICE";
    case -5: return "LIBUSB_ERROR_NOT_FOUND";
    case -6: return "LIBUSB_ERROR_BUSY";
    case -7: return "LIBUSB_ERROR_TIMEOUT";
    case -8: return "LIBUSB_ERROR_OVERFLOW";
    case -9: return "LIBUSB_ERROR_PIPE";
    case -10: return "LIBUSB_ERROR_INTERRUPTED";
    case -11: return "LIBUSB_ERROR_NO_MEM";
    case -12: return "LIBUSB_ERROR_NOT_SUPPORTED";
    case -99: return "LIBUSB_ERROR_OTHER";
    // Zero and positive values land here too: 0, libusb's success code, yields "Unknown error
    // code: 0".
    default: return "Unknown error code: " + std::to_string(code);
    }
}

} // namespace JOX
