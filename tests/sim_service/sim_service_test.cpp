// The simulated service and supervisor as a real process: ports, port file,
// inter-process commands and messages, clean stops, and its end with the
// process that started it.
#include <sim_service/service_process.h>
#include <sim_units/service_protocol.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <unit/inter_process_helper.h>

#include <core/file/file_helpers.h>

#include <os/child_process.h>

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

/// A raw client connection that never blocks a test forever.
class Peer {
public:
    explicit Peer(std::uint16_t port, int timeoutSeconds = 20) : fd_(connectLoopback(port, 5000))
    {
        timeval timeout{timeoutSeconds, 0};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Peer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(std::uint32_t type, const Bytes& payload = {}) { return writeAll(fd_, encodeServiceFrame(type, payload)); }
    bool sendRaw(const Bytes& bytes) { return writeAll(fd_, bytes); }
    /// Reads frames until one of `type` arrives.
    bool expect(std::uint32_t type, Bytes& payload)
    {
        ServiceHeader header;
        while (readServiceFrame(fd_, header, payload))
            if (header.type == type)
                return true;
        return false;
    }
    /// True when the service closed the connection.
    bool closedByPeer()
    {
        std::uint8_t byte = 0;
        return ::recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_;
};

class SimServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        port_ = vexo::test::freeTcpPort();
        vexo::test::writeDataFile("scenario.txt", "unit id=1000 type=1\nunit id=1234 type=3 parent=1000 slot=1\n");
    }
    void start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--port", std::to_string(port_), "--scenario",
                                      vexo::test::dataFolder() + "scenario.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service_.start(ServiceProcess::defaultProgram(), args));
    }
    static std::string portFile() { return vexo::test::readTextFile(InterProcessHelper::getSupervisorFilePath()); }

    std::uint16_t port_ = 0;
    ServiceProcess service_;
};

TEST_F(SimServiceTest, SupervisorListensOnTheNextPortAndWritesItToThePortFile)
{
    start();
    EXPECT_EQ(portFile(), std::to_string(port_ + 1) + "\n");
    Peer supervisor(static_cast<std::uint16_t>(port_ + 1));
    EXPECT_TRUE(supervisor.ok());
    EXPECT_EQ(service_.stop(), 0);
    EXPECT_FALSE(fileExists(InterProcessHelper::getSupervisorFilePath())) << "a clean stop removes the port file";
}

TEST_F(SimServiceTest, BusySupervisorPortMovesToAnotherOneThatThePortFileTells)
{
    // Occupy service port + 1.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_ + 1));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(blocker, 1) != 0) {
        ::close(blocker);
        GTEST_SKIP() << "port + 1 is taken by someone else";
    }
    start();
    int written = 0;
    ASSERT_TRUE(InterProcessHelper::readPortFromFile(InterProcessHelper::getSupervisorFilePath(), written));
    EXPECT_NE(written, port_ + 1);
    Peer supervisor(static_cast<std::uint16_t>(written));
    EXPECT_TRUE(supervisor.ok());
    ::close(blocker);
}

TEST_F(SimServiceTest, ServicesSharingADataFolderRemoveOnlyThePortFileThatNamesTheirOwnPort)
{
    std::uint16_t otherPort = vexo::test::freeTcpPort();
    for (int i = 0; i < 20 && (otherPort >= port_ - 1 && otherPort <= port_ + 1); ++i)
        otherPort = vexo::test::freeTcpPort();
    ASSERT_TRUE(otherPort < port_ - 1 || otherPort > port_ + 1);
    const auto args = [&](std::uint16_t port) {
        return std::vector<std::string>{"--port", std::to_string(port), "--scenario",
                                        vexo::test::dataFolder() + "scenario.txt"};
    };
    const std::string path = InterProcessHelper::getSupervisorFilePath();
    auto named = [&](std::uint16_t servicePort) {
        int port = 0;
        return InterProcessHelper::readPortFromFile(path, port) && port == servicePort + 1;
    };

    ServiceProcess other;
    start();
    ASSERT_TRUE(other.start(ServiceProcess::defaultProgram(), args(otherPort)));
    ASSERT_TRUE(named(otherPort)) << "the later service tells its port";
    EXPECT_EQ(service_.stop(), 0);
    EXPECT_TRUE(named(otherPort)) << "the first service removed the port file of the other one";

    start();
    ASSERT_TRUE(named(port_));
    EXPECT_EQ(other.stop(), 0);
    EXPECT_TRUE(named(port_)) << "the other service removed the port file of the first one";
    EXPECT_EQ(service_.stop(), 0);
    EXPECT_FALSE(fileExists(path)) << "the service whose port the file names removes it";
}

