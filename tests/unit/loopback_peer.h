#pragma once
// A real TCP peer on 127.0.0.1 (ephemeral port) for connector and
// inter-process client tests, written with plain POSIX sockets so that it
// shares no code with what it tests.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test {

class LoopbackPeer {
public:
    /// Listens on 127.0.0.1 at a free port. `backlog` 0 with `fillBacklog`
    /// makes a listener that never completes a further connect.
    explicit LoopbackPeer(int backlog = 8);
    ~LoopbackPeer();

    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }

    /// Waits for the next client; false when none came before the deadline.
    bool accept(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    /// Writes bytes to the accepted client.
    bool write(const std::vector<std::uint8_t>& bytes);
    /// Reads exactly `count` bytes from the client; fewer when it closed or
    /// the deadline passed.
    std::vector<std::uint8_t> read(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    /// True when the client closed its side (a read returns end of stream)
    /// before the deadline.
    bool waitForClientClose(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    /// Closes the accepted client connection.
    void closeClient();
    /// Stops listening (new connects are refused).
    void closeListener();
    /// Connects idle sockets until the accept queue is full, so that the
    /// next connect is never answered.
    void fillBacklog();

private:
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

/// 20-byte inter-process frame header {lead, length, type, tailA, tailB}.
std::vector<std::uint8_t> ipcHeader(std::uint32_t length, std::uint32_t type, std::uint32_t lead = 1);

/// Little-endian 32-bit words as bytes.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values);

} // namespace vexo::test
