/*
 * Programs the data cells of a loaded image into a unit's memory. write prepares the image, checks
 * its data range, runs the blank check unless told to skip it and selects the memory. writeSectors
 * then walks the range and selects each new 64 KiB page, writeSectorAt chooses the bounds of one
 * sector and steps over the gap behind it, and writeSector sends the command. The bounds pass
 * through the image's cursorStart and cursorEnd, and writeSector relies on the memory and page
 * being selected already. A failed sector travels as an exception up to writeSectors, which
 * returns false.
 */
#include "image/dfu_buffer_writer_p.h"
#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "flip/dfu_proxy_writer_p.h"
#include "transport/idfu_control_transfer_p.h"

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace JOX {

DFUProxyWriter::DFUProxyWriter(DFUBufferWriter& image) : image_(image) {}

// Fills only the first six bytes; the rest of the header block keeps what the caller put there,
// which is zeros in writeSector. Addresses 0x10400 to 0x107FF give 01 00 04 00 07 FF.
void DFUProxyWriter::writeHeader(std::uint8_t* buffer, std::uint32_t firstAddress, std::uint32_t lastAddress,
                                 std::uint8_t memory)
{
    // The memory is chosen by select memory; byte 1 stays 0 on the wire.
    (void)memory;
    const auto header = rangeCommand(0x01, 0x00, firstAddress, lastAddress);
    std::memcpy(buffer, header.data(), header.size());
}

// The bytes are fixed and do not depend on the data before them. The caller must have SuffixSize
// bytes free from position on.
void DFUProxyWriter::writeMsgEnd(std::uint8_t* buffer, std::size_t position)
{
    static constexpr std::uint8_t suffix[SuffixSize] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x44, 0x46, 0x55,
                                                        0x01, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(buffer + position, suffix, SuffixSize);
}

// Works on pages of buffer indices. Filling can add data cells before the first and after the last
// loaded one, so the data range has to be looked up again afterwards, as write does.
void DFUProxyWriter::initBuffer()
{
    const std::uint64_t pageSize = image_.pageSize();
    const std::uint64_t size = image_.size();
    std::uint32_t dataFirst = 0;
    std::uint32_t dataLast = 0;
    // The page size is a divisor below, so 0 has to leave here; an image without data has nothing
    // to fill.
    if (pageSize == 0 || !image_.findDataRange(dataFirst, dataLast))
        return;
    // Only the pages from the first to the last cell with data can hold any.
    const std::uint64_t pagesEnd = std::min<std::uint64_t>(size, std::uint64_t{dataLast} + 1);
    // Rounds down to the start of the page: data from index 700 with pages of 256 starts the walk
    // at 512.
    for (std::uint64_t page = dataFirst / pageSize * pageSize; page < pagesEnd && page < image_.allowedLast;
         page += pageSize) {
        // The last page may be cut short by the end of the image.
        const std::uint64_t end = std::min(page + pageSize, size);
        bool hasData = false;
        for (std::uint64_t i = page; i < end && !hasData; ++i)
            hasData = image_.hasData(i);
        // A page without data stays empty, so writeSectorAt later steps over it.
        if (!hasData)
            continue;
        for (std::uint64_t i = page; i < end; ++i) {
            if (!image_.hasData(i))
                image_.setCell(i, 0xFF);
        }
    }
}

bool DFUProxyWriter::writeSector(DFUDevice* device)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxyWriter::writeSector");
    if (device == nullptr)
        return false;
    const std::uint32_t first = image_.cursorStart;
    const std::uint32_t last = image_.cursorEnd;
    if (last < first || last - first + 1 > MaxSector || std::uint64_t{last} >= image_.size())
        return false;
    const std::uint32_t firstAddress = first + image_.addressOffset;
    const std::uint32_t lastAddress = last + image_.addressOffset;
    // The command carries 16-bit addresses for one page only: a sector from 0x1FF00 to 0x200FF
    // would be sent as FF00 to 00FF.
    if ((firstAddress >> 16) != (lastAddress >> 16))
        return false;

    // Zeroed because the unused header bytes and the alignment gap are sent too. The largest
    // command is 64 + 63 + 1024 + 16 = 1167 bytes, which fits.
    std::uint8_t command[CommandBuffer] = {};
    writeHeader(command, firstAddress, lastAddress, 0);
    // The data keeps its device address modulo 64 inside the command. For address 0x10410 and 100
    // bytes the gap is 16, the data starts at 80, the suffix at 180, and the length is 196.
    const std::size_t alignment = firstAddress % 64;
    const std::size_t count = last - first + 1;
    std::uint8_t* data = command + HeaderBlock + alignment;
    // Cells are wider than a byte so that they can be marked empty; the narrowing loses nothing
    // because writeSectorAt picks runs of data cells only.
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(image_.cell(first + i));
    writeMsgEnd(command, HeaderBlock + alignment + count);
    const std::size_t length = count + alignment + HeaderBlock + SuffixSize;

    const DFUResult result = DFUConnector::dfu_download(*device, length, command, true, 0);
    if (result.moved(length)) {
        // The unit acknowledges a tunnelled sector only once it is written.
        if (device->kind == DFUTransportKind::Tunnel)
            return true;
        // Elsewhere a complete download only means that the bytes arrived; the status tells
        // whether programming them succeeded.
        DFUStatus status;
        if (!DFUConnector::dfu_get_status(*device, status, 0).ok()) {
            JOX_LOG(LogLevel::Error, "DFU OPERATION GET FAILED!");
            return false;
        }
        if (status.bStatus == DFUStatusCode::Ok) {
            JOX_LOG(LogLevel::Debug, "Write DONE.");
            return true;
        }
        JOX_LOG(LogLevel::Error, "Write ERROR: " << static_cast<char>(status.bStatus));
        // Best effort: the failed write is reported either way.
        if (status.bState == DFUState::Error)
            (void)DFUConnector::dfu_clear_status(*device);
        return false;
    }
    // A stalled pipe is how the unit refuses the command; it is reported as write protection, and
    // the status is cleared so that a later command can be accepted.
    if (result.failure() == DFUFailure::Transfer && result.usbCode() == DFUError::Pipe) {
        detail::monitorLog("Can't write _ WRITE PROTECTION IS ON.");
        (void)DFUConnector::dfu_clear_status(*device);
        return false;
    }
    JOX_LOG(LogLevel::Error, "DFU OPERATION DOWNLOAD FAILED!");
    return false;
}