TEST_F(SimServiceTest, StatusAndHeartbeatAreAnswered)
{
    // One unit reports a software status of 0: some unit is incompatible.
    vexo::test::writeDataFile("scenario.txt", "unit id=1000 type=1\nunit id=1234 type=3 parent=1000 slot=1 status=0\n");
    start();
    Peer client(port_);
    ASSERT_TRUE(client.ok());
    Bytes payload;
    ASSERT_TRUE(client.send(ServiceMessage::Status));
    ASSERT_TRUE(client.expect(ServiceMessage::Status, payload));
    ASSERT_EQ(payload.size(), 4u);
    EXPECT_EQ(payload[0], 1) << "a unit with status 0 is incompatible";
    ASSERT_TRUE(client.send(ServiceMessage::Heartbeat));
    ASSERT_TRUE(client.expect(ServiceMessage::Heartbeat, payload));
    EXPECT_TRUE(payload.empty());
}

TEST_F(SimServiceTest, SupervisorCommandsStopAndStartTheServiceWithAlarms)
{
    start();
    auto client = std::make_unique<Peer>(port_);
    Peer supervisor(static_cast<std::uint16_t>(port_ + 1));
    ASSERT_TRUE(client->ok() && supervisor.ok());
    Bytes payload;
    ASSERT_TRUE(client->expect(ServiceMessage::UnitList, payload));
    std::vector<ConnectionEntry> units;
    ASSERT_TRUE(decodeUnitList(payload, units));
    EXPECT_EQ(units.size(), 2u);

    // A new client of a running service gets the unit list; a stopped
    // service has closed its port (or closes a connection at once).
    const auto unitsOfNewClient = [&]() -> long {
        Peer peer(port_);
        Bytes list;
        std::vector<ConnectionEntry> found;
        if (!peer.ok() || !peer.expect(ServiceMessage::UnitList, list) || !decodeUnitList(list, found))
            return -1;
        return static_cast<long>(found.size());
    };

    struct Step {
        std::uint32_t command;
        std::uint32_t state;
        long units;
    };
    for (const Step& step : {Step{ServiceMessage::Stop, 0, 0}, Step{ServiceMessage::Start, 1, 2},
                             Step{ServiceMessage::StopService, 0, 0}, Step{ServiceMessage::Restart, 1, 2}}) {
        SCOPED_TRACE(step.command);
        if (step.command == ServiceMessage::StopService)
            ASSERT_TRUE(client->send(step.command));
        else
            ASSERT_TRUE(supervisor.send(step.command));
        if (step.state == 0) {
            // The stopped service says so (no units), then drops its clients.
            // A client that came while the service started may still get
            // the list of that start first.
            do {
                ASSERT_TRUE(client->expect(ServiceMessage::UnitList, payload));
                ASSERT_TRUE(decodeUnitList(payload, units));
            } while (!units.empty());
            EXPECT_FALSE(client->expect(ServiceMessage::Heartbeat, payload)) << "the connection ends";
            EXPECT_TRUE(vexo::test::waitUntil([&] { return unitsOfNewClient() < 0; }, std::chrono::seconds(60)));
        } else {
            EXPECT_TRUE(
                vexo::test::waitUntil([&] { return unitsOfNewClient() == step.units; }, std::chrono::seconds(60)));
            client = std::make_unique<Peer>(port_);
            ASSERT_TRUE(client->expect(ServiceMessage::UnitList, payload));
        }
        do {
            ASSERT_TRUE(supervisor.expect(ServiceMessage::Alarm, payload));
            ASSERT_EQ(payload.size(), 8u);
        } while (readU32At(payload, 4) != step.state && step.command == ServiceMessage::Restart);
        EXPECT_EQ(readU32At(payload, 0), ServiceAlarm::ServiceState);
        EXPECT_EQ(readU32At(payload, 4), step.state);
    }
}

