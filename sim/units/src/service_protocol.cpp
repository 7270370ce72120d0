/*
 * Carries framed messages over a TCP stream and converts unit lists, journals and fault requests
 * to and from payload bytes. A frame is twenty header bytes, five little-endian 32-bit numbers,
 * followed by as many payload bytes as the second number says. Frames are written by beginning
 * one, appending the payload and finishing it; they are read blocking, against a deadline, or
 * through a buffer that lets small frames share one read. These readers test the length before
 * they size the payload. The decoders mirror their encoders field by field, so a layout change has
 * to be made on both sides.
 */
#include <sim_units/service_protocol.h>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace JOX::sim {
namespace {

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Walks a payload front to back. A read that does not fit returns false and leaves the position
// alone, so `pos_` never passes the end and the subtraction in left() cannot wrap. Decoders can
// chain reads with || and stop at the first short field.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool u8(std::uint8_t& v)
    {
        if (left() < 1)
            return false;
        v = bytes_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v)
    {
        if (left() < 2)
            return false;
        v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = readU32At(bytes_, pos_);
        pos_ += 4;
        return true;
    }
    bool bytes(std::size_t n, std::vector<std::uint8_t>& out)
    {
        if (left() < n)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    std::size_t left() const { return bytes_.size() - pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller makes sure that four bytes exist at `at`. The casts come before the shifts so that a
// high top byte does not land in the sign bit of an int. Bytes 78 56 34 12 give 0x12345678.
std::uint32_t readU32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Clears `out` first, so one buffer can serve frame after frame. The payload is appended next, and
// finishServiceFrame must follow, or the length stays 0.
void beginServiceFrame(std::uint32_t type, std::vector<std::uint8_t>& out)
{
    out.clear();
    appendU32(out, 1);
    appendU32(out, 0); // the length, once the payload is known
    appendU32(out, type);
    appendU32(out, 0xFFFFFFFF);
    appendU32(out, 0xFFFFFFFF);
}

void finishServiceFrame(std::vector<std::uint8_t>& out)
{
    // Needs a frame begun by beginServiceFrame, since the size of a shorter buffer would wrap in
    // the subtraction. With 26 bytes in the buffer the payload is 6 long and bytes 4 to 7 become
    // 06 00 00 00.
    const auto length = static_cast<std::uint32_t>(out.size() - ServiceHeaderSize);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

std::vector<std::uint8_t> encodeServiceFrame(std::uint32_t type, std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> out;
    out.reserve(ServiceHeaderSize + payload.size());
    beginServiceFrame(type, out);
    out.insert(out.end(), payload.begin(), payload.end());
    finishServiceFrame(out);
    return out;
}

ServiceHeader decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize> bytes)
{
    ServiceHeader h;
    h.lead = readU32At(bytes, 0);
    h.length = readU32At(bytes, 4);
    h.type = readU32At(bytes, 8);
    h.tailA = readU32At(bytes, 12);
    h.tailB = readU32At(bytes, 16);
    return h;
}

namespace {

// Moves every byte with `transfer` (send or recv on the rest), again after a
// signal; false once the peer is gone or the call fails.
template <typename Byte, typename Transfer>
bool transferAll(std::span<Byte> bytes, Transfer transfer)
{
    // An empty span returns true without a call, which is how a frame without payload is read. The
    // descriptor is expected to block: EAGAIN ends the transfer like any other error.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = transfer(bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// MSG_NOSIGNAL turns a write to a closed peer into an error return; without it, SIGPIPE would end
// the process by default.
bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    return transferAll(bytes, [fd](const std::uint8_t* data, std::size_t size) {
        return ::send(fd, data, size, MSG_NOSIGNAL);
    });
}

bool readExact(int fd, std::span<std::uint8_t> bytes)
{
    return transferAll(bytes, [fd](std::uint8_t* data, std::size_t size) { return ::recv(fd, data, size, 0); });
}

bool isServicePayloadLength(std::uint32_t length)
{
    // Payloads of 1 to 3 bytes never occur in this protocol.
    return length <= MaxServicePayload && (length == 0 || length >= 4);
}

bool readServiceFrame(int fd, ServiceHeader& header, std::vector<std::uint8_t>& payload)
{
    std::array<std::uint8_t, ServiceHeaderSize> raw{};
    if (!readExact(fd, raw))
        return false;
    header = decodeServiceHeader(raw);
    if (!isServicePayloadLength(header.length))
        return false;
    payload.resize(header.length);
    return readExact(fd, payload);
}

// Unread bytes lie between `start_` and `end_`. The header is decoded in place, and `start_` moves
// only once the whole frame is buffered and copied out.
bool ServiceFrameReader::next(ServiceHeader& header, std::vector<std::uint8_t>& payload)
{
    if (!fill(ServiceHeaderSize))
        return false;
    header = decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize>(buffer_.data() + start_,
                                                                                   ServiceHeaderSize));
    if (!isServicePayloadLength(header.length))
        return false;
    if (!fill(ServiceHeaderSize + header.length))
        return false;
    // Taken only after the second fill, which may move the bytes or reallocate the buffer.
    const auto* first = buffer_.data() + start_ + ServiceHeaderSize;
    payload.assign(first, first + header.length);
    start_ += ServiceHeaderSize + header.length;
    return true;
}

bool ServiceFrameReader::fill(std::size_t wanted)
{
    // Small frames share one read; the buffer grows only for a frame larger
    // than it, and never past one frame of the largest allowed payload.
    constexpr std::size_t readSize = 64 * 1024;
    while (end_ - start_ < wanted) {
        if (start_ != 0 && start_ == end_)
            start_ = end_ = 0;
        const std::size_t room = std::max(readSize, wanted);
        // Makes room for at least `wanted` bytes counted from `start_`. Fewer than that are
        // unread, so recv is left with space to fill; a zero-size request would return 0 and look
        // like a closed peer. With 30 unread bytes at 65500 of a 65536-byte buffer, they move to 0
        // and recv may take 65506.
        if (buffer_.size() - start_ < room) {
            // Keep the unread bytes at the front before reading on.
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
            end_ -= start_;
            start_ = 0;
            if (buffer_.size() < room)
                buffer_.resize(room);
        }
        const ssize_t n = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        end_ += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Waits with poll, then reads without blocking, and goes back to the clock after each wake-up. The
// deadline is a fixed point in time, so data that trickles in cannot extend it.
FrameReadResult readExactUntil(int fd, std::span<std::uint8_t> bytes, std::chrono::steady_clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Rounding up turns a remainder such as 0.4 ms into 1; rounded down to 0 it would count as
        // timed out too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return FrameReadResult::TimedOut;
        pollfd p{fd, POLLIN, 0};
        // The cap keeps the cast to int in range; a longer wait simply takes several rounds.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return FrameReadResult::Closed;
        if (ready == 0)
            continue;
        // poll can report a socket readable when recv then finds nothing, and a blocking call
        // would outlast the deadline.
        const ssize_t n = ::recv(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return FrameReadResult::Closed;
        done += static_cast<std::size_t>(n);
    }
    return FrameReadResult::Ok;
}

} // namespace

// Header and payload share the one deadline. A closed peer, a timeout and a bad length stay apart
// in the result, and after any of them part of a frame may be gone from the stream.
FrameReadResult readServiceFrameUntil(int fd, std::chrono::steady_clock::time_point deadline, ServiceHeader& header,
                                      std::vector<std::uint8_t>& payload)
{
    std::array<std::uint8_t, ServiceHeaderSize> raw{};
    if (const auto result = readExactUntil(fd, raw, deadline); result != FrameReadResult::Ok)
        return result;
    header = decodeServiceHeader(raw);
    if (!isServicePayloadLength(header.length))
        return FrameReadResult::Malformed;
    payload.resize(header.length);
    return readExactUntil(fd, payload, deadline);
}

// Each unit takes 35 fixed bytes plus one per paired channel and one per name byte: an unpaired
// unit named "abcd" takes 39.
std::vector<std::uint8_t> encodeUnitList(const std::vector<ConnectionEntry>& units)
{
    std::vector<std::uint8_t> out;
    appendU32(out, static_cast<std::uint32_t>(units.size()));
    for (const ConnectionEntry& e : units) {
        appendU32(out, e.getElementId());
        appendU16(out, e.getVendorId());
        appendU32(out, e.getNodeType());
        appendU16(out, e.getHWType());
        appendU16(out, e.getHWVersion());
        out.push_back(e.getInterface());
        out.push_back(e.getSlot());
        const VersionInfo v = e.getVersion();
        appendU16(out, v.major);
        appendU16(out, v.minor);
        appendU16(out, v.build);
        out.push_back(e.getSWStatus());
        appendU32(out, e.getParentId());
        appendU32(out, e.getStereoPartnerId());
        out.push_back(e.getChannelCount());
        // Pairing per virtual channel, as far as the entry tells it.
        std::vector<std::uint8_t> paired;
        const std::uint8_t channels = e.getChannelCount();
        // With no channels this loop asks for nothing, so the flag byte after the list carries the
        // pairing stored under id 250 instead.
        for (std::uint8_t vid = 0; vid < channels; ++vid)
            if (e.isUnitPaired(vid))
                paired.push_back(vid);
        out.push_back(static_cast<std::uint8_t>(paired.size()));
        out.insert(out.end(), paired.begin(), paired.end());
        out.push_back(channels == 0 && e.isUnitPaired(250) ? 1 : 0);
        // The name's length travels in one byte, so a longer name would make the count disagree
        // with the bytes that follow.
        const std::string name = e.getName().substr(0, 255);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

bool decodeUnitList(std::span<const std::uint8_t> payload, std::vector<ConnectionEntry>& units)
{
    Reader r(payload);
    std::uint32_t count = 0;
    if (!r.u32(count) || count > MaxListedUnits)
        return false;
    std::vector<ConnectionEntry> result;
    result.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ConnectionEntry e;
        std::uint32_t id = 0, node = 0, parent = 0, partner = 0;
        std::uint16_t vendor = 0, type = 0, hwv = 0, major = 0, minor = 0, build = 0;
        std::uint8_t iface = 0, slot = 0, status = 0, channels = 0, pairedCount = 0, unitPaired = 0, nameLength = 0;
        std::vector<std::uint8_t> paired;
        std::vector<std::uint8_t> name;
        if (!r.u32(id) || !r.u16(vendor) || !r.u32(node) || !r.u16(type) || !r.u16(hwv) || !r.u8(iface) ||
            !r.u8(slot) || !r.u16(major) || !r.u16(minor) || !r.u16(build) || !r.u8(status) || !r.u32(parent) ||
            !r.u32(partner) || !r.u8(channels) || !r.u8(pairedCount) || !r.bytes(pairedCount, paired) ||
            !r.u8(unitPaired) || !r.u8(nameLength) || !r.bytes(nameLength, name))
            return false;
        e.setElementId(id);
        e.setVendorId(vendor);
        e.setNodeType(node);
        e.setHWType(type);
        e.setHWVersion(hwv);
        e.setInterface(iface);
        e.setSlot(slot);
        e.setVersion(major, minor, build, status);
        e.setParentId(parent);
        e.setStereoPartnerId(partner);
        e.setChannelCount(channels);
        for (std::uint8_t vid : paired)
            e.setUnitPaired(true, vid);
        if (channels == 0 && unitPaired)
            e.setUnitPaired(true, 250);
        e.setName(std::string(name.begin(), name.end()));
        result.push_back(std::move(e));
    }
    // Leftover bytes mean that sender and receiver disagree on the layout, so the list is refused
    // and `units` keeps its old content.
    if (r.left() != 0)
        return false;
    units = std::move(result);
    return true;
}

// Writes the id, the number of frames, then each frame behind its own length: two frames of 3 and
// 5 bytes make 8 + 7 + 9 = 24 bytes.
std::vector<std::uint8_t> encodeJournal(std::uint32_t elementId, const std::vector<std::vector<std::uint8_t>>& frames)
{
    std::vector<std::uint8_t> out;
    appendU32(out, elementId);
    appendU32(out, static_cast<std::uint32_t>(frames.size()));
    for (const auto& frame : frames) {
        appendU32(out, static_cast<std::uint32_t>(frame.size()));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

bool decodeJournal(std::span<const std::uint8_t> payload, std::uint32_t& elementId,
                   std::vector<std::vector<std::uint8_t>>& frames)
{
    Reader r(payload);
    std::uint32_t count = 0;
    // `elementId` is written at once, while `frames` changes only if every record decodes.
    if (!r.u32(elementId) || !r.u32(count))
        return false;
    std::vector<std::vector<std::uint8_t>> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        std::vector<std::uint8_t> frame;
        // Each record needs its 4 length bytes: a count beyond the bytes
        // left fails here before anything large is allocated.
        if (!r.u32(length) || !r.bytes(length, frame))
            return false;
        result.push_back(std::move(frame));
    }
    if (r.left() != 0)
        return false;
    frames = std::move(result);
    return true;
}

// The result is 16 bytes long, the size decodeFaultRequest insists on. A count of -1 travels as FF
// FF FF FF and is cast back to -1 there.
std::vector<std::uint8_t> encodeFaultRequest(const FaultRequest& request)
{
    std::vector<std::uint8_t> out;
    appendU32(out, request.elementId);
    out.push_back(request.kind);
    out.push_back(request.messageType);
    out.push_back(static_cast<std::uint8_t>(request.cause));
    out.push_back(static_cast<std::uint8_t>(request.cause >> 8));
    appendU32(out, request.delayMs);
    appendU32(out, static_cast<std::uint32_t>(request.count));
    return out;
}

bool decodeFaultRequest(std::span<const std::uint8_t> payload, FaultRequest& request)
{
    if (payload.size() != 16)
        return false;
    request.elementId = readU32At(payload, 0);
    request.kind = payload[4];
    request.messageType = payload[5];
    request.cause = static_cast<std::uint16_t>(payload[6] | (payload[7] << 8));
    request.delayMs = readU32At(payload, 8);
    request.count = static_cast<std::int32_t>(readU32At(payload, 12));
    return true;
}

// Returns a connected, blocking socket that the caller has to close, or -1 with nothing left open.
int connectLoopback(std::uint16_t port, std::uint32_t timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Non-blocking only for the connect, so that poll can bound the wait; the old flags come back
    // afterwards because writeAll and readExact rely on blocking calls.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        rc = ::poll(&p, 1, static_cast<int>(timeoutMs)) == 1 ? 0 : -1;
        int error = 0;
        socklen_t length = sizeof error;
        // A writable socket may also mean a failed connect; SO_ERROR tells which.
        if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
            rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace JOX::sim