bool DFUProxyWriter::write(DFUDevice* device, std::uint8_t memory, bool skipBlankCheck)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUProxyWriter::write");
    if (device == nullptr) {
        JOX_LOG(LogLevel::Error, "WRONG ARGUMENTS!");
        return false;
    }
    // Has to come before the range lookup, so that the range includes the filled cells.
    initBuffer();
    std::uint32_t dataFirst = 0xFFFFFFFFu;
    std::uint32_t dataLast = 0;
    const bool hasData = image_.findDataRange(dataFirst, dataLast);
    image_.dataFirst = dataFirst;
    image_.dataLast = dataLast;
    const std::uint64_t pageSize = image_.pageSize();
    JOX_LOG(LogLevel::Trace, "F: " << image_.allowedFirst << "," << image_.allowedLast << ".");
    JOX_LOG(LogLevel::Trace, "FS: " << dataFirst << ", PS: " << pageSize);
    JOX_LOG(LogLevel::Trace, "FE: " << dataLast << ", PS: " << pageSize);
    if (!hasData) {
        JOX_LOG(LogLevel::Error, "ERROR: DATA INITIALIZATION PROBLEM!");
        return false;
    }
    // The 0xFF filling counts here as well, so the whole filled pages must lie in the allowed
    // region, not just the loaded bytes.
    if (dataFirst < image_.allowedFirst || dataLast > image_.allowedLast) {
        JOX_LOG(LogLevel::Error, "TOO MUCH DATA!");
        return false;
    }
    const std::uint32_t offset = image_.addressOffset;
    // Takes device addresses, hence the offset. A non-blank address and a communication error both
    // give a nonzero result and stop the write before anything is programmed.
    if (!skipBlankCheck && isBlank(device, dataFirst + offset, dataLast + offset) != 0) {
        JOX_LOG(LogLevel::Error, "Sectors are not blank, quit!");
        return false;
    }
    if (!selectMemoryType(device, memory))
        return false;
    detail::withMonitor([](IProgressMonitor& m) { m.setPartialRange(100); });
    return writeSectors(device, dataFirst, dataLast);
}

