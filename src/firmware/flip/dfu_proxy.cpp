/*
 * Drives a USB device in DFU mode with short command packets: memory selection, erase, blank
 * check, CRC check and application start. Except for the application start, a command is
 * downloaded and its outcome read with a status request; the blank check and the CRC check may
 * then upload an answer. The selected memory and page are state of the device, not of this code,
 * so the selection has to come before the command that relies on it. isBlank shows the full order:
 * memory type, then page, then isPageEmpty for each 64 KiB page. Failures come back as false or
 * -1.
 */
#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "flip/dfu_proxy_p.h"

#include "log_p.h"
#include "progress/progress_p.h"

#include <iomanip>
#include <stdexcept>

namespace JOX {

namespace {

// Works on the status the caller has already read, so it sends a request only when that state is
// Error.
void clearIfError(DFUDevice& device, const DFUStatus& status)
{
    // Best effort: the refusal is reported already, and a device that stays
    // in dfuERROR refuses the next command, which reports that.
    if (status.bState == DFUState::Error)
        (void)DFUConnector::dfu_clear_status(device);
}

} // namespace

// Packs an inclusive address range high byte first: command 3, kind 1 and 0x1200 to 0x12FF give 03
// 01 12 00 12 FF. Just the low 16 bits of an address are kept, so the caller must check the range
// beforehand, as isPageEmpty does.
std::array<std::uint8_t, 6> DFUProxy::rangeCommand(std::uint8_t command, std::uint8_t kind, std::uint32_t first,
                                                   std::uint32_t last)
{
    return {command,
            kind,
            static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(first),
            static_cast<std::uint8_t>(last >> 8),
            static_cast<std::uint8_t>(last)};
}

// Run by erase before it sends anything: the device must be non-null and the memory number 0 or 1.
bool DFUProxy::checkMemoryArguments(const DFUDevice* device, std::uint8_t memory)
{
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "WRONG ARGUMENTS!");
        return false;
    }
    if (memory >= 2) {
        JOX_LOG(LogLevel::Error, "WRONG Mem type: " << static_cast<char>(memory));
        return false;
    }
    return true;
}

// A finished download shows that the bytes were sent, not that the device accepted the command;
// that is known from bStatus, so true needs both. The two message arguments let each caller keep
// its own log text.
bool DFUProxy::commandWithStatus(DFUDevice& device, const std::uint8_t* command, std::size_t length,
                                 const char* downloadFailed, const char* statusFailed)
{
    if (!DFUConnector::dfu_download(device, length, command, true, 0).moved(length)) {
        JOX_LOG(LogLevel::Error, downloadFailed);
        return false;
    }
    DFUStatus status;
    if (!DFUConnector::dfu_get_status(device, status, 0).ok()) {
        JOX_LOG(LogLevel::Error, statusFailed);
        return false;
    }
    if (status.bStatus != DFUStatusCode::Ok) {
        JOX_LOG(LogLevel::Debug, "Error: " << static_cast<char>(status.bStatus));
        clearIfError(device, status);
        return false;
    }
    return true;
}

bool DFUProxy::selectMemoryType(DFUDevice* device, std::uint8_t memory)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxy::selectMemoryType");
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "ERROR: Device is NULL.");
        return false;
    }
    const std::uint8_t command[] = {0x06, 0x03, 0x00, memory};
    return commandWithStatus(*device, command, sizeof command, "DFU operation DOWNLOAD FAILED!",
                             "DFU operation GET FAILED!");
}

// The page is the upper 16 bits of a 32-bit address and is sent high byte first: page 0x0102 goes
// out as 01 02 and stands for addresses from 0x01020000.
bool DFUProxy::selectMemoryPage(DFUDevice* device, std::uint16_t page)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxy::selectMemoryPage");
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "USB DEV is NULL");
        return false;
    }
    JOX_LOG(LogLevel::Trace, "SELECT PAGE: " << page);
    const std::uint8_t high = static_cast<std::uint8_t>(page >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(page);
    JOX_LOG(LogLevel::Info, "Setting memory page: " << page << " , message[3]: " << static_cast<int>(high)
                                                    << ", message[4]: " << static_cast<int>(low));
    const std::uint8_t command[] = {0x06, 0x03, 0x01, high, low};
    return commandWithStatus(*device, command, sizeof command, "DFU OPERATION DOWNLOAD FAILED!",
                             "DFU OPERATION GET FAILED!");
}

