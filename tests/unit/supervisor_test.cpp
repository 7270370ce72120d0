// Supervisor ports (configuration and port file), the supervisor client with
// its listener, and the payload decoders of the inter-process messages.
#include "loopback_peer.h"

#include <unit/inter_process_helper.h>
#include <unit/inter_process_message_type.h>
#include <unit/inter_process_payload.h>
#include <unit/supervisor_client.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

using vexo::test::ipcHeader;
using vexo::test::LoopbackPeer;
using vexo::test::waitUntil;
using vexo::test::words;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Tests how the supervisor's port is found, how the client talks to a supervisor, and how message
// payloads are decoded. The port file below the data folder links the first two: the port tests
// write it and read the ports back, and the client tests use it to lead a SupervisorClient to a
// LoopbackPeer. It must therefore be written before a client is constructed. Received frames reach
// RecordingListener on another thread, so the tests wait for its count and lock its mutex before
// reading them. The decoder test needs neither file nor connection.
const char* const portFile = "queues/vexo_supervisor_file.dat";

// Stores the port as a user setting. A failing ASSERT leaves just this helper, so the calling test
// is marked as failed but carries on.
void setServicePort(const std::string& value)
{
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::NetworkServicePort, value,
                                                           JOX::ConfigSource::User));
}

// One row of the port table. std::nullopt leaves that source unset, which is not the same as an
// empty string: that creates an empty file.
struct PortCase {
    const char* name;
    std::optional<std::string> fileContent;
    std::optional<std::string> servicePort;
    std::uint32_t service;
    std::uint32_t supervisor;
    int logLevel; // 0: no line expected
    const char* logText;
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SupervisorPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(SupervisorPort, ComesFromTheFileOrTheConfiguration)
{
    const PortCase& c = GetParam();
    // Has to exist before the port lookups, because the expected lines are logged while they run.
    vexo::test::LogCapture log;
    // Both sources are put in place before the first lookup, so each result reflects the complete
    // setup of the row.
    if (c.servicePort)
        setServicePort(*c.servicePort);
    if (c.fileContent)
        vexo::test::writeDataFile(portFile, *c.fileContent);

    EXPECT_EQ(JOX::InterProcessHelper::getServicePort(), c.service);
    EXPECT_EQ(JOX::InterProcessHelper::getSupervisorPort(), c.supervisor);
    // Level 0 skips the check, which also keeps the empty logText of those rows out of it.
    if (c.logLevel != 0) {
        EXPECT_TRUE(log.has(c.logLevel, c.logText)) << c.logText;
    }
}

// Without usable input the service port is 50166 and the supervisor port is one higher. A
// configured 6000 moves them to 6000 and 6001, while 0 or -3 falls back to the default. A number
// in the file replaces just the supervisor port: leading blanks, a plus sign and trailing text are
// accepted, so "  +50172 spare" gives 50172. Text without a number and values beyond int end in an
// exception line; 0, 70000 and -5 are parsed but refused.
const PortCase portCases[] = {
    {"NoFile", std::nullopt, std::nullopt, 50166, 50167, 2, "File with port doesn't exist..."},
    {"FileWins", "50170\n", std::nullopt, 50166, 50170, 4,
     "SUPERVISOR is using different port than configured, used: 50170, configured: 50167"},
    {"FileWithCrLfAndMoreLines", "50171\r\n9\n", std::nullopt, 50166, 50171, 0, ""},
    {"FileWithBlanksSignAndTail", "  +50172 spare", std::nullopt, 50166, 50172, 0, ""},
    {"FileZero", "0", std::nullopt, 50166, 50167, 2, "Port from file received is 0!"},
    {"FileNotANumber", "abc", std::nullopt, 50166, 50167, 1, "Exception: "},
    {"FileEmpty", "", std::nullopt, 50166, 50167, 0, ""},
    {"FileBeyondIntRange", "99999999999", std::nullopt, 50166, 50167, 1, "Exception: "},
    {"FileBeyondPortRange", "70000", std::nullopt, 50166, 50167, 2, "Port from file is out of range: 70000"},
    {"FileNegative", "-5", std::nullopt, 50166, 50167, 2, "Port from file is out of range: -5"},
    {"ServicePortZero", std::nullopt, "0", 50166, 50167, 0, ""},
    {"ServicePortNegative", std::nullopt, "-3", 50166, 50167, 0, ""},
    {"ServicePortSet", std::nullopt, "6000", 6000, 6001, 0, ""},
    {"FileAgreesWithConfiguration", "6001", "6000", 6000, 6001, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Sources, SupervisorPort, ::testing::ValuesIn(portCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SupervisorPortFile, PathIsBelowTheDataFolder)
{
    // The expected path is joined by plain concatenation, so dataFolder() has to end with a
    // separator.
    EXPECT_EQ(JOX::InterProcessHelper::getSupervisorFilePath(),
              vexo::test::dataFolder() + "queues/vexo_supervisor_file.dat");
}

struct Frame {
    std::uint32_t type;
    Bytes payload;
};

// Keeps a copy of each frame handed over by the client, and can hold up a call on request. It must
// outlive the client that calls it.
class RecordingListener : public JOX::ISupervisorClientReceiver {
public:
    void onSupervisorMessage(const JOX::InterProcessHeader* header, const char* payload, std::uint32_t length) override
    {
        // Waits before taking the mutex, so count() still works while a call is held. Once the
        // future is set, later calls pass straight through.
        if (hold)
            hold->wait();
        std::lock_guard<std::mutex> lock(mutex);
        // Copies the bytes, so a stored frame does not depend on the caller's buffer. A null
        // payload is stored as an empty one.
        frames.push_back({header->type, payload ? Bytes(payload, payload + length) : Bytes{}});
    }

    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }

    // Guards frames; a test that reads the vector directly has to lock it as well.
    std::mutex mutex;
    std::vector<Frame> frames;
    // Read without the mutex, so it has to be set before a client exists. The future it points to
    // must outlive the calls.
    std::shared_future<void> const* hold = nullptr;
};

// Owns what a client depends on. The clients are locals of the test bodies, so they are destroyed
// before the listener and the peer.
class Supervisor : public ::testing::Test {
protected:
    vexo::test::LogCapture log;
    LoopbackPeer peer;
    RecordingListener listener;

    void pointPortFileAt(const LoopbackPeer& target)
    {
        vexo::test::writeDataFile(portFile, std::to_string(target.port()) + "\n");
    }
};

TEST_F(Supervisor, ConnectsToThePortFileAndHandsFramesToTheListener)
{
    pointPortFileAt(peer);
    // Constructing the client is enough to connect; the peer accepts without any further call on
    // it.
    JOX::SupervisorClient client(&listener, 2s);
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(client.checkConnection(true));
    EXPECT_EQ(client.getPort(), peer.port());

    // The 8 is the payload size in bytes: two 32-bit words, key 3 and state 1.
    Bytes alarm = ipcHeader(8, JOX::InterProcessMessage::Alarm);
    const Bytes body = words({3, 1});
    alarm.insert(alarm.end(), body.begin(), body.end());
    ASSERT_TRUE(peer.write(alarm));
    // The frame is delivered on another thread, so the test polls instead of reading at once.
    ASSERT_TRUE(waitUntil([&] { return listener.count() == 1; }));
    std::uint32_t key = 0, state = 0;
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        ASSERT_EQ(listener.frames[0].type, JOX::InterProcessMessage::Alarm);
        const Bytes& p = listener.frames[0].payload;
        ASSERT_TRUE(JOX::InterProcessPayload::decodeAlarm(reinterpret_cast<const char*>(p.data()),
                                                          static_cast<std::uint32_t>(p.size()), key, state));
    }
    EXPECT_EQ(key, 3u);
    EXPECT_EQ(state, 1u);

    EXPECT_TRUE(client.sendCommand(JOX::InterProcessCommand::SupervisorRestart));
    // The command is 20 bytes, five 32-bit words. The third carries the command: 10 for a restart
    // here, 9 for a start in a later test.
    EXPECT_EQ(peer.read(20), words({1, 0, 10, 0xFFFFFFFF, 0xFFFFFFFF}));
    client.stop();
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(Supervisor, StopWaitsForARunningListenerCallAndEndsTheCalls)
{
    pointPortFileAt(peer);
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    // Set before the client is built, so already the first delivered frame finds the gate closed.
    listener.hold = &gate;
    JOX::SupervisorClient client(&listener, 2s);
    ASSERT_TRUE(peer.accept());
    // Many frames wait in the socket while the first call is held.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(peer.write(ipcHeader(0, JOX::InterProcessMessage::Heartbeat)));

    // Give the first frame time to reach the (blocked) listener.
    std::this_thread::sleep_for(50ms);
    // Runs on its own thread because stop is expected to block until the held listener call
    // returns. The main thread stays free to open the gate.
    auto stopped = std::async(std::launch::async, [&] { client.stop(); });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "stop did not wait for the listener";
    release.set_value();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    // The held call, and at most one that took the lock before stop did.
    EXPECT_LE(listener.count(), 2u) << "listener calls went on after stop";
}

TEST_F(Supervisor, WithoutListenerFramesAreReadAndDiscarded)
{
    pointPortFileAt(peer);
    JOX::SupervisorClient client(nullptr, 2s);
    ASSERT_TRUE(peer.accept());
    // Two frames go out in a single write: a header announcing 12 bytes with three words, and a
    // header without payload. The reader has to find the second frame through the length in the
    // first.
    Bytes frames = ipcHeader(12, JOX::InterProcessMessage::UdpInfo);
    const Bytes ids = words({2, 0x1001, 0x1002});
    frames.insert(frames.end(), ids.begin(), ids.end());
    const Bytes quit = ipcHeader(0, JOX::InterProcessMessage::QuitRequest);
    frames.insert(frames.end(), quit.begin(), quit.end());
    ASSERT_TRUE(peer.write(frames));
    // Still connected and in step: a command goes out whole.
    EXPECT_TRUE(client.sendCommand(JOX::InterProcessCommand::SupervisorStart));
    EXPECT_EQ(peer.read(20), words({1, 0, 9, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_TRUE(client.checkConnection(false));
}

TEST_F(Supervisor, FollowsThePortFileToANewPort)
{
    pointPortFileAt(peer);
    JOX::SupervisorClient client(&listener, 2s);
    ASSERT_TRUE(peer.accept());

    // A second peer listens while the first connection is still open, so the client has a reason
    // to move but is not forced to by a lost connection.
    LoopbackPeer moved;
    pointPortFileAt(moved);
    // Nothing but the port file has changed. This call has to notice the new port, connect there
    // and drop the old connection.
    ASSERT_TRUE(client.checkConnection(true));
    ASSERT_TRUE(moved.accept());
    EXPECT_TRUE(peer.waitForClientClose());
    ASSERT_TRUE(moved.write(ipcHeader(0, JOX::InterProcessMessage::Heartbeat)));
    EXPECT_TRUE(waitUntil([&] { return listener.count() == 1; })) << "the listener was lost on the way";
}

TEST_F(Supervisor, DestroyingAConnectedClientEndsItsThreadAndConnection)
{
    pointPortFileAt(peer);
    {
        JOX::SupervisorClient client(&listener, 2s);
        ASSERT_TRUE(peer.accept());
        // Shows that the connection is up when the scope ends, so the close seen below comes from
        // the destructor; stop is never called here.
        ASSERT_TRUE(client.checkConnection(false));
    }
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST(SupervisorClientNoPeer, ConstructionWithoutSupervisorLeavesItDisconnected)
{
    vexo::test::LogCapture log;
    LoopbackPeer gone;
    const std::uint16_t port = gone.port();
    // The port was bound a moment ago and now has no listener, so connecting to it is refused.
    gone.closeListener();
    vexo::test::writeDataFile(portFile, std::to_string(port));
    JOX::SupervisorClient client(nullptr, 2s);
    EXPECT_FALSE(client.checkConnection(false));
    EXPECT_FALSE(client.sendCommand(JOX::InterProcessCommand::SupervisorRestart));
    // Stopping a client that never connected must return as well.
    client.stop();
}

TEST(InterProcessPayload, DecodersCheckTheAnnouncedShape)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        Bytes payload;
        bool valid;
    };
    // Each payload is checked against the shape its type requires. In udpCountWraps the count
    // 0x40000000 times 4 bytes is 2^32, which is 0 in 32-bit arithmetic, so a size check by such a
    // product would let it pass.
    const Case cases[] = {
        {"udpTwoIds", 2, words({2, 7, 8}), true},
        {"udpNoIds", 2, words({0}), true},
        {"udpCountTooBig", 2, words({3, 7, 8}), false},
        {"udpCountWraps", 2, words({0x40000000, 7}), false},
        {"udpShort", 2, Bytes{1, 0}, false},
        {"statusSet", 5, Bytes{1, 0, 0, 0}, true},
        {"statusShort", 5, Bytes{1, 0}, false},
        {"alarm", 12, words({4, 0}), true},
        {"alarmShort", 12, words({4}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* p = reinterpret_cast<const char*>(c.payload.data());
        const auto n = static_cast<std::uint32_t>(c.payload.size());
        // The 99 marks the vector as untouched; a rejected UDP payload must leave it in place.
        std::vector<std::uint32_t> ids{99};
        bool flag = false;
        std::uint32_t key = 0, state = 0;
        bool ok = false;
        // The type picks the decoder; the alarm rows, type 12, go through the default branch.
        switch (c.type) {
        case 2: ok = JOX::InterProcessPayload::decodeUdpInfo(p, n, ids); break;
        case 5: ok = JOX::InterProcessPayload::decodeStatus(p, n, flag); break;
        default: ok = JOX::InterProcessPayload::decodeAlarm(p, n, key, state); break;
        }
        EXPECT_EQ(ok, c.valid);
        if (c.type == 2 && !c.valid) {
            EXPECT_EQ(ids, std::vector<std::uint32_t>{99}) << "output touched on failure";
        }
    }
    std::vector<std::uint32_t> ids;
    const Bytes two = words({2, 7, 8});
    ASSERT_TRUE(JOX::InterProcessPayload::decodeUdpInfo(reinterpret_cast<const char*>(two.data()), 12, ids));
    // A successful decode yields just the announced ids, without the count word in front of them.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 8}));
}

} // namespace