bool DFUProxyWriter::writeSectors(DFUDevice* device, std::uint32_t dataFirst, std::uint32_t dataLast)
{
    const std::uint32_t offset = image_.addressOffset;
    try {
        image_.cursorStart = dataFirst;
        // The first page is selected unconditionally, since the unit's current page is not known
        // here; later selects happen only on a change.
        std::uint32_t selectedPage = (dataFirst + offset) >> 16;
        if (!selectMemoryPage(device, static_cast<std::uint16_t>(selectedPage)))
            throw std::runtime_error("PAGE SELECT ERROR: " + std::to_string(selectedPage));
        const std::uint64_t total = std::uint64_t{dataLast} - dataFirst + 1;
        JOX_LOG(LogLevel::Info, "DFU write: " << total << " bytes [0x" << std::hex << (dataFirst + offset)
                                              << " - 0x" << (dataLast + offset) << "]");
        std::uint64_t lastPercent = 0;
        // 64 bits wide, so that it can move past a dataLast of 0xFFFFFFFF and end the loop.
        std::uint64_t cursor = dataFirst;
        while (cursor <= dataLast) {
            const std::uint32_t page = static_cast<std::uint32_t>((cursor + offset) >> 16);
            if (page != selectedPage) {
                if (!selectMemoryPage(device, static_cast<std::uint16_t>(page)))
                    throw std::runtime_error("PAGE SELECT(2) ERROR: " + std::to_string(page));
                selectedPage = page;
            }
            cursor = writeSectorAt(device, cursor, dataLast, page);
            // Skipped gaps count as done: with 4096 bytes in the range, a cursor that jumps from
            // 1024 to 2048 moves the progress from 25 to 50 percent. Past the end the total is
            // used, so the last report is 100.
            reportProgress(cursor > dataLast ? total : cursor - dataFirst, total, lastPercent);
        }
        detail::withMonitor([](IProgressMonitor& m) { m.setPartialValue(100); });
        JOX_LOG(detail::LogLevelDump, "Success\n");
        return true;
    } catch (const std::exception& error) {
        // Sectors programmed before the failure stay in the unit; nothing is undone here.
        JOX_LOG(LogLevel::Error, "Exception : " << error.what());
        detail::monitorLog("ERROR");
        JOX_LOG(detail::LogLevelDump, "ERROR\n");
        return false;
    }
}

std::uint64_t DFUProxyWriter::writeSectorAt(DFUDevice* device, std::uint64_t cursor, std::uint32_t dataLast,
                                            std::uint32_t page)
{
    // A sector ends at the first cell without data, at the largest sector
    // and at the 64 KiB page.
    const std::uint64_t pageLastIndex = std::uint64_t{page} * 0x10000 + 0xFFFF - image_.addressOffset;
    // The nearest of three ends wins. With offset 0 and a cursor of 0xFE00, the sector size would
    // allow 0x101FF, but the page ends at 0xFFFF, which leaves 512 bytes.
    const std::uint64_t limit = std::min<std::uint64_t>({std::uint64_t{dataLast}, cursor + MaxSector - 1, pageLastIndex});
    std::uint64_t end = cursor;
    // The cell at cursor must hold data already; the walk tests only the cells after it.
    while (end < limit && image_.hasData(end + 1))
        ++end;
    image_.cursorStart = static_cast<std::uint32_t>(cursor);
    image_.cursorEnd = static_cast<std::uint32_t>(end);
    JOX_LOG(LogLevel::Trace, "WRITE: " << cursor << "-" << end);
    if (!writeSector(device))
        throw std::runtime_error("Can't write sector");
    // The result is the next data cell or dataLast + 1, which ends the caller's loop.
    std::uint64_t next = end + 1;
    while (next <= dataLast && !image_.hasData(next))
        ++next;
    return next;
}

void DFUProxyWriter::reportProgress(std::uint64_t done, std::uint64_t total, std::uint64_t& lastPercent)
{
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    // Many small sectors share one percent value, so the monitor and the log are updated only when
    // it changes. As the caller starts lastPercent at 0, a value of 0 is not reported.
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    detail::withMonitor([&](IProgressMonitor& m) { m.setPartialValue(static_cast<int>(percent)); });
    JOX_LOG(LogLevel::Info, "DFU write progress: " << percent << "% (" << done << "/" << total << " bytes)");
}

} // namespace JOX
