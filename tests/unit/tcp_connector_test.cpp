// The TCP connector against a real peer on 127.0.0.1, and its error handling
// through a scripted socket where a real one cannot produce the error.
#include "loopback_peer.h"

#include <unit/con_tcp_boost.h>
#include <unit/connection_lost.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using vexo::test::LoopbackPeer;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Runs the TCP connector against real peers on the loopback address, and its error handling
// against a scripted socket. With a real peer, the connector connects first and the peer accepts
// second; then either side writes, closes or goes silent. An open connection also has an
// "address:port" entry in SharedStorage, which the tests follow from connect to close because it
// keeps a second connector away from the same endpoint. Calls that block run in std::async while
// the main thread writes or closes. The scripted connector replaces the byte functions of
// ConBoost, so the rules for errors and counts can be tested without a socket.
JOX::TcpEndpoint loopback(std::uint16_t port)
{
    JOX::TcpEndpoint endpoint;
    endpoint.address = "127.0.0.1";
    endpoint.hostName = "127.0.0.1";
    endpoint.port = port;
    return endpoint;
}

// This text serves as the connector's name, as its key in SharedStorage and as part of the log
// lines, so the tests build it in one place.
std::string endpointText(std::uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Members are destroyed in reverse order: the connector goes first, while the peer and the log
// capture still exist.
class TcpConnector : public ::testing::Test {
protected:
    vexo::test::LogCapture log;
    LoopbackPeer peer;
    JOX::ConTCPBoost connector;

    // The order works on one thread because the system completes the handshake for a listening
    // socket before accept is called. A failed ASSERT here returns to the test body without ending
    // it.
    void connect()
    {
        ASSERT_TRUE(connector.connect(loopback(peer.port())));
        ASSERT_TRUE(peer.accept());
    }
};

TEST_F(TcpConnector, DeliversSplitWritesAsOneReceiveAndSendsWhole)
{
    connect();
    EXPECT_EQ(connector.getName(), endpointText(peer.port()));
    EXPECT_TRUE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
    EXPECT_TRUE(log.has(3, "Connection to endpoint: " + endpointText(peer.port()) + " ESTABLISHED"));

    Bytes sent(20);
    // Fills in 1 to 20, so lost, repeated or reordered bytes change the comparison.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i + 1);
    // The receive runs on its own thread because it has to wait for all 20 bytes, and these arrive
    // as pieces of 7 and 13.
    auto pending = std::async(std::launch::async, [&] {
        char buffer[20];
        const std::uint32_t n = connector.receive(20, buffer);
        // Copies just the n bytes reported, so a receive that returned after the first piece would
        // compare as unequal.
        return Bytes(buffer, buffer + n);
    });
    ASSERT_TRUE(peer.write(Bytes(sent.begin(), sent.begin() + 7)));
    std::this_thread::sleep_for(20ms); // lets the first piece arrive alone
    ASSERT_TRUE(peer.write(Bytes(sent.begin() + 7, sent.end())));
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(pending.get(), sent);

    const char out[] = "0123456789abcdefghij";
    // The array has a 21st byte, the string's terminator, which is not sent.
    EXPECT_TRUE(connector.send(20, out));
    const Bytes received = peer.read(20);
    EXPECT_EQ(std::string(received.begin(), received.end()), std::string(out, 20));
}

// One row for the size rule. The peer writes size bytes and the connector asks for exactly as
// many, so the result depends on the size and not on missing data.
struct SizeCase {
    const char* name;
    std::uint32_t size;
    std::uint32_t delivered; // what receive returns
    bool lost;               // receive throws connection_lost
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture is already a GoogleTest class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TcpReceiveSize : public TcpConnector, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TcpReceiveSize, AppliesTheSmallestUnitRule)
{
    const SizeCase& c = GetParam();
    connect();
    ASSERT_TRUE(peer.write(Bytes(c.size, 0x42)));
    char buffer[64];
    // A lost connection leaves no return value to compare, so these rows end here after the log
    // check.
    if (c.lost) {
        EXPECT_THROW((void)connector.receive(c.size, buffer), JOX::exception::connection_lost);
        EXPECT_TRUE(log.has(1, "Disconnect called from module."));
        return;
    }
    EXPECT_EQ(connector.receive(c.size, buffer), c.delivered);
    // A dropped message returns 0 with a logged warning and does not throw, which sets it apart
    // from a lost connection.
    if (c.delivered == 0) {
        EXPECT_TRUE(log.has(4, "Wrong size of message: " + std::to_string(c.size)));
    }
}

// The limit is four bytes: one byte ends the connection, two or three are dropped, and from four
// on the data is delivered.
const SizeCase sizeCases[] = {
    {"OneByteEndsTheConnection", 1, 0, true},
    {"TwoBytesAreDropped", 2, 0, false},
    {"ThreeBytesAreDropped", 3, 0, false},
    {"FourBytesAreDelivered", 4, 4, false},
    {"FrameHeaderIsDelivered", 20, 20, false},
};
INSTANTIATE_TEST_SUITE_P(Sizes, TcpReceiveSize, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpConnector, PeerClosingMakesTheReceiveThrow)
{
    connect();
    peer.closeClient();
    char buffer[20];
    try {
        (void)connector.receive(20, buffer);
        FAIL() << "no exception";
    } catch (const JOX::exception::connection_lost& e) {
        // rfind with start position 0 can match just at the beginning, so a result of 0 means that
        // the text starts with this prefix.
        EXPECT_EQ(std::string(e.what()).rfind("connection_lost: ", 0), 0u) << e.what();
    }
}

TEST_F(TcpConnector, SendToAPeerThatHasGoneThrowsSoonerOrLater)
{
    connect();
    peer.closeClient();
    // The first writes may still be buffered locally; the reset follows.
    const char frame[20] = {};
    bool lost = false;
    // Repeats the send until it throws. The exception is turned into a flag inside the lambda;
    // otherwise it would leave waitUntil and end the test.
    EXPECT_TRUE(vexo::test::waitUntil([&] {
        try {
            [[maybe_unused]] const bool sent = connector.send(sizeof frame, frame);
        } catch (const JOX::exception::connection_lost&) {
            lost = true;
        }
        return lost;
    }));
}

TEST_F(TcpConnector, CloseFromAnotherThreadWakesABlockedReceive)
{
    connect();
    // Returns true just when the blocked receive ends with connection_lost, so a receive that
    // returned normally would fail the check below.
    auto pending = std::async(std::launch::async, [&] {
        char buffer[20];
        try {
            (void)connector.receive(20, buffer);
        } catch (const JOX::exception::connection_lost&) {
            return true;
        }
        return false;
    });
    std::this_thread::sleep_for(20ms); // the receive is blocked by now (the peer is silent)
    EXPECT_TRUE(connector.closeConnection());
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "receive still blocked after close";
    EXPECT_TRUE(pending.get());
    EXPECT_TRUE(peer.waitForClientClose());
    // Closing has to remove the endpoint's entry, or a later connector to the same peer would be
    // refused.
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
}

TEST_F(TcpConnector, RefusedConnectFailsAndLeavesNoEntry)
{
    // Nothing listens on this port, so the connect attempt is refused. It must leave no entry
    // behind, or the endpoint would look occupied.
    const std::uint16_t port = vexo::test::freeTcpPort();
    EXPECT_FALSE(connector.connect(loopback(port)));
    EXPECT_TRUE(log.has(3, "Connection to endpoint: " + endpointText(port) + " failed: "));
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(port)));
}

