#pragma once

#include <firmware/upgrade_timings.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class DFUBufferWriter;
class DFUValidationHistory;
class DefaultSendMsg;
class IConnectionManager;
class IReplyMessage;
class IUnitProxy;

/// Results of `JOXMinorUpgrade::validate`.
namespace MinorValidation {
/// Read-back differs and no earlier pass of the attempt recorded differences.
inline constexpr int Differs = 0;
/// Read-back equals the image.
inline constexpr int Equal = 1;
/// Read-back differs, but no wrong byte repeats a wrong value of an earlier
/// pass: accepted on conditions.
inline constexpr int AcceptedOnConditions = 2;
/// A byte read the same wrong value in two passes: the image is corrupted.
inline constexpr int Corrupted = 3;
/// The pass did not complete (normally a failed read).
inline constexpr int Incomplete = 4;
} // namespace MinorValidation

/// The network ("minor") upgrade: writes the image of an Intel HEX file
/// (a unit's conditional firmware file) into a running unit over its own
/// message connection. It announces the image, sends it in chunks of 66
/// bytes, optionally reads it back in chunks of 132 bytes and validates it
/// in up to three passes with a rule that tolerates unstable read-back, and
/// tells the unit to activate it. A failed attempt is repeated up to three
/// times.
///
/// The image is cells 0 to the highest loaded cell of the file (0xFF where
/// the file loaded nothing). An empty image, or one of more than 65,535 data
/// chunks (4,325,310 bytes), is refused before anything is sent.
///
/// Created by the DFU agent around one call on the upgrade's worker thread;
/// blocks it for the whole exchange (each confirmation-bound message waits up
/// to `minorSends` × `minorReplyWaitMs`). Texts and progress go to the
/// published progress monitor and the program log; nothing is thrown.
class JOXMinorUpgrade {
public:
    /// `manager` is not owned and outlives this object.
    explicit JOXMinorUpgrade(IConnectionManager* manager, UpgradeTimings timings = {});

    /// The whole procedure; true when the image was activated. The vendor ID
    /// and the fourth argument are accepted and not used.
    bool upgrade(std::string path, std::uint16_t vendorId, std::uint32_t elementId, bool unused, bool validate);

    /// The init message and every data chunk; false when one message was
    /// never confirmed, or refused by the unit (the next attempt starts
    /// again with the init message).
    bool sendFlashProgram(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId, const std::uint8_t* image,
                          std::uint32_t length, const std::string& path);

    /// Sends the init message; its missing confirmation leaves as an
    /// exception of `sendMSG`, a refusal as std::runtime_error. The version comes from the file name
    /// ("_v" major-minor-build), 0.0.0 when it holds none.
    bool sendInitMessage(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId, const std::string& path,
                         std::uint16_t pages);

    /// One validation pass over the whole image (`MinorValidation`); records
    /// the wrong bytes in `history` and ends the pass there. Throws nothing.
    int validate(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId, const std::uint8_t* image,
                 std::uint32_t length, DFUValidationHistory& history);

    /// Reads back read chunk `chunkIndex` of `chunkCount` of an image of
    /// `length` bytes into `destination` (at most 132 bytes). Throws
    /// std::runtime_error when no answer came, or the answer is no read
    /// block, is not valid or holds fewer bytes than asked for; bytes beyond
    /// the asked ones are not used.
    void readBackChunk(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId, std::uint8_t* destination,
                       std::uint32_t length, std::uint64_t chunkIndex, std::uint16_t chunkCount);

    /// Sends the activation message (no reply awaited), up to `minorSends`
    /// times while the proxy refuses it.
    bool activate(const std::shared_ptr<IUnitProxy>& proxy, std::uint32_t elementId);

    /// Sends the message and waits for a reply, up to `minorSends` times with
    /// the same frame. Never empty; throws std::runtime_error when no reply
    /// came.
    std::shared_ptr<IReplyMessage> sendMSG(const std::shared_ptr<IUnitProxy>& proxy, DefaultSendMsg& message);

    /// The image of a loaded file: cells 0 to the highest loaded cell, 0xFF
    /// for cells the file did not load. Empty when nothing was loaded.
    static std::vector<std::uint8_t> imageOf(const DFUBufferWriter& writer);

    /// Capacity and page size of the buffer the file is loaded into.
    static constexpr std::uint32_t LoadCapacity = 10000000;
    static constexpr std::uint32_t LoadPageSize = 512;

private:
    IConnectionManager* manager_;
    UpgradeTimings timings_;
};

} // namespace JOX