TEST_F(SimServiceTest, IdAlarmAndIncompatibilityCanBeScriptedAtRunTime)
{
    start();
    Peer client(port_);
    Peer supervisor(static_cast<std::uint16_t>(port_ + 1));
    ASSERT_TRUE(client.ok() && supervisor.ok());
    Bytes payload;
    // Every new service client learns the ID alarm's state at once.
    ASSERT_TRUE(client.expect(ServiceMessage::Alarm, payload));
    ASSERT_EQ(payload.size(), 8u);
    EXPECT_EQ(readU32At(payload, 0), ServiceAlarm::DuplicateIds);
    EXPECT_EQ(readU32At(payload, 4), 0u) << "the scenario's IDs are unique";

    const auto status = [&]() -> int {
        Bytes answer;
        if (!client.send(ServiceMessage::Status) || !client.expect(ServiceMessage::Status, answer) || answer.size() != 4)
            return -1;
        return answer[0];
    };
    const auto words = [](std::uint32_t a, std::uint32_t b) {
        Bytes out;
        appendU32(out, a);
        appendU32(out, b);
        return out;
    };
    struct Case {
        const char* name;
        std::uint32_t alarmState; ///< scripted; FollowUnits returns to the units
        std::uint32_t incompatibleMode;
        std::uint32_t alarmSeen;
        int statusSeen;
    };
    const Case cases[] = {
        {"both set", 1, 1, 1, 1},
        {"alarm only", 1, 0, 1, 0},
        {"back to the units", ServiceAlarm::FollowUnits, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(supervisor.send(ServiceMessage::ScriptAlarm, words(ServiceAlarm::DuplicateIds, c.alarmState)));
        ASSERT_TRUE(client.expect(ServiceMessage::Alarm, payload));
        EXPECT_EQ(readU32At(payload, 0), ServiceAlarm::DuplicateIds);
        EXPECT_EQ(readU32At(payload, 4), c.alarmSeen);
        Bytes mode;
        appendU32(mode, c.incompatibleMode);
        ASSERT_TRUE(supervisor.send(ServiceMessage::ScriptIncompatible, mode));
        EXPECT_TRUE(vexo::test::waitUntil([&] { return status() == c.statusSeen; }));
    }
}

TEST_F(SimServiceTest, TerminateAsksClientsToQuitAndEndsTheProcess)
{
    start();
    Peer supervisor(static_cast<std::uint16_t>(port_ + 1));
    ASSERT_TRUE(supervisor.send(ServiceMessage::Terminate));
    Bytes payload;
    EXPECT_TRUE(supervisor.expect(ServiceMessage::Terminate, payload));
    // The process ends by itself.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !service_.running(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(fileExists(InterProcessHelper::getSupervisorFilePath()));
}

/// Open descriptors of process `pid` numbered below `below`.
int openDescriptorsBelow(pid_t pid, int below)
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit) && std::stoi(name) < below)
            ++count;
    }
    return count;
}