// Selects the memory, requests the erase, then polls until the device reports Ok or the retries or
// the time run out. The device's clock pointer is dereferenced without a test, so it must be set.
bool DFUProxy::erase(DFUDevice* device, std::uint8_t memory, std::uint32_t size)
{
    if (!checkMemoryArguments(device, memory))
        return false;
    JOX_LOG(LogLevel::Info, "Selecting memory type before erase");
    if (!selectMemoryType(device, memory)) {
        JOX_LOG(LogLevel::Error, "Error during memory select");
        return false;
    }

    // With size 0 the three-byte form is sent. Otherwise the size follows low byte first, the
    // opposite of rangeCommand: 0x12000 becomes 00 20 01 00.
    std::uint8_t command[7] = {0x04, 0x00, 0xFF};
    std::size_t length = 3;
    if (size != 0) {
        command[3] = static_cast<std::uint8_t>(size);
        command[4] = static_cast<std::uint8_t>(size >> 8);
        command[5] = static_cast<std::uint8_t>(size >> 16);
        command[6] = static_cast<std::uint8_t>(size >> 24);
        length = 7;
        JOX_LOG(LogLevel::Info, "Erase size: " << size << " bytes");
    }
    const DFUTimings& timings = device->timings;
    // A failed transfer is just a warning, because the command may have arrived even though its
    // acknowledgement was lost. The polling below decides the result.
    if (!DFUConnector::dfu_download(*device, length, command, true, timings.eraseReplyMs).moved(length))
        JOX_LOG(LogLevel::Warning, "DFU erase command ACK lost - will poll to verify if device started erasing");

    IDFUClock& clock = *device->clock;
    const auto start = clock.now();
    int polls = 0;
    int consecutive = 0;
    bool started = false;
    // Before the first busy reply, ten bad polls in total end the wait. After it, 60 failed polls
    // in a row are needed, since a device occupied with its flash may not answer for a while.
    constexpr int pollsBeforeStart = 10;
    constexpr int consecutiveAfterStart = 60;
    for (;;) {
        DFUStatus status;
        if (DFUConnector::dfu_get_status(*device, status, timings.eraseReplyMs).ok()) {
            if (status.bStatus == DFUStatusCode::Ok)
                return true;
            // A busy reply proves that the erase is running, so it switches to the longer budget
            // and clears both counters. iString, a string index in the DFU standard, serves here
            // as the progress value.
            if (status.bStatus == DFUStatusCode::ErrNotDone && status.bState == DFUState::DownloadBusy) {
                started = true;
                polls = 0;
                consecutive = 0;
                detail::withMonitor([&](IProgressMonitor& m) { m.setPartialValue(status.iString); });
                clock.sleepFor(timings.eraseBusyPause);
            } else {
                JOX_LOG(LogLevel::Warning, "ERASE: unexpected status " << static_cast<int>(status.bStatus)
                                                                       << ", state " << static_cast<int>(status.bState)
                                                                       << " - retrying");
                // The device did answer, so the run of failed polls is broken. Once the erase has
                // started, such replies are bounded by the time limit and not by a count.
                ++polls;
                consecutive = 0;
            }
        } else {
            ++polls;
            ++consecutive;
            if (!started)
                JOX_LOG(LogLevel::Warning, "ERASE: poll failed (retries=" << polls << ")");
            else
                JOX_LOG(LogLevel::Warning, "ERASE: poll failed (retries="
                                               << polls << ", consecutive=" << consecutive
                                               << ") \xE2\x80\x94 erase confirmed, device may be blocked by flash "
                                                  "operation");
        }
        // The time is tested after the poll, so an Ok reply still counts when it arrives past the
        // limit.
        const bool retriesLeft = started ? consecutive < consecutiveAfterStart : polls < pollsBeforeStart;
        if (!retriesLeft || clock.now() - start >= timings.eraseTimeLimit)
            return false;
    }
}

