#pragma once
// The unit messages of the network minor upgrade (type 52 and 55). Every
// type-52 frame carries two marker bytes right after the 13-byte header, and
// its length field counts the bytes after the markers: frame size = 15 +
// length. Little-endian; address B is 0xFFFC. The unit's answer to a read
// request is `JOXMinorUpgradeReadReply`.

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

class DefaultSendMsg;

namespace MinorUpgrade {
inline constexpr std::uint8_t FrameType = 52;
inline constexpr std::uint8_t ActivationType = 55;
inline constexpr std::uint8_t FlashMarkerA = 50;
inline constexpr std::uint8_t FlashMarkerB = 51;
inline constexpr std::uint8_t ReadMarkerA = 53;
inline constexpr std::uint8_t ReadMarkerB = 54;
/// Words 3 to 6 of every flash frame.
inline constexpr std::uint16_t FixedWord = 0x5FFF;
/// Word 0 of the init message and of a data message.
inline constexpr std::uint16_t InitWord = 2;
inline constexpr std::uint16_t DataWord = 0;
/// Image bytes per data message, bytes per page announced in the init
/// message, bytes asked for per read request.
inline constexpr std::uint32_t DataChunkSize = 66;
inline constexpr std::uint32_t PageSize = 264;
inline constexpr std::uint32_t ReadChunkSize = 132;
/// Counts and chunk indices travel in 16-bit fields.
inline constexpr std::uint32_t MaxChunks = 0xFFFF;
inline constexpr std::uint32_t MaxImageSize = MaxChunks * DataChunkSize;
inline constexpr std::uint32_t InitFrameSize = 39;
inline constexpr std::uint32_t ReadRequestSize = 21;
} // namespace MinorUpgrade

/// The fields of one type-52 flash frame (markers 50, 51).
struct MinorUpgradeFrameRecord {
    std::uint8_t version = 1;
    std::uint32_t addressA = 0;
    std::uint32_t addressB = 0xFFFC;
    std::uint8_t sequence = 0;
    /// Words 0 to 2; words 3 to 6 are always 0x5FFF.
    std::uint16_t words[3] = {0, 0, 0};
    std::uint16_t dataLength = 0;
    /// `dataLength` bytes, or null when it is 0.
    const std::uint8_t* data = nullptr;
};

/// Serializes a flash frame: type 52, length = data length + 16, frame size
/// = length + 15. Empty when the frame cannot be allocated or the data
/// length is above 0xFFFF − 18 (the whole payload must fit the 16-bit
/// length of a frame writer) or its bytes are missing.
std::unique_ptr<DefaultSendMsg> buildMinorUpgradeFrame(const MinorUpgradeFrameRecord& record);

/// The init message (39 bytes) of an image of `pages` pages of 264 bytes
/// with the given version, numbered `sequence`.
std::unique_ptr<DefaultSendMsg> buildMinorInitMessage(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t pages, std::uint16_t major, std::uint16_t minor,
                                                      std::uint16_t build);

/// The data message of chunk `chunkIndex` of `chunkCount` (31 + length
/// bytes).
std::unique_ptr<DefaultSendMsg> buildMinorDataMessage(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t chunkCount, std::uint16_t chunkIndex,
                                                      const std::uint8_t* data, std::uint16_t length);

/// The read request (21 bytes, markers 53, 54) of read chunk `chunkIndex`
/// of `chunkCount`, asking for `size` bytes.
std::unique_ptr<DefaultSendMsg> buildMinorReadRequest(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t chunkCount, std::uint16_t chunkIndex,
                                                      std::uint16_t size);

/// The activation message: the 13-byte header of type 55 with sequence 0.
std::unique_ptr<DefaultSendMsg> buildMinorActivation(std::uint32_t elementId);

/// Two lowercase hexadecimal digits per byte, no separators.
std::string hexText(const std::uint8_t* data, std::uint16_t count);

} // namespace JOX