/// Lowers the descriptor limit of the running service `pid` so that it can
/// open exactly `room` more descriptors than it holds now, however many it
/// inherited or opened for itself (which differs between machines). The
/// limit bounds descriptor numbers and a new descriptor takes the lowest
/// free one, so the open ones below the limit count. Returns the limit set;
/// 0 when it could not be set.
rlim_t limitDescriptorRoom(pid_t pid, int room)
{
    int limit = room;
    while (limit - openDescriptorsBelow(pid, limit) < room)
        ++limit;
    rlimit current{};
    if (::prlimit(pid, RLIMIT_NOFILE, nullptr, &current) != 0)
        return 0;
    current.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(limit), current.rlim_max);
    return ::prlimit(pid, RLIMIT_NOFILE, &current, nullptr) == 0 ? current.rlim_cur : 0;
}

/// Starts the service and leaves it room for `room` clients at once.
rlim_t startWithClientRoom(ServiceProcess& service, std::uint16_t port, int room)
{
    // A first client that has been answered: the service has opened all it
    // opens for itself. Its connection counts while it is counted.
    Peer probe(port);
    Bytes payload;
    if (!probe.ok() || !probe.send(ServiceMessage::Heartbeat) || !probe.expect(ServiceMessage::Heartbeat, payload))
        return 0;
    return limitDescriptorRoom(service.pid(), room + 1);
}

TEST_F(SimServiceTest, ServesMoreClientsOneAfterAnotherThanItsDescriptorLimit)
{
    start();
    const rlim_t limit = startWithClientRoom(service_, port_, 16);
    ASSERT_GT(limit, 0u);
    for (int i = 0; i < 4 * static_cast<int>(limit); ++i) {
        Peer client(port_, 20);
        ASSERT_TRUE(client.ok()) << "connection " << i;
        Bytes payload;
        ASSERT_TRUE(client.expect(ServiceMessage::UnitList, payload)) << "connection " << i << " was not served";
    }
    // Clients that stay are served too, up to what the limit leaves.
    std::vector<std::unique_ptr<Peer>> open;
    for (int i = 0; i < 10; ++i) {
        open.push_back(std::make_unique<Peer>(port_, 20));
        Bytes payload;
        ASSERT_TRUE(open.back()->send(ServiceMessage::Heartbeat));
        ASSERT_TRUE(open.back()->expect(ServiceMessage::Heartbeat, payload)) << "client " << i;
    }
    open.clear();
    EXPECT_EQ(service_.stop(), 0);
}

TEST_F(SimServiceTest, ClientsBeyondTheDescriptorLimitWaitUntilOthersLeave)
{
    constexpr int room = 16;
    start();
    ASSERT_GT(startWithClientRoom(service_, port_, room), 0u);
    // More clients at once than the service has descriptors for: the last
    // ones wait in the listen queue and are accepted once the first leave.
    std::vector<std::unique_ptr<Peer>> open;
    for (int i = 0; i < room + 8; ++i)
        open.push_back(std::make_unique<Peer>(port_, 30));
    Bytes payload;
    ASSERT_TRUE(open.front()->expect(ServiceMessage::UnitList, payload));
    open.erase(open.begin(), open.begin() + room);
    for (std::size_t i = 0; i < open.size(); ++i) {
        ASSERT_TRUE(open[i]->send(ServiceMessage::Heartbeat));
        ASSERT_TRUE(open[i]->expect(ServiceMessage::Heartbeat, payload)) << "client " << i;
    }
    open.clear();
    Peer late(port_, 30);
    ASSERT_TRUE(late.send(ServiceMessage::Heartbeat));
    EXPECT_TRUE(late.expect(ServiceMessage::Heartbeat, payload));
    EXPECT_EQ(service_.stop(), 0);
}

struct BadFrame {
    const char* name;
    std::uint32_t length;
};

class BadFrameTest : public SimServiceTest, public testing::WithParamInterface<BadFrame> {};

