#pragma once

#include <string>

namespace JOX {

/// The text used in USB log lines for a libusb result code:
/// "LIBUSB_ERROR_IO" ... "LIBUSB_ERROR_OTHER", or "Unknown error code: "
/// followed by the code for anything else (0 included).
std::string usbErrorName(int code);

} // namespace JOX
