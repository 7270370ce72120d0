/*
 * Feeds hand-made frames straight into the client's message handler, without a socket, and checks
 * the state it keeps. The frame type selects the handling: a status flag, a map of alarms, a list
 * of numbers, or only a log line. Payloads are 32-bit words, and a frame that is too short is
 * logged and leaves the state as it was.
 */
#include <tray/inter_process_client.h>

#include <test_support/log_capture.h>
#include <unit/inter_process_header.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace JOX;

// Writes each value with its lowest byte first: 10 becomes 0A 00 00 00 and 0xFFFF becomes FF FF 00
// 00.
std::string words(std::initializer_list<std::uint32_t> values)
{
    std::string out;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The length in the header always matches the payload, so short frames test the payload rules and
// not a disagreement with the header. An empty payload is passed as a null pointer.
void deliver(InterProcessClient& client, std::uint32_t type, const std::string& payload)
{
    InterProcessHeader header;
    header.type = type;
    header.length = static_cast<std::uint32_t>(payload.size());
    client.onMessage(&header, payload.empty() ? nullptr : payload.data(), header.length);
}

TEST(ServiceClientFrames, StatusIsTheFirstByteOfAtLeastFour)
{
    vexo::test::LogCapture log;
    InterProcessClient client;
    struct Case {
        const char* name;
        std::string payload;
        bool incompatible; ///< after the frame, starting from the previous case
    };
    // One client serves all cases, so their order matters: the two dropped frames follow "clear"
    // and must leave the flag false. The lengths are given explicitly because a string literal
    // would otherwise end at its first zero byte.
    const Case cases[] = {
        {"set", std::string("\x01\0\0\0", 4), true},
        {"any non-zero byte", std::string("\x02\0\0\0", 4), true},
        {"clear", std::string(4, '\0'), false},
        {"one byte is dropped", std::string("\x01", 1), false},
        {"no payload is dropped", std::string(), false},
        {"longer payload", std::string("\x05\0\0\0\0\0\0\0", 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(client, 5, c.payload);
        EXPECT_EQ(client.isIncompatible(), c.incompatible);
    }
    // The two are the one-byte and the empty payload.
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 5, "SW Incompatibility status dropped"), 2u);
    EXPECT_TRUE(log.has(5, "Received SW Incompatibility status: 1"));
}

TEST(ServiceClientFrames, AlarmsAreKeptPerKeyAndNeverDropped)
{
    vexo::test::LogCapture log;
    InterProcessClient client;
    deliver(client, 12, words({1, 1}));
    deliver(client, 12, words({7, 0}));
    deliver(client, 12, words({1, 0}));
    deliver(client, 12, words({9}));           // too short: dropped
    deliver(client, 12, words({3, 5, 0xFFFF})); // longer: key 3 active
    // The last state per key wins: key 1 was set and then cleared. Cleared keys stay in the map
    // with false, as key 7 shows, while key 9 is missing because its frame lacked the state word.
    const std::map<std::uint32_t, bool> expected{{1, false}, {3, true}, {7, false}};
    EXPECT_EQ(client.alarms(), expected);
    EXPECT_TRUE(log.has(3, "Alarm received: 1, state: 1"));
    EXPECT_TRUE(log.has(3, "Alarm received: 1, state: 0"));
    EXPECT_TRUE(log.has(5, "Alarm dropped, payload bytes: 4"));
}

// The first word is a count, and the size must be 4 + 4 * count bytes: a count of 2 needs 12. A
// count of 0 with 4 bytes is valid and also gives an empty list, so only the log tells it apart
// from an error.
TEST(ServiceClientFrames, UdpInfoSizeMustMatchItsCount)
{
    vexo::test::LogCapture log;
    EXPECT_TRUE(parseUdpInfoMessage(words({0}).data(), 4).empty());
    EXPECT_FALSE(log.has(1, "Error during parsing, size doesn't match!"));
    const std::string two = words({2, 10, 20});
    EXPECT_EQ(parseUdpInfoMessage(two.data(), 12), (std::vector<std::uint32_t>{10, 20}));
    EXPECT_TRUE(parseUdpInfoMessage(two.data(), 8).empty()) << "4 bytes too few";
    EXPECT_TRUE(log.has(1, "Error during parsing, size doesn't match!"));
    InterProcessClient client;
    deliver(client, 2, words({2, 10, 20}));
    EXPECT_TRUE(log.has(5, "Interprocess UDP_INFO_MSG received, number of results: 2"));
    deliver(client, 6, "");
    EXPECT_TRUE(log.has(5, "Monitor hearbeat received."));
    deliver(client, 99, words({1}));
    EXPECT_TRUE(client.alarms().empty()) << "other types change nothing";
}

} // namespace
