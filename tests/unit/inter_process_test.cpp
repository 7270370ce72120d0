// The inter-process client against a real peer on 127.0.0.1 speaking the
// 20-byte frames: reading frames in every shape, sending commands, losing and
// regaining the peer, stopping while the peer is silent.
#include "loopback_peer.h"

#include <unit/inter_process_base.h>
#include <unit/inter_process_message_type.h>

#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using vexo::test::ipcHeader;
using vexo::test::LoopbackPeer;
using vexo::test::waitUntil;
using vexo::test::words;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One onMessage call in a form the tests can compare. nullPayload is kept apart from payload
// because an empty vector alone could not tell a null pointer from a buffer of length zero.
struct Received {
    std::uint32_t type;
    std::uint32_t length;
    Bytes payload;
    bool nullPayload;

    friend bool operator==(const Received&, const Received&) = default;
};

// googletest prints failed comparisons through this operator. It shows the payload's size but not
// its bytes, so two values that differ just in payload content print alike.
std::ostream& operator<<(std::ostream& os, const Received& r)
{
    return os << "{type " << r.type << ", length " << r.length << ", " << r.payload.size() << " bytes"
              << (r.nullPayload ? ", null" : "") << "}";
}

// Ends every scripted exchange: once it arrives, everything before it was read.
constexpr std::uint32_t markerType = 99;

class RecordingClient : public JOX::InterProcessBase {
public:
    RecordingClient() : JOX::InterProcessBase(2s) {}
    // Stopping has to happen here and not in the base destructor: by then mutex_ and messages_
    // would be gone, while onMessage on the receiving thread could still use them.
    ~RecordingClient() override { stop(); }

    std::uint32_t getPort() override { return port.load(); }

    std::vector<Received> messages() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

    // Looks at the last message alone, so the marker has to be the final frame a test writes; a
    // later frame would turn this back to false.
    bool sawMarker() const
    {
        const auto all = messages();
        return !all.empty() && all.back().type == markerType;
    }

    std::atomic<std::uint32_t> port{0};

protected:
    void onMessage(const JOX::InterProcessHeader* header, const char* payload, std::uint32_t length) override
    {
        Received r{header->type, length, {}, payload == nullptr};
        if (payload != nullptr)
            r.payload.assign(payload, payload + length);
        // The record is built before the lock is taken, so a test polling messages() waits for the
        // append and not for the payload copy.
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(r));
    }

private:
    mutable std::mutex mutex_;
    std::vector<Received> messages_;
};

// Members are destroyed in reverse order, so the client stops first, while the peer and the log
// capture still exist.
class InterProcess : public ::testing::Test {
protected:
    vexo::test::LogCapture log;
    LoopbackPeer peer;
    RecordingClient client;

