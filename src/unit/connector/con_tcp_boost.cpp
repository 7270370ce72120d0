/*
 * Implements the connector over TCP, with a connect that has a deadline and can be interrupted.
 * connect reserves the endpoint, opens the socket, connects in non-blocking mode and then returns
 * to the former mode for the transfers. closeConnection first signals an eventfd, which ends a
 * waiting connect, and then lets the base class shut the socket down and close it. The base class
 * also counts the connect as a transfer, so its socket isn't closed while the connect is using it.
 */
#include <unit/con_tcp_boost.h>

#include "error_code_p.h"

#include <core/logger/log.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace JOX {

using boost::asio::ip::tcp;

struct ConTCPBoost::Impl {
    // If the eventfd can't be created wakeFd is negative, and poll ignores negative descriptors.
    // Connecting then still works, but only the deadline can end the wait early.
    explicit Impl(std::chrono::milliseconds timeout)
        : socket(ASIOBoost::getIOContext()), connectTimeout(timeout), wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~Impl()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // The socket is open. A blocked connect() is not woken when another thread closes the socket,
    // so the connect runs non-blocking and waits in poll() for the socket, the
    // deadline or a wake-up from closeConnection.
    std::error_code connectWithin(const tcp::endpoint& endpoint)
    {
        const int fd = socket.native_handle();
        const int flags = ::fcntl(fd, F_GETFL, 0);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
            return {errno, std::system_category()};

        std::error_code result;
        if (::connect(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
            if (errno != EINPROGRESS)
                result = {errno, std::system_category()};
            else
                result = waitForConnect(fd);
        }
        // The saved flags come back on failure as well as success, because the reads and writes
        // rely on the former mode. An error here is reported only if the connect itself had none,
        // so the first cause is kept.
        if (::fcntl(fd, F_SETFL, flags) != 0 && !result)
            result = {errno, std::system_category()};
        return result;
    }

    std::error_code waitForConnect(int fd)
    {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
        for (;;) {
            // Worked out anew on each turn, so signals that interrupt poll don't lengthen the
            // wait. The cast drops fractions, so less than one millisecond left counts as timed
            // out.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::make_error_code(std::errc::timed_out);
            const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return {errno, std::system_category()};
            }
            if (ready == 0)
                return std::make_error_code(std::errc::timed_out);
            // Tested before the socket, so a close wins even if the connection completes at the
            // same moment. The eventfd is never read and stays signalled, which ends any later
            // wait on this object too.
            if (fds[1].revents != 0)
                return std::make_error_code(std::errc::operation_canceled);
            // A failed connect makes the socket writable as well, so being ready proves nothing;
            // the pending socket error tells success from failure.
            int socketError = 0;
            socklen_t length = sizeof socketError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) != 0)
                return {errno, std::system_category()};
            if (socketError != 0)
                return {socketError, std::system_category()};
            return {};
        }
    }

    void wake()
    {
        if (wakeFd >= 0) {
            // An eventfd takes writes of exactly eight bytes, hence the 64-bit value.
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
        }
    }

    tcp::socket socket;
    std::chrono::milliseconds connectTimeout;
    int wakeFd;
};

ConTCPBoost::ConTCPBoost(std::chrono::milliseconds connectTimeout) : impl_(std::make_unique<Impl>(connectTimeout)) {}

ConTCPBoost::~ConTCPBoost() = default;

bool ConTCPBoost::connect(const TcpEndpoint& endpoint)
{
    if (isConnected())
        JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Debug,
                        "Connection : " << getName() << " ALREADY RUNNING!");
    const std::string text = endpoint.text();
    // Reserved before connecting, so that two threads cannot open it twice.
    if (!tryAdd(text)) {
        JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Debug,
                        "Connection to endpoint: " << text << " already exists, check others...");
        // The reservation belongs to another connector, so it must not be removed on this path.
        return false;
    }
    JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Info,
                    "First match endpoint: " << text << ", host_name:" << endpoint.hostName
                                             << ", address:" << endpoint.address);

    std::error_code error;
    boost::system::error_code parseError;
    // Accepts a numeric address only and looks up no names; the host name serves just the log.
    const auto address = boost::asio::ip::make_address(endpoint.address, parseError);
    if (parseError)
        error = detail::toStd(parseError);
    else if (!beginIo())
        error = std::make_error_code(std::errc::operation_canceled);
    else {
        const tcp::endpoint target(address, endpoint.port);
        {
            // The lock keeps closeConnection from testing or closing the socket while it is being
            // opened. It is released before the wait, so other calls that need the state aren't
            // held up for the whole timeout.
            std::lock_guard<std::mutex> lock(stateLock_);
            boost::system::error_code openError;
            if (!impl_->socket.is_open())
                impl_->socket.open(target.protocol(), openError);
            error = detail::toStd(openError);
        }
        if (!error)
            error = impl_->connectWithin(target);
        // If a close arrived during the connect, this is where the socket gets closed, and
        // setConnected below then refuses the connection.
        endIo();
    }
    if (!error && !setConnected(true, text))
        error = std::make_error_code(std::errc::operation_canceled);

    if (!error) {
        JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Info, "Connection to endpoint: " << text << " ESTABLISHED");
        return true;
    }
    // setConnected has not recorded the name, so closing would not free it. Without this the
    // endpoint would stay reserved and a retry would be turned away as a duplicate.
    remove(text);
    JOX_LOG_CHANNEL(LogChannel::Discovery, LogLevel::Info,
                    "Connection to endpoint: " << text << " failed: " << error.message());
    [[maybe_unused]] const bool recorded = setConnected(false, {});
    return false;
}

bool ConTCPBoost::closeConnection()
{
    // A connect waiting in poll watches the eventfd, so it is signalled before the base class asks
    // for the lock.
    impl_->wake();
    return ConBoost::closeConnection();
}

std::uint32_t ConTCPBoost::writeBytes(const char* data, std::uint32_t size, std::error_code& error)
{
    boost::system::error_code boostError;
    // Repeats until all bytes are sent or an error occurs, so a count below size comes with an
    // error.
    const std::size_t written = boost::asio::write(impl_->socket, boost::asio::buffer(data, size), boostError);
    error = detail::toStd(boostError);
    return static_cast<std::uint32_t>(written);
}

std::uint32_t ConTCPBoost::readBytes(char* buffer, std::uint32_t size, std::error_code& error)
{
    boost::system::error_code boostError;
    // Waits until the whole buffer is filled or an error occurs. If 100 bytes are asked for and 40
    // arrive, it keeps waiting; if the peer sends one byte and closes, the result is 1 with an
    // end-of-file error.
    const std::size_t received = boost::asio::read(impl_->socket, boost::asio::buffer(buffer, size), boostError);
    error = detail::toStd(boostError);
    return static_cast<std::uint32_t>(received);
}

void ConTCPBoost::shutdownSocket()
{
    // shutdown() wakes a read blocked on another thread; close() would not.
    if (impl_->socket.is_open())
        ::shutdown(impl_->socket.native_handle(), SHUT_RDWR);
}

// The base class calls this with stateLock_ held, so it must not take that lock. An error is
// dropped because the socket is given up either way.
void ConTCPBoost::closeSocket()
{
    boost::system::error_code ignored;
    impl_->socket.close(ignored);
}

} // namespace JOX
