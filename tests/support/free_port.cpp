#include <test_support/free_port.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vexo::test {

namespace {

/// Binds a socket to `port` on 127.0.0.1 (0: the kernel picks) and releases
/// it; the port it had, or 0 when the bind failed.
std::uint16_t bindAndRelease(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

/// The lowest port the kernel hands to connecting sockets; 0 when unknown.
unsigned firstEphemeralPort()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    return range >> low ? low : 0;
}

} // namespace

std::uint16_t freeTcpPort()
{
    // Below the ports the kernel gives connecting sockets: a client of any
    // test may otherwise take the port, or the one after it where a
    // service's supervisor listens, between this pick and the service's
    // start.
    constexpr unsigned lowest = 1024;
    const unsigned ephemeral = firstEphemeralPort();
    if (ephemeral > lowest + 1024) {
        thread_local std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<unsigned> pick(lowest, ephemeral - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto port = static_cast<std::uint16_t>(pick(random));
            if (bindAndRelease(port) == port && bindAndRelease(static_cast<std::uint16_t>(port + 1)) == port + 1)
                return port;
        }
    }
    const std::uint16_t port = bindAndRelease(0);
    if (port == 0)
        throw std::runtime_error("bind failed");
    return port;
}

} // namespace vexo::test
