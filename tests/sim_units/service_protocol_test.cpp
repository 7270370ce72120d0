// Payload codecs of the service protocol: every count is checked against the
// bytes that carry it.
#include <sim_units/service_protocol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

// The numeric fields hold mostly different values, so a codec that swapped two of them or wrote
// one twice would give a visibly different entry.
ConnectionEntry sampleEntry()
{
    ConnectionEntry e;
    e.setElementId(1234);
    e.setVendorId(1);
    e.setNodeType(2);
    e.setHWType(3);
    e.setHWVersion(4);
    e.setInterface(5);
    e.setSlot(6);
    e.setVersion(19, 0, 5973, 1);
    e.setParentId(1000);
    e.setStereoPartnerId(1235);
    e.setChannelCount(2);
    // Index 1 is paired and index 0 is left alone, so the round trip can tell the two apart.
    e.setUnitPaired(true, 1);
    e.setName("_tolvi");
    return e;
}

TEST(ServiceProtocolTest, UnitListRoundTrips)
{
    std::vector<ConnectionEntry> units{sampleEntry(), sampleEntry()};
    // A different ID in the second entry shows that the order is kept and that the first entry is
    // not simply decoded twice.
    units[1].setElementId(99);
    std::vector<ConnectionEntry> back;
    ASSERT_TRUE(decodeUnitList(encodeUnitList(units), back));
    ASSERT_EQ(back.size(), 2u);
    // The text is compared first; the getters below then check single fields without relying on
    // what toString prints.
    EXPECT_EQ(back[0].toString(), units[0].toString());
    EXPECT_EQ(back[0].getParentId(), 1000u);
    EXPECT_EQ(back[0].getStereoPartnerId(), 1235u);
    EXPECT_EQ(back[0].getChannelCount(), 2);
    EXPECT_TRUE(back[0].isUnitPaired(1));
    EXPECT_FALSE(back[0].isUnitPaired(0));
    EXPECT_EQ(back[0].getName(), "_tolvi");
    EXPECT_EQ(back[1].getElementId(), 99u);
}

TEST(ServiceProtocolTest, EveryTruncationOfAUnitListIsRefused)
{
    const Bytes full = encodeUnitList({sampleEntry()});
    // The loop tries each shorter length, from no bytes at all to one byte missing, so cuts fall
    // inside the count, the fixed fields and the name.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<ConnectionEntry> back;
        EXPECT_FALSE(decodeUnitList(std::span(full).first(n), back)) << n;
    }
    // The opposite error: a complete list with one byte left over must be refused as well, so the
    // decoder has to end exactly at the end of the payload.
    Bytes longer = full;
    longer.push_back(0);
    std::vector<ConnectionEntry> back;
    EXPECT_FALSE(decodeUnitList(longer, back)) << "trailing bytes";
}

TEST(ServiceProtocolTest, UnitCountBeyondTheLimitIsRefusedBeforeReading)
{
    Bytes payload;
    // The payload is the count word alone, one above the limit, with no entry bytes behind it.
    appendU32(payload, MaxListedUnits + 1);
    std::vector<ConnectionEntry> back;
    EXPECT_FALSE(decodeUnitList(payload, back));
}

TEST(ServiceProtocolTest, JournalRoundTripsAndRefusesCountsBeyondItsBytes)
{
    // The empty frame in the middle must come back as an empty frame, neither dropped nor merged
    // with its neighbours.
    const std::vector<Bytes> frames{{1, 2, 3}, {}, {9}};
    std::uint32_t id = 0;
    std::vector<Bytes> back;
    ASSERT_TRUE(decodeJournal(encodeJournal(77, frames), id, back));
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(back, frames);

    // A hand-made journal: the ID, then a count of 0xFFFFFFFF with nothing behind it. A decoder
    // that reserved memory from the count before checking it would ask for billions of entries.
    Bytes lying;
    appendU32(lying, 77);
    appendU32(lying, 0xFFFFFFFF);
    EXPECT_FALSE(decodeJournal(lying, id, back));
    // Here the count of one is plausible, but that frame's own length word says 1000 while a
    // single byte follows, so lengths need the same check as the count.
    Bytes longFrame;
    appendU32(longFrame, 77);
    appendU32(longFrame, 1);
    appendU32(longFrame, 1000);
    longFrame.push_back(1);
    EXPECT_FALSE(decodeJournal(longFrame, id, back));
}

