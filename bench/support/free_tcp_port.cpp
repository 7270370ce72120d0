/*
 * Finds a port by binding a temporary loopback socket and closing it before returning, so the
 * number is not reserved: another process can take it before the caller's service binds it.
 */
#include <bench_support/free_tcp_port.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexo::bench {

std::uint16_t freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0: the system picks a free one, which the socket then names.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    // The address holds the port in network byte order, hence ntohs.
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace vexo::bench
