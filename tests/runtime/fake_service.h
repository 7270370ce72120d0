#pragma once
// A program on the service port that the runtime meets instead of (or as) the
// local service: it listens on 127.0.0.1 and treats every client the way its
// behaviour says, on a thread of its own.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vexo::test {

class FakeService {
public:
    enum class Behaviour {
        NeverAccepts, ///< listens, never accepts (the kernel still completes connects)
        Silent,       ///< accepts and never sends anything
        Garbage,      ///< accepts and answers with text
        BadUnitList,  ///< answers with a unit list whose count runs past its bytes
        Service,      ///< speaks the protocol: a list of `unitId`, then reads frames
    };

    /// Service: after `dropAfter` frames to the unit (0: never) the
    /// connection is cut, and the next client is served the same way.
    FakeService(std::uint16_t port, Behaviour behaviour, std::uint32_t unitId = 1234, int dropAfter = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    /// Connections accepted so far.
    int connections() const { return connections_.load(); }
    /// Frames to the unit received so far, over every connection.
    int framesToUnit() const { return framesToUnit_.load(); }

private:
    void run();
    void serve(int fd);

    Behaviour behaviour_;
    std::uint32_t unitId_;
    int dropAfter_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::atomic<int> framesToUnit_{0};
    std::mutex mutex_;
    std::vector<int> open_;
    std::thread thread_;
};

} // namespace vexo::test
