/*
 * Creates a libusb context for the first user, hands the same pointer to later users and ends it
 * when the count falls back to zero. Acquiring runs `start`, which calls the backend and then sets
 * up logging; releasing the last reference runs `stop`. Pointer and count change under one mutex,
 * so no caller sees a context that is half started or half ended.
 */
#include <usb/context_lib_usb.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <libusb.h>

#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace JOX {

UsbContextBackend UsbContextBackend::system()
{
    return {[](libusb_context** ctx) { return libusb_init(ctx); }, [](libusb_context* ctx) { libusb_exit(ctx); }};
}

ContextLibUSB& ContextLibUSB::getInstance()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static ContextLibUSB instance;
    return instance;
}

ContextLibUSB::ContextLibUSB(UsbContextBackend backend)
    : backend_(std::move(backend))
{
}

// Deliberately no libusb_exit: the process-wide instance dies at exit, when
// other static objects may still hold handles.
ContextLibUSB::~ContextLibUSB() = default;

libusb_context* ContextLibUSB::aquireCtx()
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::ContextLibUSB::aquireCtxRef count: " + std::to_string(refCount_.load()),
                      LogLevel::Info);
    std::lock_guard<std::mutex> lock(mutex_);
    if (refCount_ == 0) {
        JOX_LOG(LogLevel::Info, "Context requested for fist time, creating object.");
        start();
    }
    // Counted only when a context exists: after a failed start the count stays 0, so the next call
    // enters `start` again.
    if (ctx_ != nullptr)
        ++refCount_;
    else
        JOX_LOG(LogLevel::Error, "CTX requested but it is NULL!");
    return ctx_;
}

void ContextLibUSB::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (refCount_ == 0) {
        JOX_LOG(LogLevel::Error, "Instance delete try when ref_count = 0!");
        return;
    }
    // Kept in a local so that the test and the log line use the same value.
    const std::int32_t remaining = --refCount_;
    if (remaining == 0) {
        if (ctx_ != nullptr)
            stop();
        else
            JOX_LOG(LogLevel::Error, "Trying to release ctx object but it doesn't exists!");
    } else {
        JOX_LOG(LogLevel::Info, "USB context won't be deleted, ref_count: " << remaining);
    }
}

void ContextLibUSB::start()
{
    JOX_TRACE_SCOPE("JOX::ContextLibUSB::start", LogLevel::Info);
    libusb_context* created = nullptr;
    const int result = backend_.init(&created);
    if (result < 0) {
        JOX_LOG(LogLevel::Error, "Init Error " << result);
        created = nullptr;
    }
    ctx_ = created;
    configureLogging();
}

void ContextLibUSB::stop()
{
    JOX_TRACE_SCOPE("JOX::ContextLibUSB::stop", LogLevel::Info);
    backend_.exit(ctx_);
    ctx_ = nullptr;
}

void ContextLibUSB::configureLogging()
{
    JOX_TRACE_SCOPE("JOX::ContextLibUSB::configureLogging", LogLevel::Info);
    // Stays 0 when the read below throws, so a configuration error leaves USB logging off and the
    // context usable.
    int level = 0;
    try {
        level = ConfigReader::getInstance()->getInt(ConfigKeys::LogsUsb, false, ConfigSource::User);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    if (level == 0)
        return;

    const std::string path = PathManager::getInstance()->getPath("logs/") + "usb.log";
    // Open first and only then replace descriptor 2: when the file cannot be
    // opened, standard error stays where it was (freopen would close it).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool redirected = false;
    if (fd >= 0) {
        // Text still buffered for standard error goes to the old target before the descriptor
        // changes.
        std::fflush(stderr);
        // Descriptor 2 becomes a second reference to the open file, so `fd` can be closed. The
        // duplicate does not inherit O_CLOEXEC.
        redirected = ::dup2(fd, STDERR_FILENO) >= 0;
        ::close(fd);
    }
    if (!redirected)
        JOX_LOG(LogLevel::Error, "Cannot open file.\n");
    // libusb keeps a level given in LIBUSB_DEBUG (its own rule).
    if (ctx_ != nullptr)
        libusb_set_option(ctx_, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);
}

} // namespace JOX
