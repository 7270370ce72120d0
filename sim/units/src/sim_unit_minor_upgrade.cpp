// The network minor upgrade as a running simulated unit takes it: the init
// message starts a new image, data chunks fill it, read requests read it
// back (as scripted), the activation is counted.
#include <sim_units/sim_unit.h>

#include "minor_upgrade_store_p.h"

#include <sim_units/unit_protocol.h>
#include <unit/message_type.h>

#include <algorithm>

namespace JOX::sim {
namespace {

// The unit's side of the exchange; the program's side builds these frames
// on its own, so that a layout fault on either side shows.
constexpr std::uint8_t flashMarkerA = 50;
constexpr std::uint8_t flashMarkerB = 51;
constexpr std::uint8_t readMarkerA = 53;
constexpr std::uint8_t readMarkerB = 54;
// The first word of a flash body chooses between starting an image and filling it.
constexpr std::uint16_t initWord = 2;
constexpr std::uint16_t dataWord = 0;
constexpr std::size_t flashWords = 8; ///< words 0 to 6 and the data length
constexpr std::size_t readWords = 3;
constexpr std::uint32_t dataChunkSize = 66;
// Reads use chunks twice as long as writes, so read chunk 1 starts at byte 132, where data chunk 2
// does.
constexpr std::uint32_t readChunkSize = 132;

// Low byte first: 0x34, 0x12 gives 0x1234. There is no bounds check, so callers test the size
// before they read a word.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t word)
{
    return static_cast<std::uint16_t>(bytes[2 * word] | (bytes[2 * word + 1] << 8));
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Tells whether the requested range holds the fault's byte. Chunk 2 with size 132 covers bytes 264
// to 395.
bool covers(std::uint16_t chunkIndex, std::uint16_t size, std::uint32_t byteIndex)
{
    // Widened to 32 bits before multiplying, as an index of 497 or more already passes 65,535.
    const std::uint32_t first = std::uint32_t{chunkIndex} * readChunkSize;
    return byteIndex >= first && byteIndex < first + size;
}

} // namespace

std::vector<std::uint8_t> SimUnit::minorUpgradeImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return minor_->image;
}

std::uint32_t SimUnit::minorUpgradeActivations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return minor_->activations;
}

// Faults are tried in the order they were added, and several can shape the same answer.
void SimUnit::addMinorReadFault(const MinorReadFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    minor_->readFaults.push_back(fault);
}

// Sorts a frame into activation, read request, or flash message. Runs with mutex_ already held,
// and puts its answers into the response instead of sending them.
void SimUnit::handleMinorUpgradeLocked(std::span<const std::uint8_t> bytes, const MessageHeader& header,
                                       SimResponse& response)
{
    const std::uint8_t seq = header.sequence;
    auto ack = [&](std::uint8_t value, std::uint16_t detail) {
        // A frame with sequence 0 gets no acknowledgement, though its effect still takes place.
        // Read answers do not pass through here and are sent for sequence 0 too.
        if (seq != 0)
            response.replies.push_back({genericReply(seq, MessageType::MinorUpgradeFrame, value, detail), 0});
    };
    // With status 0 every message is turned away first, so neither the image nor the activation
    // count can change.
    if (description_.swStatus == 0) {
        ack(0, ReplyDetail::InBootloader);
        return;
    }
    // An activation is only counted; the image stays and no reply is sent.
    if (header.type == MessageType::MinorUpgradeRequest) {
        ++minor_->activations;
        return;
    }

    const std::uint8_t markerA = bytes[MessageFrame::HeaderSize];
    const std::uint8_t markerB = bytes[MessageFrame::HeaderSize + 1];
    const std::span<const std::uint8_t> body = bytes.subspan(MessageFrame::HeaderSize + 2);
    if (markerA == readMarkerA && markerB == readMarkerB && body.size() == 2 * readWords) {
        const std::uint16_t chunkIndex = wordAt(body, 1);
        // The answer's 16-bit length also counts its five block bytes (and
        // the bytes a scripted longer answer adds).
        const std::uint16_t size = std::min<std::uint16_t>(wordAt(body, 2), 0xFFFF - 5 - 0xFF);
        // No value means that a scripted fault swallows the answer, so the request stays
        // unanswered.
        if (auto answer = minorReadAnswer(seq, chunkIndex, size))
            response.replies.push_back({std::move(*answer), 0});
        return;
    }
    // The size test comes first because word 7, the data length, lies in bytes 14 and 15. That
    // length must match the bytes that follow the eight words exactly.
    if (markerA != flashMarkerA || markerB != flashMarkerB || body.size() < 2 * flashWords ||
        wordAt(body, flashWords - 1) != body.size() - 2 * flashWords) {
        ack(0, ReplyDetail::Refused);
        return;
    }
    const std::span<const std::uint8_t> data = body.subspan(2 * flashWords);
    switch (wordAt(body, 0)) {
    case initWord:
        if (data.size() != 8) {
            ack(0, ReplyDetail::Refused);
            return;
        }
        // A new init drops the image of an earlier run, but the scripted faults and the activation
        // count stay.
        minor_->image.clear();
        minor_->pages = wordAt(data, 0);
        minor_->version = {wordAt(data, 1), wordAt(data, 2), wordAt(data, 3)};
        ack(1, ReplyDetail::None);
        return;
    case dataWord: {
        // Chunk k covers bytes 66 k on; a chunk index is 16 bits, so the
        // image stays below 65,536 chunks.
        const std::size_t first = std::size_t{wordAt(body, 2)} * dataChunkSize;
        // The image grows only as needed, and gaps read as 0xFF. If chunk 2 with 66 bytes comes
        // first, the image becomes 198 bytes, the first 132 of them 0xFF; a repeated chunk
        // overwrites its own place.
        if (minor_->image.size() < first + data.size())
            minor_->image.resize(first + data.size(), 0xFF);
        std::copy(data.begin(), data.end(), minor_->image.begin() + static_cast<std::ptrdiff_t>(first));
        ack(1, ReplyDetail::None);
        return;
    }
    default:
        ack(0, ReplyDetail::Refused);
        return;
    }
}

