#pragma once

#include <functional>

struct libusb_context;

namespace JOX {

/// How `ContextLibUSB` starts and ends a libusb context. The system form
/// calls libusb_init (a private context, never libusb's default one) and
/// libusb_exit; tests substitute `init` to reach start failures that no
/// emulated device can cause.
struct UsbContextBackend {
    /// Creates a context into its argument; a negative libusb code on failure.
    std::function<int(libusb_context**)> init;
    /// Ends a context that `init` created.
    std::function<void(libusb_context*)> exit;

    static UsbContextBackend system();
};

} // namespace JOX
