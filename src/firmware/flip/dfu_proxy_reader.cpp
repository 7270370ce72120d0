/*
 * Reads a range of a unit's memory into a RAM image, one block at a time. read selects the memory
 * and the 64 KiB page, then moves the image's cursorStart and cursorEnd from dataFirst to
 * dataLast; readBlock turns that pair into a read command and an upload and stores the bytes. The
 * cursor must therefore be set, and its page selected, before readBlock runs. A failure inside the
 * loop becomes an exception that read catches, logs and returns as false.
 */
#include "image/dfu_buffer_reader_p.h"
#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "flip/dfu_proxy_reader_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <stdexcept>

namespace JOX {

DFUProxyReader::DFUProxyReader(DFUBufferReader& image) : image_(image) {}

// Sends the range command and fetches the data with an upload straight after it; the status is
// asked for only when the upload fails.
bool DFUProxyReader::readBlock(DFUDevice* device)
{
    if (device == nullptr)
        return false;
    const std::uint32_t first = image_.cursorStart;
    const std::uint32_t last = image_.cursorEnd;
    // Both bounds are inclusive, so equal values mean one byte. Reversed bounds are refused before
    // the unsigned subtraction below.
    if (last < first) {
        JOX_LOG(LogLevel::Warning, "START wrongly set!.");
        return false;
    }
    const std::uint32_t count = last - first + 1;
    if (count > MaxBlock) {
        JOX_LOG(LogLevel::Warning, "SIZE TOO BIG!");
        return false;
    }
    if (std::uint64_t{last} >= image_.size())
        return false;
    const std::uint32_t firstAddress = first + image_.addressOffset;
    const std::uint32_t lastAddress = last + image_.addressOffset;
    // The command holds only the low 16 bits of each address; the rest comes from the selected
    // page. Device addresses 0x10400 to 0x107FF are sent as 03 00 04 00 07 FF.
    const auto command = rangeCommand(0x03, 0x00, firstAddress, lastAddress);
    if (!DFUConnector::dfu_download(*device, command.size(), command.data(), true, 0).moved(command.size())) {
        JOX_LOG(LogLevel::Warning, "DFU OPERATION DOWNLOAD FAILED!");
        return false;
    }
    // The upload goes into a local buffer first, so a failed or short answer leaves the image as
    // it was.
    std::uint8_t block[MaxBlock];
    const DFUResult result = DFUConnector::dfu_upload(*device, count, block);
    if (!result.ok()) {
        JOX_LOG(LogLevel::Error, "ERROR DFU Upload result < 0 : " << result);
        JOX_LOG(LogLevel::Debug, "DFU OPERATION UPLOAD RESULT: " << result);
        DFUStatus status;
        std::string text;
        // The status has to be fetched before the clear below, which resets the error it
        // describes.
        if (!DFUConnector::dfu_get_status(*device, status, 0).ok())
            text = "DFU COMMUNICATION ERROR.";
        else if (status.bStatus == DFUStatusCode::ErrTarget)
            text = "DEVICE is write protected, please contact manufacturer for more information.";
        else
            text = "UNKNOWN Error code: " + std::to_string(status.bStatus) + ", please send logs to manufacturer.";
        detail::monitorLog(text);
        // Best effort: the failed read is reported either way.
        (void)DFUConnector::dfu_clear_status(*device);
        return false;
    }
    if (result.bytes() != count) {
        // A short answer would leave erased-looking bytes in the image that
        // the unit never sent.
        JOX_LOG(LogLevel::Error, "DFU UPLOAD returned " << result.bytes() << " of " << count << " bytes.");
        return false;
    }
    return image_.store(first, block, count);
}

bool DFUProxyReader::read(DFUDevice* device, std::uint8_t memory)
{
    if (!checkMemoryArguments(device, memory))
        return false;
    // The page and read commands do not name a memory, so it has to be chosen before them.
    if (!selectMemoryType(device, memory)) {
        JOX_LOG(LogLevel::Error, "Error during memory select");
        return false;
    }
    // The loop makes 32 steps over the whole range and the line after it makes the last one.
    detail::withMonitor([](IProgressMonitor& m) { m.setPartialRange(33); });
    try {
        const std::uint32_t dataFirst = image_.dataFirst;
        const std::uint32_t dataLast = image_.dataLast;
        if (dataLast < dataFirst || std::uint64_t{dataLast} >= image_.size())
            throw std::runtime_error("READ RANGE ERROR!");
        const std::uint32_t offset = image_.addressOffset;
        const std::uint64_t total = std::uint64_t{dataLast} - dataFirst + 1;
        image_.cursorStart = dataFirst;
        std::uint32_t selectedPage = (image_.cursorStart + offset) >> 16;
        if (!selectMemoryPage(device, static_cast<std::uint16_t>(selectedPage)))
            throw std::runtime_error("error selecting memory page: " + std::to_string(selectedPage));
        while (image_.cursorStart <= dataLast) {
            const std::uint32_t page = (image_.cursorStart + offset) >> 16;
            if (page != selectedPage) {
                if (!selectMemoryPage(device, static_cast<std::uint16_t>(page)))
                    throw std::runtime_error("error selecting memory page: " + std::to_string(page));
                selectedPage = page;
            }
            std::uint64_t end = std::uint64_t{image_.cursorStart} + MaxBlock - 1;
            // The last buffer index in this page. With offset 0x8000 and page 1 it is 0x17FFF,
            // device address 0x1FFFF, so a block starting at 0x17F00 is cut to 256 bytes.
            end = std::min<std::uint64_t>(end, std::uint64_t{page} * 0x10000 + 0xFFFF - offset);
            end = std::min<std::uint64_t>(end, dataLast);
            image_.cursorEnd = static_cast<std::uint32_t>(end);
            if (!readBlock(device))
                throw std::runtime_error("READ ERROR!");
            // Integer form of 32 equal steps. For 4096 bytes and progress_ at 0, the first block
            // of 1024 gives 32768 and thus 8 steps of 4096.
            while (32 * (std::uint64_t{image_.cursorEnd} - dataFirst + 1) > progress_) {
                detail::withMonitor([](IProgressMonitor& m) { m.stepPartial(); });
                progress_ += total;
            }
            // Leaves before the increment, which would wrap to 0 for a dataLast of 0xFFFFFFFF and
            // start the range again.
            if (image_.cursorEnd == dataLast)
                break;
            image_.cursorStart = image_.cursorEnd + 1;
        }
        detail::withMonitor([](IProgressMonitor& m) { m.stepPartial(); });
        JOX_LOG(detail::LogLevelDump, "Success\n");
        return true;
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception : " << error.what());
        detail::monitorLog("ERROR!");
        JOX_LOG(detail::LogLevelDump, "ERROR\n");
        return false;
    }
}

} // namespace JOX
