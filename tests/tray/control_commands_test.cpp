/*
 * Sends control commands to a service process on a free port and checks the printed lines, the
 * pauses asked for and whether the service really stops, starts and ends. The pause function only
 * records the time it is given, so no test sleeps between commands. The effect is polled for
 * instead, by connecting as a client and waiting for a first frame.
 */
#include "tray_test_support.h"

#include <tray/control_commands.h>

#include <core/file/config_reader.h>
#include <sim_service/service_process.h>
#include <sim_units/service_protocol.h>
#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace JOX;

class ControlCommands : public testing::Test {
protected:
    void SetUp() override
    {
        log_ = std::make_unique<vexo::test::LogCapture>(); // prepares the data folder
        port_ = vexo::test::useFreeServicePort();
    }
    /// Whether a new client of the service gets its unit list (it runs).
    bool serviceRuns()
    {
        const int fd = sim::connectLoopback(port_, 1000);
        if (fd < 0)
            return false;
        // Bounds the read, so a peer that accepts the connection but sends nothing gives false
        // after 5 s instead of blocking the test.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sim::ServiceHeader header;
        std::vector<std::uint8_t> payload;
        // Only a frame counts as running, because the process stays reachable after a stop to take
        // the start command.
        const bool answered = sim::readServiceFrame(fd, header, payload);
        ::close(fd);
        return answered;
    }
    std::vector<std::chrono::steady_clock::time_point> pauses;
    std::function<void(std::chrono::steady_clock::time_point)> recordPause = [this](auto until) {
        pauses.push_back(until);
    };
    std::unique_ptr<vexo::test::LogCapture> log_;
    std::uint16_t port_ = 0;
};

TEST_F(ControlCommands, StopThenStartRunInOrderEachWithItsPause)
{
    sim::ServiceProcess service;
    ASSERT_TRUE(service.start(sim::ServiceProcess::defaultProgram(), {"--port", std::to_string(port_)}));
    std::ostringstream out;
    runControlCommands({"--stop"}, out, std::chrono::seconds(1), recordPause);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !serviceRuns(); }));
    runControlCommands({"--start", "--bogus"}, out, std::chrono::seconds(1), recordPause);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return serviceRuns(); }));
    EXPECT_EQ(out.str(), "STOP requested\nSTART requested\nParameter unknown: --bogus\n");
    // The unknown argument prints a line but sends nothing, so the two pauses belong to the stop
    // and the start.
    EXPECT_EQ(pauses.size(), 2u) << "one pause per command sent";
    // This ends the process itself, so the check turns from the client connection to running().
    runControlCommands({"--terminate"}, out, std::chrono::seconds(1), recordPause);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !service.running(); }));
}

TEST_F(ControlCommands, UnknownArgumentsAndAnUnreachableSupervisorSendNothing)
{
    std::ostringstream out;
    // No service was started here: the one valid argument is announced but cannot be delivered.
    // The others fail on upper case and on missing dashes.
    runControlCommands({"--STOP", "--restart", "stop"}, out, std::chrono::seconds(1), recordPause);
    EXPECT_EQ(out.str(), "Parameter unknown: --STOP\nRESTART requested\nParameter unknown: stop\n");
    EXPECT_TRUE(pauses.empty()) << "nothing was sent, so no pause";
}

} // namespace