TEST(ServiceProtocolTest, FrameHeaderIsFiveLittleEndianWords)
{
    const Bytes frame = encodeServiceFrame(ServiceMessage::Restart);
    // Twenty bytes: the word 1, payload length 0, type 10 and two words with all bits set. Each
    // number has its low byte first.
    const Bytes expected{1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(frame, expected);
    const Bytes payload{1, 2, 3, 4};
    const Bytes withPayload = encodeServiceFrame(ServiceMessage::Alarm, payload);
    // The decoder takes a span whose size is part of its type, so the caller must have a whole
    // header at hand; the count passed here has to equal that size.
    const ServiceHeader header = decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize>(withPayload.data(), ServiceHeaderSize));
    // The length word counts the payload alone: 4, not the 24 bytes of the whole frame.
    EXPECT_EQ(header.length, 4u);
    EXPECT_EQ(header.type, ServiceMessage::Alarm);
}

// Built in a kept buffer, a unit frame's service frame must be byte for byte
// the general encoding of the ID and the frame; a reused buffer keeps nothing
// of a longer frame before, and the length counts what was appended.
TEST(ServiceProtocolTest, UnitFrameEncodingMatchesTheGeneralOne)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint32_t id;
        Bytes frame;
    };
    // The order matters: the frame of 300 bytes comes before the one of 2, so that leftovers in
    // the reused buffer would show up in the last case.
    const Case cases[] = {
        {"ToUnitNoFrame", ServiceMessage::FrameToUnit, 7, {}},
        {"ToUnit", ServiceMessage::FrameToUnit, 0x01020304, {1, 0x34, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"FromUnitHighId", ServiceMessage::FrameFromUnit, 0xFFFFFFFE, Bytes(300, 0xA5)},
        {"FromUnitShortAfterLong", ServiceMessage::FrameFromUnit, 2001, {0x11, 0x22}},
    };
    // Declared outside the loop so that each case starts with the previous case's bytes still in
    // the buffer.
    Bytes reused;
    for (const Case& c : cases) {
        // The reference payload is put together separately: four ID bytes, then the unit frame.
        Bytes payload;
        appendU32(payload, c.id);
        payload.insert(payload.end(), c.frame.begin(), c.frame.end());
        // The calls must keep this order: begin resets the buffer and writes the header, the
        // payload is appended behind it, and finish enters the length, which is known by then.
        beginServiceFrame(c.type, reused);
        appendU32(reused, c.id);
        reused.insert(reused.end(), c.frame.begin(), c.frame.end());
        finishServiceFrame(reused);
        EXPECT_EQ(reused, encodeServiceFrame(c.type, payload)) << c.name;
        const ServiceHeader header =
            decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize>(reused.data(), ServiceHeaderSize));
        // The ID's four bytes count as payload, so the 300-byte frame gives 304 and the empty one
        // gives 4.
        EXPECT_EQ(header.length, 4 + c.frame.size()) << c.name;
        EXPECT_EQ(header.type, c.type) << c.name;
    }
}

TEST(ServiceProtocolTest, FaultRequestNeedsItsExactSize)
{
    FaultRequest request{1234, 2, 48, 500, -1};
    // Two different bytes make the byte order visible in the encoded request: 0x0B comes first,
    // then 0x0A.
    request.cause = 0x0A0B;
    FaultRequest back;
    Bytes bytes = encodeFaultRequest(request);
    EXPECT_EQ(bytes[6], 0x0B) << "the cause in the two bytes after the type";
    EXPECT_EQ(bytes[7], 0x0A);
    ASSERT_TRUE(decodeFaultRequest(bytes, back));
    EXPECT_EQ(back.elementId, 1234u);
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.messageType, 48);
    EXPECT_EQ(back.delayMs, 500u);
    EXPECT_EQ(back.count, -1);
    EXPECT_EQ(back.cause, 0x0A0B);
    // One byte less must fail, even though the fields in front are still complete.
    bytes.pop_back();
    EXPECT_FALSE(decodeFaultRequest(bytes, back));
}

} // namespace

namespace {

/// A connected pair of stream sockets; the reader reads from `in`.
class StreamPair {
public:
    StreamPair()
    {
        // Both ends start at -1. If socketpair fails they stay so, which the destructor skips and
        // the tests detect.
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            in = fds[0];
            out = fds[1];
        }
    }
    ~StreamPair()
    {
        for (const int fd : {in, out})
            if (fd >= 0)
                ::close(fd);
    }
    // Lets the reader see the end of the stream while its own end stays open. Call it once, with
    // the writer still open.
    void closeWriter()
    {
        ::close(out);
        // Forgetting the descriptor keeps the destructor from closing the same number again, which
        // might belong to another file by then.
        out = -1;
    }
    int in = -1;
    int out = -1;
};