    void connect()
    {
        client.port = peer.port();
        ASSERT_TRUE(client.initializeBaseCon(peer.port()));
        // Accepting after the connect works on a single thread because the kernel completes the
        // handshake from the listen backlog before accept() is called.
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(client.isConnected());
    }
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Takes the half-open range [from, to): cutting a header at 0, 7 and 20 gives pieces of 7 and 13
// bytes without overlap.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

struct FrameCase {
    const char* name;
    std::vector<Bytes> writes; // written one after another with a short pause
    // Leaves out the marker, which the test removes before it compares.
    std::vector<Received> expected;
    bool endsConnection;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterProcessFrames : public InterProcess, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(InterProcessFrames, AreReadAsTheProtocolSays)
{
    const FrameCase& c = GetParam();
    connect();
    for (const Bytes& piece : c.writes) {
        ASSERT_TRUE(peer.write(piece));
        std::this_thread::sleep_for(5ms); // lets each piece arrive on its own
    }
    // A dropped connection cannot carry a marker, so here the end of the exchange is taken from
    // the client's state and from the end of stream at the peer.
    if (c.endsConnection) {
        EXPECT_TRUE(waitUntil([&] { return !client.isConnected(); }));
        EXPECT_TRUE(peer.waitForClientClose());
        EXPECT_EQ(client.messages(), c.expected);
        return;
    }
    // The marker also checks alignment: if the bytes of a dropped payload were left unread, this
    // header would be read shifted and type 99 would not appear.
    ASSERT_TRUE(peer.write(ipcHeader(0, markerType)));
    ASSERT_TRUE(waitUntil([&] { return client.sawMarker(); }));
    auto messages = client.messages();
    messages.pop_back();
    EXPECT_EQ(messages, c.expected);
    EXPECT_TRUE(client.isConnected());
}

// ipcHeader takes length before type, while Received lists type first: ipcHeader(8, 12) is a frame
// of type 12 with 8 payload bytes, expected as {12, 8, ...}. Across the cases, length 0 gives a
// null payload, 2 and 3 are skipped with the connection kept, 4, 8 and 12 are delivered, and 1,
// MaxPayloadLength + 1 and 0xFFFFFFF0 end the connection.
const FrameCase frameCases[] = {
    {"HeaderOnlyHasNullPayload", {ipcHeader(0, 6)}, {{6, 0, {}, true}}, false},
    {"TwoWordPayload", {concat({ipcHeader(8, 12), words({1, 0})})}, {{12, 8, words({1, 0}), false}}, false},
    {"HeaderSplitSevenThirteen",
     {slice(ipcHeader(4, 5), 0, 7), slice(ipcHeader(4, 5), 7, 20), words({1})},
     {{5, 4, words({1}), false}},
     false},
    {"PayloadInTwoPieces",
     {concat({ipcHeader(12, 2), words({2})}), words({7, 9})},
     {{2, 12, words({2, 7, 9}), false}},
     false},
    {"TwoBytePayloadDroppedNextFrameRead",
     {concat({ipcHeader(2, 5), Bytes{1, 2}, ipcHeader(4, 5), words({0x11})})},
     {{5, 4, words({0x11}), false}},
     false},
    {"ThreeBytePayloadDropped", {concat({ipcHeader(3, 12), Bytes{1, 2, 3}})}, {}, false},
    {"IgnoresLeadAndTails", {concat({words({77, 0, 6, 0, 0})})}, {{6, 0, {}, true}}, false},
    {"OneBytePayloadEndsTheConnection", {concat({ipcHeader(0, 6), ipcHeader(1, 5), Bytes{1}})},
     {{6, 0, {}, true}}, true},
    {"HugeLengthEndsTheConnection", {concat({ipcHeader(0xFFFFFFF0u, 2), words({1, 2, 3})})}, {}, true},
    {"LengthJustOverTheBoundEndsTheConnection",
     {ipcHeader(JOX::InterProcessBase::MaxPayloadLength + 1, 2)}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Peer, InterProcessFrames, ::testing::ValuesIn(frameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterProcess, OversizedLengthIsLoggedWhenTheConnectionIsDropped)
{
    connect();
    // 0x7FFFFFFF is the 2147483647 looked for in the log. No payload follows, so the header alone
    // has to end the connection.
    ASSERT_TRUE(peer.write(ipcHeader(0x7FFFFFFF, 2)));
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    EXPECT_TRUE(log.has(1, "2147483647 payload bytes"));
}

TEST_F(InterProcess, CommandsAreHeaderOnlyFrames)
{
    connect();
    const std::uint32_t commands[] = {JOX::InterProcessCommand::SupervisorRestart, JOX::InterProcessCommand::StatusRequest,
                                      JOX::InterProcessCommand::SupervisorTerminate};
    for (std::uint32_t command : commands) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(client.sendCommand(command));
        // Lead 1, length 0, the command as type, then two tails with all bits set.
        EXPECT_EQ(peer.read(20), words({1, 0, command, 0xFFFFFFFF, 0xFFFFFFFF}));
    }
    // The restart command byte for byte.
    EXPECT_TRUE(client.sendCommand(10));
    EXPECT_EQ(peer.read(20), (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF}));
}

// Each thread sends its own type, 100 to 105, and 6 x 200 frames of 20 bytes make 24000 bytes. A
// torn frame fails the whole-frame comparison, a lost one the count for its type.
TEST_F(InterProcess, ConcurrentSendersNeverInterleaveFrames)
{
    connect();
    constexpr int threads = 6;
    constexpr int perThread = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                EXPECT_TRUE(client.sendCommand(100 + t));
        });
    // Reading while the senders still run keeps the socket buffers draining.
    const Bytes all = peer.read(20u * threads * perThread);
    for (auto& sender : senders)
        sender.join();
    // Asserted after the joins, because returning early with joinable threads in the vector would
    // end the process through std::terminate.
    ASSERT_EQ(all.size(), 20u * threads * perThread);
    std::vector<int> perType(threads, 0);
    for (std::size_t offset = 0; offset < all.size(); offset += 20) {
        const Bytes frame(all.begin() + static_cast<long>(offset), all.begin() + static_cast<long>(offset) + 20);
        // Bytes 8 and 9 are the low half of the type word; the upper half is covered by the
        // whole-frame comparison below.
        const std::uint32_t type = frame[8] | (frame[9] << 8);
        // These two bounds keep the index type - 100 inside perType.
        ASSERT_GE(type, 100u);
        ASSERT_LT(type, 100u + threads);
        ASSERT_EQ(frame, words({1, 0, type, 0xFFFFFFFF, 0xFFFFFFFF})) << "frame at " << offset;
        ++perType[type - 100];
    }
    for (int count : perType)
        EXPECT_EQ(count, perThread);
}

