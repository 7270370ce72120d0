/*
 * Runs a small loopback server whose one thread polls a wake pipe, the listening socket and the
 * open clients. A new client gets its greeting, if the behaviour has one, as soon as it is
 * accepted; whatever it sends later goes through serve(), which decides whether to keep it. The
 * list of open clients belongs to that thread until the destructor has woken and joined it, and
 * only then are the remaining descriptors closed.
 */
#include "fake_service.h"

#include <sim_units/service_protocol.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexo::test {

using namespace JOX::sim;

FakeService::FakeService(std::uint16_t port, Behaviour behaviour, std::uint32_t unitId, int dropAfter)
    : behaviour_(behaviour), unitId_(unitId), dropAfter_(dropAfter)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        // Makes listening() false and keeps the destructor from closing the descriptor again. No
        // thread has been started at this point.
        listenFd_ = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

FakeService::~FakeService()
{
    // The byte ends a poll that has no timeout; without it the join would wait forever. The write
    // end is still -1 if the constructor gave up before making the pipe.
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        (void)!::write(wakeFds_[1], &byte, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int fd : open_)
        ::close(fd);
    for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]})
        if (fd >= 0)
            ::close(fd);
}

void FakeService::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        // Rebuilt each round because clients come and go. The wake pipe stays at index 0, which
        // the stop check relies on.
        watched.assign({{wakeFds_[0], POLLIN, 0}});
        if (behaviour_ != Behaviour::NeverAccepts)
            watched.push_back({listenFd_, POLLIN, 0});
        for (int fd : open_)
            watched.push_back({fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents != 0)
            return;
        // Walks the snapshot in watched, so serve() and the accept branch can change open_ during
        // the loop. A client accepted now is first polled in the next round.
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            if (watched[i].fd == listenFd_) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                ++connections_;
                open_.push_back(fd);
                if (behaviour_ == Behaviour::Garbage) {
                    const std::string text = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
                    (void)writeAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
                } else if (behaviour_ == Behaviour::BadUnitList) {
                    std::vector<std::uint8_t> list;
                    // The count says 3 but a single ID follows, so the list ends before its count
                    // is met.
                    appendU32(list, 3);
                    appendU32(list, unitId_);
                    (void)writeAll(fd, encodeServiceFrame(ServiceMessage::UnitList, list));
                } else if (behaviour_ == Behaviour::Service) {
                    JOX::ConnectionEntry unit;
                    unit.setElementId(unitId_);
                    unit.setVendorId(1);
                    unit.setHWType(3);
                    unit.setVersion(19, 0, 5973, 1);
                    (void)writeAll(fd, encodeServiceFrame(ServiceMessage::UnitList, encodeUnitList({unit})));
                }
                continue;
            }
            serve(watched[i].fd);
        }
    }
}

void FakeService::serve(int fd)
{
    ServiceHeader header;
    std::vector<std::uint8_t> payload;
    // Only Service parses frames; a failed read drops the client.
    bool keep = behaviour_ != Behaviour::Service || readServiceFrame(fd, header, payload);
    if (keep && behaviour_ == Behaviour::Service && header.type == ServiceMessage::FrameToUnit) {
        ++framesToUnit_;
        // The count runs over all connections: with dropAfter 2, frames 2, 4 and 6 each cut the
        // one they came on. Zero is tested first, which also avoids a modulo by zero.
        keep = dropAfter_ == 0 || framesToUnit_ % dropAfter_ != 0;
    }
    if (behaviour_ != Behaviour::Service) {
        // Reads and forgets whatever the client sends; keeps the connection.
        std::uint8_t sink[256];
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        // A return of 0 means the client closed its end, so it is dropped like a real error.
        keep = n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    }
    if (keep)
        return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(open_, fd);
}

} // namespace vexo::test
