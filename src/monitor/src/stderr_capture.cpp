#include <monitor/stderr_capture.h>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace JOX {

StderrCapture::~StderrCapture()
{
    if (capturing() || drainer_.joinable())
        (void)finish();
}

bool StderrCapture::start()
{
    if (capturing())
        return true;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // 64 KiB, as the set-up's output was always given; the drain thread
    // makes the size matter no more.
    (void)::fcntl(fds[1], F_SETPIPE_SZ, 65536);
    std::fflush(nullptr);
    savedFd_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (savedFd_ < 0 || ::dup2(fds[1], 2) < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        if (savedFd_ >= 0)
            ::close(savedFd_);
        savedFd_ = -1;
        return false;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    restored_ = false;
    captured_.clear();
    drainer_ = std::thread([this] { drain(); });
    return true;
}

void StderrCapture::drain()
{
    char buffer[4096];
    for (;;) {
        pollfd p{readFd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0)
            continue;
        if (ready == 0) {
            // Nothing waiting: done once standard error is back (a child
            // that kept the pipe open is not waited for).
            if (restored_)
                return;
            continue;
        }
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer - 1);
        if (n <= 0)
            return;
        captured_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string StderrCapture::finish()
{
    if (capturing()) {
        std::fflush(nullptr);
        ::dup2(savedFd_, 2);
        ::close(savedFd_);
        savedFd_ = -1;
        ::close(writeFd_);
        writeFd_ = -1;
    }
    restored_ = true;
    if (drainer_.joinable())
        drainer_.join();
    if (readFd_ >= 0)
        ::close(readFd_);
    readFd_ = -1;
    return std::move(captured_);
}

} // namespace JOX