TEST_F(InterProcess, StopReturnsWhileThePeerIsSilent)
{
    connect();
    // stop() runs on another thread so that the wait for it can be limited. The peer writes
    // nothing, so no incoming data helps the client's receiving thread to finish.
    auto stopped = std::async(std::launch::async, [&] { client.stop(); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready) << "stop blocked by a silent peer";
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(peer.waitForClientClose());
    EXPECT_TRUE(log.has(3, "Trying to close receiving thread...DONE."));
}

TEST_F(InterProcess, ReconnectsAfterThePeerClosed)
{
    connect();
    // This leaves the listener open, so the reconnect further down reaches the same port.
    peer.closeClient();
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    // The receiving thread may still be writing its line when the state flips.
    EXPECT_TRUE(waitUntil([&] {
        return log.has(1, "Exception: Connection lost (reset by pear) _disconnecting: connection_lost: ");
    }));
    // Passing false asks for the state without reconnecting, which is why the send after it still
    // fails.
    EXPECT_FALSE(client.checkConnection(false));
    EXPECT_FALSE(client.sendCommand(6)) << "a send without connection is dropped";

    ASSERT_TRUE(client.checkConnection(true));
    ASSERT_TRUE(peer.accept());
    // A marker over the new connection shows that receiving works again, not just that the socket
    // connected.
    ASSERT_TRUE(peer.write(ipcHeader(0, markerType)));
    EXPECT_TRUE(waitUntil([&] { return client.sawMarker(); }));
}

TEST_F(InterProcess, FollowsAChangedPortInOneCheck)
{
    connect();
    // Both peers keep listening and the old connection is intact, so the changed port is the one
    // reason to switch.
    LoopbackPeer moved;
    client.port = moved.port();
    ASSERT_TRUE(client.checkConnection(true));
    EXPECT_EQ(client.getStoredPort(), moved.port());
    ASSERT_TRUE(moved.accept());
    EXPECT_TRUE(peer.waitForClientClose()) << "the old connection was not stopped";
    EXPECT_TRUE(client.sendCommand(9));
    EXPECT_EQ(moved.read(20), words({1, 0, 9, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(InterProcessNoPeer, ConnectFailsAndRetriesOnEveryCheck)
{
    vexo::test::LogCapture log;
    RecordingClient client;
    const std::uint16_t port = vexo::test::freeTcpPort();
    client.port = port;
    EXPECT_FALSE(client.initializeBaseCon(port));
    EXPECT_TRUE(log.has(1, "Something went wrong! Connector will be deleted..."));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.checkConnection(false));
    EXPECT_FALSE(client.checkConnection(true));
    // Stopping has to work for a client that never connected, and again when the destructor
    // repeats the call.
    client.stop();
}

TEST(InterProcessNoPeer, UnansweredConnectGivesUpAtTheConnectTimeout)
{
    vexo::test::LogCapture log;
    LoopbackPeer silent(0);
    // The queue must be full before the client connects, or the kernel would complete its
    // handshake and the connect would succeed.
    silent.fillBacklog();
    RecordingClient client;
    client.port = silent.port();
    EXPECT_FALSE(client.initializeBaseCon(silent.port()));
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(log.has(1, "Something went wrong! Connector will be deleted..."));
}

} // namespace
