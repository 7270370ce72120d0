/*
 * Plays the remote end of a TCP connection for tests, holding one listening socket and at most one
 * accepted client. The constructor binds and listens, accept() moves a queued connection into
 * client_, and writing, reading and waiting for the close then work on that descriptor. A
 * descriptor of -1 means closed, and those calls then fail or return no bytes at once. Accepting
 * and reading poll against a deadline, so a silent client yields a result and not a hang. The
 * helpers at the end build the little-endian frames that tests send or expect.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vexo::test {

namespace {
// Clamped at zero because poll takes a negative timeout as "wait forever"; zero still lets it
// check once.
int remainingMs(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}
} // namespace

LoopbackPeer::LoopbackPeer(int backlog)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("socket failed");
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, backlog) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listen failed");
    port_ = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer()
{
    closeClient();
    closeListener();
    for (int fd : fillers_)
        ::close(fd);
}

bool LoopbackPeer::accept(std::chrono::milliseconds deadline)
{
    pollfd fd{listener_, POLLIN, 0};
    if (listener_ < 0 || ::poll(&fd, 1, static_cast<int>(deadline.count())) != 1)
        return false;
    // The previous client is closed once a new one is waiting, so a timeout leaves it in place.
    closeClient();
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
}

bool LoopbackPeer::write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (client_ >= 0 && done < bytes.size()) {
        // send may take part of the data, hence the loop. MSG_NOSIGNAL turns writing to a closed
        // connection into an error where SIGPIPE would end the test process.
        const ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return client_ >= 0;
}

std::vector<std::uint8_t> LoopbackPeer::read(std::size_t count, std::chrono::milliseconds deadline)
{
    // One end time covers all rounds, so bytes trickling in do not extend the deadline.
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (client_ >= 0 && done < count) {
        pollfd fd{client_, POLLIN, 0};
        if (::poll(&fd, 1, remainingMs(end)) != 1)
            break;
        const ssize_t n = ::recv(client_, bytes.data() + done, count - done, 0);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool LoopbackPeer::waitForClientClose(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (client_ >= 0) {
        pollfd fd{client_, POLLIN, 0};
        if (::poll(&fd, 1, remainingMs(end)) != 1)
            return false;
        char scratch[256];
        // Data still in flight is thrown away, so read what matters first. Both end of stream and
        // an error such as a reset count as closed.
        const ssize_t n = ::recv(client_, scratch, sizeof scratch, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

void LoopbackPeer::closeClient()
{
    if (client_ >= 0)
        ::close(client_);
    client_ = -1;
}

void LoopbackPeer::closeListener()
{
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

void LoopbackPeer::fillBacklog()
{
    // The accept queue of a listener with backlog 0 holds one connection;
    // further handshakes are dropped and their connects stay pending.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // The sockets are non-blocking, so a pending connect returns at once. They stay open in
        // fillers_ to keep their places in the queue until the destructor.
        sockaddr_in address = loopback(port_);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(fd);
    }
}

// Shifting makes the result independent of the host's byte order: 0x01020304 becomes 04 03 02 01.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    return bytes;
}

std::vector<std::uint8_t> ipcHeader(std::uint32_t length, std::uint32_t type, std::uint32_t lead)
{
    return words({lead, length, type, 0xFFFFFFFFu, 0xFFFFFFFFu});
}

} // namespace vexo::test
