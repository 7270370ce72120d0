#pragma once

#include <usb/usb_context_backend.h>

#include <atomic>
#include <cstdint>
#include <mutex>

struct libusb_context;

namespace JOX {

/// The one libusb context of the process, shared by reference counting.
///
/// The first `aquireCtx` while nobody holds a reference starts a context
/// (and, when "logs/usb" is non-zero, sends libusb's debug output and the
/// rest of standard error into logs/usb.log); the `release` of the last
/// reference ends it. A failed start is retried by the next acquisition.
///
/// Threads: any thread may acquire and release; both run entirely under the
/// instance's mutex, which is taken before the configuration reader's, the
/// path service's and the loggers' locks. The context itself is thread-safe
/// and is not serialised by this class.
class ContextLibUSB {
public:
    /// The process-wide instance, built on first use; it never calls
    /// libusb_exit at process exit (a context still held is left to the OS).
    static ContextLibUSB& getInstance();

    /// A context service of its own over `backend` (tests; the programs use
    /// `getInstance`).
    explicit ContextLibUSB(UsbContextBackend backend = UsbContextBackend::system());
    ~ContextLibUSB();
    ContextLibUSB(const ContextLibUSB&) = delete;
    ContextLibUSB& operator=(const ContextLibUSB&) = delete;

    /// Starts the context when nobody holds it, then counts the caller as a
    /// user. Null when the context cannot be started (not counted). Every
    /// non-null result is paired with exactly one `release`.
    [[nodiscard]] libusb_context* aquireCtx();

    /// Gives one reference back; the last one ends the context. A release
    /// without a held reference is logged and changes nothing.
    void release();

    /// References handed out and not yet given back.
    std::int32_t refCount() const { return refCount_.load(); }

private:
    void start();
    void stop();
    void configureLogging();

    mutable std::mutex mutex_;
    libusb_context* ctx_ = nullptr;
    // Written under mutex_ only; atomic because the entry trace reads it first.
    std::atomic<std::int32_t> refCount_{0};
    UsbContextBackend backend_;
};

} // namespace JOX