// Returns 0 for blank, -1 for a failure, and otherwise the reported address plus 1, so that a hit
// at address 0 gives 1 and is not mistaken for blank. Both ends are inclusive offsets within the
// page selected beforehand.
int DFUProxy::isPageEmpty(DFUDevice* device, std::uint32_t first, std::uint32_t last)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxy::isPageEmpty");
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "USB DEV is NULL.");
        return -1;
    }
    if (last < first) {
        JOX_LOG(LogLevel::Error, "ADDR wrongly set: " << last << "-" << first);
        return -1;
    }
    // first is not above last here, so this one test bounds both. Without it rangeCommand would
    // cut off the upper bits and a different range would be checked.
    if (last >= 0x10000) {
        JOX_LOG(LogLevel::Error, "Address out of range: " << last);
        return -1;
    }
    const auto command = rangeCommand(0x03, 0x01, first, last);
    if (!DFUConnector::dfu_download(*device, command.size(), command.data(), true, 0).moved(command.size())) {
        JOX_LOG(LogLevel::Error, "DFU OPERATION DOWNLOAD FAILED!");
        return -1;
    }
    DFUStatus status;
    if (!DFUConnector::dfu_get_status(*device, status, 0).ok()) {
        JOX_LOG(LogLevel::Error, "DFU OPERATION GET FAILED!");
        return -1;
    }
    if (status.bStatus == DFUStatusCode::Ok) {
        JOX_LOG(LogLevel::Debug, "Flash " << first << "-" << last << " is empty.");
        return 0;
    }
    // This status is an answer rather than a failure: the address is fetched by an upload, high
    // byte first. Bytes F0 10 give 0xF010 = 61456, returned as 61457.
    if (status.bStatus == DFUStatusCode::ErrCheckErased) {
        JOX_LOG(LogLevel::Warning, "NOT bank.\n");
        std::uint8_t answer[2] = {};
        if (!DFUConnector::dfu_upload(*device, sizeof answer, answer).moved(sizeof answer)) {
            JOX_LOG(LogLevel::Error, "DFU OPERATION UPLOAD FAILED!");
            return -1;
        }
        const int address = answer[0] * 256 + answer[1];
        JOX_LOG(LogLevel::Warning, "ADDR: " << address);
        return address + 1;
    }
    JOX_LOG(LogLevel::Error, "Error: " << static_cast<char>(status.bStatus));
    clearIfError(*device, status);
    return -1;
}

// Checks the inclusive range page by page and stops at the first page that is not blank. Returns 0
// for blank, -1 for a failure, or the full address plus 1. The exceptions thrown inside are caught
// at the end, which gives the failures one place to log; result holds the value to return.
std::int64_t DFUProxy::isBlank(DFUDevice* device, std::uint32_t first, std::uint32_t last)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxy::isBlank");
    std::int64_t result = -1;
    try {
        if (device == nullptr)
            throw std::runtime_error("USB DEV is NULL.");
        if (last < first)
            throw std::runtime_error("ADDRESS wrongly SET");
        if (!selectMemoryType(device, DFUMemory::Flash))
            return -1;
        // 64 bits let from move past last even when last is 0xFFFFFFFF; a 32-bit counter would
        // wrap to 0 and the loop would not end.
        std::uint64_t from = first;
        while (from <= last) {
            const auto page = static_cast<std::uint16_t>(from >> 16);
            if (!selectMemoryPage(device, page))
                throw std::runtime_error("Memory PAGE select FAILED!");
            // from | 0xFFFF is the last address of the current page, so the first and last pages
            // may be partial: 0x1F000 to 0x20010 is checked as F000 to FFFF on page 1, then 0000
            // to 0010 on page 2.
            const std::uint64_t end = std::min<std::uint64_t>(last, from | 0xFFFF);
            const int r = isPageEmpty(device, static_cast<std::uint32_t>(from & 0xFFFF),
                                             static_cast<std::uint32_t>(end & 0xFFFF));
            if (r < 0) {
                result = r;
                throw std::runtime_error("CHECK FAILED: " + std::to_string(r));
            }
            if (r > 0) {
                // Adds the page base back and keeps the plus 1: 61457 on page 1 gives 126993,
                // which is 0x1F010 + 1.
                result = r + static_cast<std::int64_t>(from & ~std::uint64_t{0xFFFF});
                throw std::runtime_error("FLASH NOT BLANK: " + std::to_string(result));
            }
            JOX_LOG(LogLevel::Trace, "Flash blank " << from << "-" << end);
            from = end + 1;
        }
        return 0;
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception : " << error.what());
        return result;
    }
}