TEST_P(BadFrameTest, EndsThatConnectionOnly)
{
    start();
    Peer bad(port_);
    Bytes frame = encodeServiceFrame(ServiceMessage::Heartbeat);
    frame[4] = static_cast<std::uint8_t>(GetParam().length);
    frame[5] = static_cast<std::uint8_t>(GetParam().length >> 8);
    frame[6] = static_cast<std::uint8_t>(GetParam().length >> 16);
    frame[7] = static_cast<std::uint8_t>(GetParam().length >> 24);
    frame.insert(frame.end(), {0, 0, 0});
    ASSERT_TRUE(bad.sendRaw(frame));
    Bytes payload;
    EXPECT_FALSE(bad.expect(ServiceMessage::Heartbeat, payload));
    Peer good(port_);
    ASSERT_TRUE(good.send(ServiceMessage::Heartbeat));
    EXPECT_TRUE(good.expect(ServiceMessage::Heartbeat, payload));
}

INSTANTIATE_TEST_SUITE_P(Lengths, BadFrameTest,
                         testing::Values(BadFrame{"TwoBytes", 2}, BadFrame{"BeyondTheLimit", MaxServicePayload + 1},
                                         BadFrame{"Huge", 0xFFFFFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimServiceStartTest, BadScenarioFailsTheStart)
{
    vexo::test::writeDataFile("bad.txt", "unit id=1\n");
    ServiceProcess service;
    EXPECT_FALSE(service.start(ServiceProcess::defaultProgram(),
                               {"--port", std::to_string(vexo::test::freeTcpPort()), "--scenario",
                                vexo::test::dataFolder() + "bad.txt"},
                               std::chrono::seconds(20)));
}

// A port file left where the starter cannot remove it would be taken for the
// new service's: the start fails instead of reporting a service that is not
// up yet.
TEST(SimServiceStartTest, APortFileThatCannotBeRemovedFailsTheStart)
{
    std::filesystem::create_directories(InterProcessHelper::getSupervisorFilePath());
    ServiceProcess service;
    EXPECT_FALSE(service.start(ServiceProcess::defaultProgram(), {"--port", std::to_string(vexo::test::freeTcpPort())},
                               std::chrono::seconds(20)));
    EXPECT_FALSE(service.running());
}

/// Whether process `pid` (not a child of ours) has ended: gone, or a zombie
/// that its new parent has not reaped yet.
bool processEnded(pid_t pid)
{
    const std::string stat = vexo::test::readTextFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// A starter that dies without stopping its service (a test that crashed)
// must not leave the service running: it would keep its ports, and the
// output it inherited, which the test runner waits on until its deadline.
TEST(SimServiceStartTest, ServiceEndsOnceItsStarterHasEndedWithoutStoppingIt)
{
    const std::uint16_t port = vexo::test::freeTcpPort();
    const std::string pidFile = vexo::test::dataFolder() + "service.pid";
    // The starter stays one process ($$) while it waits, so it stays the parent.
    vexo::os::ChildProcess starter = vexo::os::ChildProcess::spawn(
        {.program = "/bin/sh",
         .arguments = {"-c", "\"$0\" --port \"$1\" --parent $$ & echo $! > \"$2\"; exec sleep 600",
                       ServiceProcess::defaultProgram(), std::to_string(port), pidFile}});
    ASSERT_TRUE(starter.started()) << starter.error();
    pid_t service = 0;
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        service = static_cast<pid_t>(std::atoi(vexo::test::readTextFile(pidFile).c_str()));
        return service > 0;
    }));
    const bool answered = vexo::test::waitUntil(
        [&] {
            const int fd = connectLoopback(port, 1000);
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(answered) << "the service never listened";

    ::kill(starter.pid(), SIGKILL);
    starter.wait();
    const bool ended = vexo::test::waitUntil([&] { return processEnded(service); }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "the service runs on without its starter";
    if (!ended)
        ::kill(service, SIGKILL);
}

} // namespace