TEST_F(TcpConnector, SecondConnectorToTheSameEndpointIsRefused)
{
    connect();
    JOX::ConTCPBoost second;
    // The peer is still listening, so the refusal comes from the first connector's entry and not
    // from the network.
    EXPECT_FALSE(second.connect(loopback(peer.port())));
    EXPECT_TRUE(log.has(4, "Connection to endpoint: " + endpointText(peer.port()) + " already exists"));

    // The refusal must not have disturbed the first connection or its entry.
    second.closeConnection();
    EXPECT_TRUE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
    const char out[4] = {'p', 'i', 'n', 'g'};
    // Sends through the first connector after the second was closed, to show that its socket still
    // works and not just that its entry is there.
    EXPECT_TRUE(connector.send(4, out));
    EXPECT_EQ(peer.read(4).size(), 4u);
}

TEST_F(TcpConnector, ClosingReleasesTheEndpointForANewConnector)
{
    connect();
    connector.closeConnection();
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
    EXPECT_TRUE(log.has(3, "Closing connector implementation...DONE"));

    JOX::ConTCPBoost next;
    // Works on the same endpoint just because the first connector has given up its entry.
    EXPECT_TRUE(next.connect(loopback(peer.port())));
    ASSERT_TRUE(peer.accept());
    // A repeated close of the old connector must not release the new entry.
    connector.closeConnection();
    EXPECT_TRUE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
    next.closeConnection();
}

