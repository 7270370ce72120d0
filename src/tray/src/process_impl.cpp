/*
 * Manages one child process through `started_`, which tells whether this object is still
 * responsible for a child. A successful spawn sets the flag, and stopping or releasing clears it.
 * A child that ends by itself leaves it set, so activity is asked of the child and not read from
 * the flag alone.
 */
#include <tray/process_impl.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

namespace JOX {

ProcessImpl::ProcessImpl(std::string path, std::vector<std::string> arguments, std::chrono::milliseconds grace,
                         vexo::os::IClock& clock)
    : path_(std::move(path)), arguments_(std::move(arguments)), grace_(grace), clock_(clock)
{
    JOX_TRACE_SCOPE("JOX::ProcessImpl::ProcessImpl", LogLevel::Info);
}

ProcessImpl::~ProcessImpl()
{
    JOX_TRACE_SCOPE("JOX::ProcessImpl::~ProcessImpl", LogLevel::Info);
    if (started_)
        stop();
}

bool ProcessImpl::start()
{
    JOX_TRACE_SCOPE("JOX::ProcessImpl::start", LogLevel::Info);
    // Starting again first ends the previous child, so one object never manages two.
    if (started_)
        stop();
    child_ = vexo::os::ChildProcess::spawn({path_, arguments_});
    // After a failed spawn the flag stays false, and `isActive` is how the caller learns of it, as
    // the return value is true either way.
    if (child_.started())
        started_ = true;
    else
        JOX_LOG(LogLevel::Error, "Couldn't create a process, error : " << child_.error() << ", path: " << path_);
    return true;
}

bool ProcessImpl::stop()
{
    JOX_TRACE_SCOPE("JOX::ProcessImpl::stop", LogLevel::Info);
    if (started_) {
        started_ = false;
        (void)child_.terminate(grace_, clock_);
    }
    return true;
}

bool ProcessImpl::isActive()
{
    if (!started_)
        return false;
    if (child_.running())
        return true;
    const auto& status = child_.exitStatus();
    // A child killed by signal 9 logs "signal 9", one that exited with code 3 logs 3, and a
    // missing status logs -1.
    if (status && !status->exited)
        JOX_LOG(LogLevel::Error, "Process was marked as not active! Return code: signal " << status->signal);
    else
        JOX_LOG(LogLevel::Error, "Process was marked as not active! Return code: " << (status ? status->code : -1));
    return false;
}

void ProcessImpl::release()
{
    if (!started_)
        return;
    // With the flag cleared, `stop`, the destructor and a later `start` all leave the released
    // child alone.
    started_ = false;
    // Reaped in the background when it ends, so it never lingers as a zombie.
    child_.detach();
}

} // namespace JOX
