// The runtime's connection to the local service while it is lost and made
// again under load, and the writes a release finds still queued.
#include "fake_service.h"

#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <unit/param_change_msg.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace JOX;
using vexo::test::FakeService;

// Bytes waiting at `fd`, without blocking.
bool hasBytes(int fd)
{
    std::uint8_t byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) > 0;
}

TEST(ServiceConnectionTest, SendsRacingALostConnectionNeverWriteIntoADescriptorOpenedAfterTheLoss)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    vexo::test::writeServicePort(port);
    // The service cuts the connection after every few frames.
    FakeService service(port, FakeService::Behaviour::Service, 1234, 8);
    ASSERT_TRUE(service.listening());
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    options.reconnectDelayMs = 0;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->start());
    std::shared_ptr<IUnitProxy> unit;
    ASSERT_TRUE(manager->getProxy(unit, 1234));

    std::atomic<bool> stop{false};
    std::atomic<int> strayWrites{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            ParamChangeMsg change(0xFFFC, 1234, 7, 9);
            while (!stop)
                (void)unit->send(change);
        });
    // Descriptors opened all the time, so that one takes the number of each
    // socket the runtime lets go. Nobody writes to them: any byte in them came
    // from a send that outlived its socket.
    threads.emplace_back([&] {
        while (!stop) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                continue;
            std::this_thread::yield();
            if (hasBytes(pair[0]) || hasBytes(pair[1]))
                ++strayWrites;
            ::close(pair[0]);
            ::close(pair[1]);
        }
    });
    EXPECT_TRUE(vexo::test::waitUntil([&] { return service.connections() >= 300 || strayWrites > 0; },
                                      std::chrono::seconds(30)));
    stop = true;
    for (auto& t : threads)
        t.join();
    manager->release();
    EXPECT_EQ(strayWrites.load(), 0) << "frame bytes were written into a descriptor opened after the loss";
    EXPECT_GE(service.connections(), 300) << "the connection was not lost and made again often enough";
}

TEST(ServiceConnectionTest, WritesQueuedWhenTheRuntimeIsReleasedAllReachTheUnit)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    vexo::test::writeServicePort(port);
    FakeService service(port, FakeService::Behaviour::Service, 1234);
    ASSERT_TRUE(service.listening());
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Service;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->start());
    std::shared_ptr<IUnitProxy> unit;
    ASSERT_TRUE(manager->getProxy(unit, 1234));
    unit->setClientId(4321);

    // A burst far faster than the sender delivers, released at once: the
    // release's flush has to send it while the release holds the runtime.
    constexpr int burst = 2000;
    const int before = service.framesToUnit();
    for (int i = 0; i < burst; ++i)
        ASSERT_TRUE(unit->sendParam(7, static_cast<std::uint8_t>(i), 250, 1)) << i;
    manager->release();
    EXPECT_TRUE(vexo::test::waitUntil([&] { return service.framesToUnit() >= before + burst; }))
        << "reached the unit: " << service.framesToUnit() - before << " of " << burst;
}

} // namespace