// No status is read afterwards, so true means that both transfers went through, not that the
// application is running. The second, empty download matters: in DFU a zero-length download ends
// the download phase.
bool DFUProxy::startApp(DFUDevice* device)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxy::startApp");
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "USB DEV is NULL.");
        return false;
    }
    const std::uint8_t command[] = {0x04, 0x03, 0x00};
    if (!DFUConnector::dfu_download(*device, sizeof command, command, true, 0).moved(sizeof command) ||
        !DFUConnector::dfu_download(*device, 0, nullptr, false, 0).moved(0)) {
        JOX_LOG(LogLevel::Error, "DFU OPERATION DOWNLOAD FAILED!");
        return false;
    }
    return true;
}

// The device computes the CRC and the host compares it. Returns 1 for a match, 0 for a mismatch
// and -1 when no CRC was obtained, so callers must compare with 1: a plain truth test would take
// -1 for a match.
int DFUProxy::crc32Validate(DFUDevice* device, std::uint32_t offset, std::uint32_t size, std::uint32_t expected)
{
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "crc32Validate: NULL device");
        return -1;
    }
    JOX_LOG(LogLevel::Info, "CRC32 validate: offset=0x" << std::hex << offset << " size=0x" << size
                                                        << " expected=0x" << expected);
    // Offset and size go low byte first, as in erase and unlike the page and range commands.
    const std::uint8_t command[] = {0x04,
                                    0x01,
                                    static_cast<std::uint8_t>(offset),
                                    static_cast<std::uint8_t>(offset >> 8),
                                    static_cast<std::uint8_t>(offset >> 16),
                                    static_cast<std::uint8_t>(offset >> 24),
                                    static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(size >> 8),
                                    static_cast<std::uint8_t>(size >> 16),
                                    static_cast<std::uint8_t>(size >> 24)};
    const std::uint32_t timeout = device->timings.crcReplyMs;
    if (!DFUConnector::dfu_download(*device, sizeof command, command, true, timeout).moved(sizeof command)) {
        JOX_LOG(LogLevel::Error, "CRC32: DNLOAD failed");
        return -1;
    }
    DFUStatus status;
    if (!DFUConnector::dfu_get_status(*device, status, timeout).ok()) {
        JOX_LOG(LogLevel::Error, "CRC32: GET_STATUS failed");
        return -1;
    }
    if (status.bStatus != DFUStatusCode::Ok) {
        JOX_LOG(LogLevel::Error, "CRC32: device returned status " << static_cast<int>(status.bStatus));
        clearIfError(*device, status);
        return -1;
    }
    std::uint8_t answer[4] = {};
    const DFUResult received = DFUConnector::dfu_upload(*device, sizeof answer, answer);
    if (!received.ok()) {
        JOX_LOG(LogLevel::Error, "CRC32: UPLOAD failed (" << received << ")");
        return -1;
    }
    // The answer is low byte first: 78 56 34 12 gives 0x12345678. Widening to 32 unsigned bits
    // before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    const std::uint32_t deviceCrc = answer[0] | (std::uint32_t{answer[1]} << 8) | (std::uint32_t{answer[2]} << 16) |
                                    (std::uint32_t{answer[3]} << 24);
    JOX_LOG(LogLevel::Info, "CRC32: device=0x" << std::hex << deviceCrc << " host=0x" << expected);
    if (deviceCrc == expected) {
        JOX_LOG(LogLevel::Info, "CRC32 validation PASSED");
        return 1;
    }
    JOX_LOG(LogLevel::Error, "CRC32 MISMATCH: device=0x" << std::hex << deviceCrc << " host=0x" << expected);
    return 0;
}

} // namespace JOX