// Builds the answer from the image and then lets the matching faults alter it. The image itself is
// not changed, but the faults' counters are.
std::optional<std::vector<std::uint8_t>> SimUnit::minorReadAnswer(std::uint8_t sequence, std::uint16_t chunkIndex,
                                                                  std::uint16_t size)
{
    const std::size_t first = std::size_t{chunkIndex} * readChunkSize;
    // Bytes past the end of the image are answered as 0xFF, so the answer has the requested size
    // even with no image.
    std::vector<std::uint8_t> data(size, 0xFF);
    for (std::size_t i = 0; i < size && first + i < minor_->image.size(); ++i)
        data[i] = minor_->image[first + i];
    std::uint8_t valid = 1;
    bool countMismatch = false;
    for (auto it = minor_->readFaults.begin(); it != minor_->readFaults.end();) {
        if (!covers(chunkIndex, size, it->byteIndex)) {
            ++it;
            continue;
        }
        // The fault lets this many matching reads pass before it acts; with 2, the third one is
        // hit.
        if (it->after > 0) {
            --it->after;
            ++it;
            continue;
        }
        switch (it->kind) {
        case MinorReadFault::Kind::WrongByte:
            // An earlier Short fault in the same pass may have cut this byte off, so the index is
            // tested against the present size.
            if (it->byteIndex - first < data.size())
                data[it->byteIndex - first] = it->value;
            break;
        case MinorReadFault::Kind::NotValid:
            valid = 0;
            break;
        case MinorReadFault::Kind::Short:
            // Cutting at most what is there keeps the size from wrapping below zero.
            data.resize(data.size() - std::min<std::size_t>(data.size(), it->value));
            break;
        case MinorReadFault::Kind::Long:
            data.resize(data.size() + it->value, 0xA5);
            break;
        case MinorReadFault::Kind::NoBlock:
            // Only the count word will be one too high; the data and the frame length still agree.
            countMismatch = true;
            break;
        case MinorReadFault::Kind::NoReply:
            // The fault is used up here because the return skips the common step below. Faults
            // later in the list are not touched by this read.
            if (it->remaining > 0 && --it->remaining == 0)
                minor_->readFaults.erase(it);
            return std::nullopt;
        }
        // A remaining of 0 from the start keeps the fault for good; 1 removes it after this use.
        if (it->remaining > 0 && --it->remaining == 0)
            it = minor_->readFaults.erase(it);
        else
            ++it;
    }

    // A type-52 answer with the read markers; its length counts the bytes
    // after them.
    const std::uint16_t count = static_cast<std::uint16_t>(data.size() + (countMismatch ? 1 : 0));
    // The 5 are the valid flag, the chunk index and the count, so 132 data bytes give 137. The two
    // markers are not included.
    const std::uint16_t length = static_cast<std::uint16_t>(5 + data.size());
    std::vector<std::uint8_t> frame{MessageFrame::Version, MessageType::MinorUpgradeFrame};
    putU16(frame, length);
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<std::uint8_t>(description_.elementId >> shift));
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<std::uint8_t>(MessageFrame::DefaultAddressB >> shift));
    frame.push_back(sequence);
    frame.push_back(readMarkerA);
    frame.push_back(readMarkerB);
    frame.push_back(valid);
    putU16(frame, chunkIndex);
    putU16(frame, count);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

} // namespace JOX::sim