TEST_F(TcpConnector, DestroyingAnOpenConnectorReleasesItsEndpoint)
{
    {
        // Left open on purpose: the destructor has to release the entry without a call to
        // closeConnection.
        JOX::ConTCPBoost scoped;
        ASSERT_TRUE(scoped.connect(loopback(peer.port())));
        EXPECT_TRUE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
    }
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(peer.port())));
}

TEST(TcpConnectorTimeout, UnansweredConnectFailsAtTheDeadline)
{
    vexo::test::LogCapture log;
    LoopbackPeer silent(0);
    // With the listener's queue full, new connection attempts get no answer. That makes connect
    // run into its time limit instead of being accepted or refused.
    silent.fillBacklog();
    // The short limit of 200 ms keeps the test quick; the timeout is reported with the same log
    // line as a refused connect.
    JOX::ConTCPBoost connector(200ms);
    EXPECT_FALSE(connector.connect(loopback(silent.port())));
    EXPECT_TRUE(log.has(3, "Connection to endpoint: " + endpointText(silent.port()) + " failed: "));
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(silent.port())));
}

TEST(TcpConnectorTimeout, CloseAbortsAConnectInProgress)
{
    LoopbackPeer silent(0);
    silent.fillBacklog();
    // Ten minutes is far beyond the ten seconds waited below, so a connect that ends in time was
    // ended by closeConnection and not by its own limit.
    JOX::ConTCPBoost connector(std::chrono::minutes(10));
    auto pending = std::async(std::launch::async, [&] { return connector.connect(loopback(silent.port())); });
    // Gives the other thread time to enter connect, so that the close meets an attempt in
    // progress.
    std::this_thread::sleep_for(20ms);
    connector.closeConnection();
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "connect not aborted by close";
    EXPECT_FALSE(pending.get());
    EXPECT_FALSE(JOX::SharedStorage<std::string>::contains(endpointText(silent.port())));
}

TEST(TcpConnectorSettings, HeartbeatFollowsTheConfiguration)
{
    vexo::test::LogCapture log;
    EXPECT_FALSE(JOX::ConTCPBoost().isHeartbeatEnabled()) << "default is off";
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::NetworkHeartbeats, "1",
                                                           JOX::ConfigSource::User));
    // Builds a new connector after the setting was stored; the one checked above was created under
    // the default.
    EXPECT_TRUE(JOX::ConTCPBoost().isHeartbeatEnabled());
}

// Errors a real loopback socket cannot be made to produce on demand.
class ScriptedConnector : public JOX::ConBoost {
public:
    // The test sets these before a call. The error and the count are independent, so a partial
    // transfer together with an error can be played as well.
    std::error_code writeError;
    std::uint32_t writeCount = 0;
    std::error_code readError;
    std::uint32_t readCount = 0;

protected:
    // Ignores the data and the requested size and hands back the scripted result, which leaves
    // send to judge it.
    std::uint32_t writeBytes(const char*, std::uint32_t, std::error_code& error) override
    {
        error = writeError;
        return writeCount;
    }
    // Leaves the buffer untouched; the tests look at the returned count and the failure state, not
    // at the content.
    std::uint32_t readBytes(char*, std::uint32_t, std::error_code& error) override
    {
        error = readError;
        return readCount;
    }
    // There is no socket behind this class, so closing it changes just the state kept in the base
    // class.
    void shutdownSocket() override {}
    void closeSocket() override {}
};

