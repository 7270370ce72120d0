#pragma once
// Opening an emulated device through plain libusb, beside the code under test
// (header only: the test programs that include it link libusb).

#include <libusb.h>

namespace vexo::test {

/// Opens the device at bus `address` that `context` lists. Returns the new
/// handle (the caller closes it), or nullptr when no device there opens.
inline libusb_device_handle* openDeviceAt(libusb_context* context, int address)
{
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    libusb_device_handle* handle = nullptr;
    for (ssize_t i = 0; i < count && handle == nullptr; ++i)
        if (libusb_get_device_address(list[i]) == address)
            (void)libusb_open(list[i], &handle);
    libusb_free_device_list(list, 1);
    return handle;
}

} // namespace vexo::test
