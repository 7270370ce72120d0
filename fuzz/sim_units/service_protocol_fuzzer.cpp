// The framed protocol of the local service against an arbitrary byte stream
// from the peer: the frame reader (blocking and with a deadline, which must
// agree frame by frame), and the payload decoders of the unit list, the
// journal and the fault request, each checked by encoding what it decoded.
#include <sim_units/service_protocol.h>

#include <chrono>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace JOX::sim;

// Streams larger than this are left out: the whole input must fit in the
// socket's buffer, written before anything is read.
constexpr std::size_t maxStream = 64 * 1024;

void checkPayload(std::uint32_t type, const std::vector<std::uint8_t>& payload)
{
    switch (type) {
    case ServiceMessage::UnitList: {
        std::vector<JOX::ConnectionEntry> units;
        if (!decodeUnitList(payload, units))
            return;
        if (units.size() > MaxListedUnits)
            std::abort();
        // What a decoded list encodes to decodes to the same encoding.
        const auto encoded = encodeUnitList(units);
        std::vector<JOX::ConnectionEntry> again;
        if (!decodeUnitList(encoded, again) || encodeUnitList(again) != encoded)
            std::abort();
        return;
    }
    case ServiceMessage::Journal: {
        std::uint32_t id = 0;
        std::vector<std::vector<std::uint8_t>> frames;
        if (decodeJournal(payload, id, frames) && encodeJournal(id, frames) != payload)
            std::abort();
        return;
    }
    case ServiceMessage::FaultRequest: {
        FaultRequest request;
        if (!decodeFaultRequest(payload, request))
            return;
        FaultRequest again;
        if (!decodeFaultRequest(encodeFaultRequest(request), again) || again.elementId != request.elementId ||
            again.kind != request.kind || again.messageType != request.messageType ||
            again.delayMs != request.delayMs || again.count != request.count)
            std::abort();
        return;
    }
    default:
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> stream(data, size);
    // Every payload decoder on the whole input, whatever frames it holds.
    for (std::uint32_t type : {ServiceMessage::UnitList, ServiceMessage::Journal, ServiceMessage::FaultRequest})
        checkPayload(type, std::vector<std::uint8_t>(stream.begin(), stream.end()));
    if (size > maxStream)
        return 0;

    // The same stream through both readers, each from a socket of its own.
    int blocking[2], bounded[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, blocking) != 0)
        return 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, bounded) != 0) {
        ::close(blocking[0]);
        ::close(blocking[1]);
        return 0;
    }
    const int buffer = static_cast<int>(2 * maxStream);
    for (int fd : {blocking[1], bounded[1]})
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    const bool written = writeAll(blocking[1], stream) && writeAll(bounded[1], stream);
    ::shutdown(blocking[1], SHUT_WR);
    ::shutdown(bounded[1], SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (written) {
        ServiceHeader header, boundedHeader;
        std::vector<std::uint8_t> payload, boundedPayload;
        const bool ok = readServiceFrame(blocking[0], header, payload);
        const FrameReadResult result = readServiceFrameUntil(bounded[0], deadline, boundedHeader, boundedPayload);
        if (ok != (result == FrameReadResult::Ok) || result == FrameReadResult::TimedOut)
            std::abort();
        if (!ok)
            break;
        if (header.type != boundedHeader.type || header.length != boundedHeader.length ||
            payload != boundedPayload || payload.size() != header.length || !isServicePayloadLength(header.length))
            std::abort();
        checkPayload(header.type, payload);
    }
    for (int fd : {blocking[0], blocking[1], bounded[0], bounded[1]})
        ::close(fd);
    return 0;
}