// What the caller sees. Success is a normal result, Failure is false from send or 0 from receive,
// and Lost is a connection_lost exception.
enum class Outcome { Success, Failure, Lost };

struct ErrorCase {
    const char* name;
    std::errc error; // std::errc{} = none
    std::uint32_t count;
    Outcome outcome;
};

TEST(ConnectorErrors, SendReportsEveryFailure)
{
    vexo::test::LogCapture log;
    // Zero bytes written without an error count as a lost connection. With an error, its kind
    // decides and not the count: a broken pipe after 7 bytes is lost, while missing buffer space
    // after 5 bytes is an ordinary failure.
    const ErrorCase cases[] = {
        {"written", std::errc{}, 20, Outcome::Success},
        {"nothingWrittenWithoutError", std::errc{}, 0, Outcome::Lost},
        {"reset", std::errc::connection_reset, 0, Outcome::Lost},
        {"brokenPipe", std::errc::broken_pipe, 7, Outcome::Lost},
        {"ioError", std::errc::io_error, 0, Outcome::Failure},
        {"noBuffers", std::errc::no_buffer_space, 5, Outcome::Failure},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connector for each row keeps a failure or a lost connection from carrying over
        // into the next one.
        ScriptedConnector connector;
        // Without an error the member keeps its default value, which means success.
        if (c.error != std::errc{})
            connector.writeError = std::make_error_code(c.error);
        connector.writeCount = c.count;
        const char frame[20] = {};
        switch (c.outcome) {
        case Outcome::Success: EXPECT_TRUE(connector.send(20, frame)); break;
        case Outcome::Failure: EXPECT_FALSE(connector.send(20, frame)); break;
        case Outcome::Lost: EXPECT_THROW((void)connector.send(20, frame), JOX::exception::connection_lost); break;
        }
    }
    // One capture covers the whole loop, so this shows that the line was logged for at least one
    // row, not for each.
    EXPECT_TRUE(log.has(1, "Error during send: "));
}

TEST(ConnectorErrors, ReceiveClassifiesSocketErrors)
{
    vexo::test::LogCapture log;
    // A count that comes with an error is not delivered: the ioError row reads 9 bytes, yet
    // receive must return 0.
    const ErrorCase cases[] = {
        {"whole", std::errc{}, 20, Outcome::Success},
        {"reset", std::errc::connection_reset, 3, Outcome::Lost},
        {"aborted", std::errc::connection_aborted, 0, Outcome::Lost},
        {"ioError", std::errc::io_error, 9, Outcome::Failure},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConnector connector;
        if (c.error != std::errc{})
            connector.readError = std::make_error_code(c.error);
        connector.readCount = c.count;
        char buffer[20];
        switch (c.outcome) {
        case Outcome::Success:
            EXPECT_EQ(connector.receive(20, buffer), 20u);
            EXPECT_FALSE(connector.hasFailed());
            break;
        case Outcome::Failure:
            EXPECT_EQ(connector.receive(20, buffer), 0u);
            // The return value 0 is also what a dropped short message gives, so hasFailed() is
            // what identifies a socket error.
            EXPECT_TRUE(connector.hasFailed());
            break;
        case Outcome::Lost:
            EXPECT_THROW((void)connector.receive(20, buffer), JOX::exception::connection_lost);
            break;
        }
    }
    EXPECT_TRUE(log.has(1, "Error during receive: "));
}

TEST(ConnectorErrors, ClosedConnectorRefusesFurtherCalls)
{
    ScriptedConnector connector;
    // Both counts are scripted as complete transfers of 20 bytes. Without the close below the
    // calls would succeed, so the exceptions come from the closed state.
    connector.readCount = 20;
    connector.writeCount = 20;
    connector.closeConnection();
    char buffer[20] = {};
    EXPECT_THROW((void)connector.receive(20, buffer), JOX::exception::connection_lost);
    EXPECT_THROW((void)connector.send(20, buffer), JOX::exception::connection_lost);
}

} // namespace