// A repeatable pattern, so the reading side can rebuild what it expects: seed 2 gives 2, 9, 16 and
// so on, wrapping at 256.
std::vector<std::uint8_t> payloadOf(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> payload(size);
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = static_cast<std::uint8_t>(seed + i * 7);
    return payload;
}

} // namespace

TEST(ServiceFrameReaderTest, FramesComeOutWholeHoweverTheBytesArrive)
{
    // Frames of several sizes (one larger than the reader's read size) written
    // in one go, byte by byte and cut inside headers and payloads.
    const std::vector<std::size_t> sizes{0, 4, 17, 70000, 5, MaxServicePayload};
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The type numbers the frames from 100, so a lost or repeated frame is noticed even where
        // payloads are empty.
        const auto frame = encodeServiceFrame(static_cast<std::uint32_t>(100 + i), payloadOf(sizes[i], std::uint8_t(i)));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    struct Cut {
        const char* name;
        std::size_t piece;
    };
    // With a piece of 1, the first 64 bytes arrive singly: three headers of 20 bytes and the
    // 4-byte payload between them. With 4099, the first write ends inside the payload of 70000
    // bytes.
    for (const Cut& cut : {Cut{"all at once", stream.size()}, Cut{"byte by byte at first", 1}, Cut{"odd pieces", 4099}}) {
        SCOPED_TRACE(cut.name);
        StreamPair pair;
        ASSERT_GE(pair.in, 0);
        // Writing needs its own thread. The stream is larger than a socket buffer can be relied on
        // to hold, so writing it all before reading could block for good.
        std::thread writer([&] {
            // The first 64 bytes in the given pieces, the rest in large ones.
            std::size_t done = 0;
            while (done < stream.size()) {
                const std::size_t piece = done < 64 ? cut.piece : 65536;
                const std::size_t n = std::min(piece, stream.size() - done);
                if (!writeAll(pair.out, std::span<const std::uint8_t>(stream).subspan(done, n)))
                    break;
                done += n;
            }
            pair.closeWriter();
        });
        // One reader serves the whole stream, because bytes it has already taken from the socket
        // may belong to the next frame.
        ServiceFrameReader reader(pair.in);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            ServiceHeader header;
            std::vector<std::uint8_t> payload;
            ASSERT_TRUE(reader.next(header, payload)) << "frame " << i;
            EXPECT_EQ(header.type, 100 + i);
            EXPECT_EQ(payload, payloadOf(sizes[i], std::uint8_t(i))) << "frame " << i;
        }
        ServiceHeader header;
        std::vector<std::uint8_t> payload;
        EXPECT_FALSE(reader.next(header, payload)) << "end of stream";
        // The thread uses the stream and the socket pair by reference, so it has to end before
        // they go out of scope.
        writer.join();
    }
}

TEST(ServiceFrameReaderTest, RefusesWhatReadServiceFrameRefuses)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Builds the header by hand, because the length must be free to disagree with the bytes that
    // follow.
    auto header = [](std::uint32_t length) {
        std::vector<std::uint8_t> out;
        for (const std::uint32_t word : {1u, length, 7u, 0xFFFFFFFFu, 0xFFFFFFFFu})
            appendU32(out, word);
        return out;
    };
    // Announces eight payload bytes and delivers three.
    auto cutPayload = header(8);
    cutPayload.insert(cutPayload.end(), {1, 2, 3});
    // Lengths 0, 4 and 5 pass in the test above, so the three bytes of the first row are refused
    // for being 1 to 3, not for being odd.
    const Case cases[] = {
        {"three payload bytes announced", header(3)},
        {"more than the largest payload", header(MaxServicePayload + 1)},
        {"stream ends inside the header", std::vector<std::uint8_t>(11, 1)},
        {"stream ends inside the payload", cutPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPair pair;
        // No thread is needed here: these few bytes fit into the socket's buffer before anyone
        // reads.
        ASSERT_TRUE(writeAll(pair.out, c.bytes));
        // Without the close, the two cases that stop early would leave the reader waiting for more
        // bytes.
        pair.closeWriter();
        ServiceFrameReader reader(pair.in);
        ServiceHeader h;
        std::vector<std::uint8_t> payload;
        EXPECT_FALSE(reader.next(h, payload));
    }
}
