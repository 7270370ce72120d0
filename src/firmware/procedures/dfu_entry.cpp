/*
 * Erases, programs, reads and launches one unit's memory from a DFUOperation record, with execute
 * picking the procedure by its command. Programming settles on an image, checks its position,
 * writes it through a DFUProxyWriter and then validates it; each step runs only when the one
 * before succeeded. The image carries the allowed region from the position check to the read-back,
 * so the two must stay in that order. The helpers signal trouble by a null, a false or an
 * exception, and program and read turn each of these into a log line and false.
 */
#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"
#include <dfu_protocol/dfu_crc32.h>
#include "procedures/dfu_entry_p.h"
#include "procedures/dfu_operation_p.h"
#include "flip/dfu_proxy_reader_p.h"
#include "flip/dfu_proxy_writer_p.h"
#include "image/dfu_validation_history_p.h"
#include "transport/idfu_sender_p.h"

#include <core/jox_config_manager.h>

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace JOX {

namespace {

const char* memoryName(std::uint32_t memory)
{
    switch (memory) {
    case DFUMemory::Flash: return "FLASH";
    case DFUMemory::Eeprom: return "EEPROM";
    default: return "";
    }
}

/// CRC32 over image cells, an empty cell counting as the erased byte 0xFF.
std::uint32_t imageCrc(const DFUBufferWriter& image, std::uint32_t first, std::uint32_t last)
{
    // The index is 64 bits wide so that the loop also ends when last is 0xFFFFFFFF, where a 32-bit
    // counter would wrap to 0. A cell is wider than a byte and a value above 0xFF marks it empty,
    // so gaps inside the range enter the sum as 0xFF.
    std::uint32_t crc = DFUCrc32::Initial;
    for (std::uint64_t i = first; i <= last; ++i) {
        const std::uint16_t cell = image.cell(i);
        crc = DFUCrc32::update(crc, cell > 0xFF ? 0xFF : static_cast<std::uint8_t>(cell));
    }
    return DFUCrc32::finish(crc);
}

/// Ends a program operation: the reason at ERROR, false.
bool programFailed(const std::string& reason)
{
    // The fixed false lets a caller log the reason and leave in one return statement.
    JOX_LOG(LogLevel::Error, "Exception : " << reason);
    return false;
}

/// The image to program: the configurator's pre-loaded FLASH image, or the
/// operation's file loaded into `own` (always for the EEPROM). Null when the
/// file does not load into an image of the memory's size.
DFUBufferWriter* programImage(const DFUOperation& operation, std::unique_ptr<DFUBufferWriter>& own)
{
    // A pre-loaded image serves the FLASH only and leaves `own` empty. Otherwise the returned
    // pointer refers to the image held by `own`, which the caller must keep alive until validation
    // is over.
    const std::uint32_t memory = operation.programMemory;
    if (operation.preparsedImage != nullptr && memory == DFUMemory::Flash) {
        JOX_LOG(LogLevel::Info, "Using pre-parsed flash buffer");
        return operation.preparsedImage;
    }
    std::uint64_t size = 0;
    std::uint64_t pageSize = 0;
    std::uint32_t offset = 0;
    if (memory == DFUMemory::Flash) {
        // Widened before 1 is added: a flashLast of 0xFFFFFFFF gives 0x100000000, which the size
        // check below refuses, instead of wrapping to 0.
        size = std::uint64_t{operation.flashLast} + 1;
        pageSize = operation.flashPageSize;
        offset = operation.addressOffset;
    } else if (memory == DFUMemory::Eeprom) {
        size = operation.eepromSize;
        pageSize = operation.eepromPageSize;
    }
    own = std::make_unique<DFUBufferWriter>();
    if (size > 0xFFFFFFFFull || !own->init(static_cast<std::uint32_t>(size), pageSize))
        return nullptr;
    own->addressOffset = offset;
    if (!own->loadHexFile(operation.filePath, offset, true))
        return nullptr;
    return own.get();
}

/// Sets a FLASH image's allowed region to the application region; false when
/// the image holds data in the boot region.
bool limitToApplicationRegion(DFUBufferWriter& image, const DFUOperation& operation)
{
    // This changes a pre-loaded image as well as one loaded from the file. readAndCompare later
    // takes its read range from these two fields.
    image.allowedFirst = operation.programFirst;
    image.allowedLast = operation.programLast;
    // With bootFirst above bootLast the loop does not run, and the size bound keeps it inside an
    // image that ends before the boot region does. A single filled cell is enough to refuse the
    // image.
    for (std::uint64_t i = operation.bootFirst; i <= operation.bootLast && i < image.size(); ++i) {
        if (image.hasData(i))
            return false;
    }
    return true;
}

/// Validation by the unit's CRC32 over the loaded range (up to three
/// attempts while the unit does not answer).
bool validateByCrc(DFUDevice& device, const DFUBufferWriter& image, const std::string& name)
{
    detail::withMonitor([&](IProgressMonitor& m) { m.setPartialText(name + " CRC check"); });
    // Both ends belong to the range, hence the 1 added for the size: 0x1000 to 0x17FF gives 0x800
    // bytes. The sum and the request to the unit must cover the same range.
    const std::uint32_t first = image.dataFirst;
    const std::uint32_t last = image.dataLast;
    const std::uint32_t crc = imageCrc(image, first, last);
    const std::uint32_t crcSize = last - first + 1;
    JOX_LOG(LogLevel::Info, "CRC32 validation: range [0x" << std::hex << first << "-0x" << last << "] size=0x"
                                                          << crcSize << " crc=0x" << crc);
    DFUProxy proxy;
    int result = -1;
    // Only -1, a communication error, is tried again. Any other result is taken as the unit's
    // verdict and ends the loop, so a mismatch fails without a further attempt.
    for (int attempt = 1; attempt <= 3 && result == -1; ++attempt) {
        result = proxy.crc32Validate(&device, first, crcSize, crc);
        if (result == -1)
            JOX_LOG(LogLevel::Error, "CRC32 communication error (attempt " << attempt << "/3)");
    }
    if (result == 1)
        return true;
    detail::monitorLog("CRC32 validation FAILED.");
    return false;
}

/// Validation by up to three read-backs judged over one validation history.
bool validateByReadBack(DFUEntry& entry, DFUBufferWriter& image, std::uint32_t memory)
{
    detail::withMonitor([&](IProgressMonitor& m) { m.setPartialText(std::string(memoryName(memory)) + " validate"); });
    // Declared outside the loop so that compare gets the same history in each try. A plain
    // Invalid, which also stands for a failed read, leads to the next try, while the two
    // conditional results settle the validation at once. Three Invalid tries end in false.
    DFUValidationHistory history;
    for (int attempt = 0; attempt < 3; ++attempt) {
        JOX_LOG(LogLevel::Info, "VALIDATION TRY: " << attempt);
        const int result = entry.readAndCompare(image, memory, history);
        if (result == DFUReadBack::Valid)
            return true;
        if (result == DFUReadBack::InvalidOnConditions) {
            JOX_LOG(LogLevel::Info, "Conditional validation detected an issue - UPGRADE fails.");
            detail::monitorLog("Conditional validation FAILED.");
            history.logHistory();
            return false;
        }
        if (result == DFUReadBack::ValidOnConditions) {
            detail::monitorLog("Conditional validation SUCCESS.");
            history.logHistory();
            return true;
        }
    }
    return false;
}

} // namespace

bool DFUEntry::execute(const DFUOperation& operation)
{
    switch (operation.command) {
    case DFUCommand::Erase: return erase(operation);
    case DFUCommand::Program: return program(operation);
    case DFUCommand::Launch: return launch(operation);
    case DFUCommand::Read: return read(operation);
    default: JOX_LOG(LogLevel::Error, "Not supported."); return false;
    }
}

bool DFUEntry::erase(const DFUOperation& operation)
{
    // The application region's last byte is part of it: a unit that erases
    // exactly the size it is given must not keep an older firmware's byte
    // there.
    const std::uint64_t regionSize = operation.programLast >= operation.programFirst
                                         ? std::uint64_t{operation.programLast} - operation.programFirst + 1
                                         : 0;
    // A given eraseSize takes precedence over the region. Otherwise programFirst 0x2000 and
    // programLast 0x3FFF give 0x2000 bytes, and a region of the full 4 GiB is capped at 0xFFFFFFFF
    // because the size has 32 bits.
    const std::uint32_t size =
        operation.eraseSize != 0 ? operation.eraseSize
                                 : static_cast<std::uint32_t>(std::min<std::uint64_t>(regionSize, 0xFFFFFFFFu));
    JOX_LOG(LogLevel::Debug, "ERASE: " << size);
    detail::withMonitor([](IProgressMonitor& m) { m.setPartialRange(100); });
    DFUProxy proxy;
    return proxy.erase(&device_, operation.memoryId, size);
}

bool DFUEntry::program(const DFUOperation& operation)
{
    try {
        // Owned here so that an image loaded from the file lives through writing and validation;
        // it stays null when the pre-loaded image is used.
        std::unique_ptr<DFUBufferWriter> ownImage;
        DFUBufferWriter* image = programImage(operation, ownImage);
        if (image == nullptr)
            return programFailed("ERROR on conversion!");
        const std::uint32_t memory = operation.programMemory;
        // The check comes before the first write, so an image with data in the boot region is
        // refused while the FLASH still holds what it held. EEPROM images skip it.
        if (memory == DFUMemory::Flash && !limitToApplicationRegion(*image, operation))
            return programFailed("BOOTLOADER or CODE - WRONG POSITION.");

        const std::uint8_t memoryId = memory == DFUMemory::Eeprom ? DFUMemory::Eeprom : DFUMemory::Flash;
        DFUProxyWriter writer(*image);
        if (!writer.write(&device_, memoryId, operation.wholeRange))
            return programFailed("Can't WRITE!");
        detail::withMonitor([](IProgressMonitor& m) { m.stepMain(); });

        const bool valid = operation.mcuType == McuType::Stm32H7S7L8H6H
                               ? validateByCrc(device_, *image, memoryName(memory))
                               : validateByReadBack(*this, *image, memory);
        if (!valid)
            return programFailed("Memory did not validate.");
        return true;
    } catch (const std::exception& error) {
        return programFailed(error.what());
    }
}

int DFUEntry::readAndCompare(DFUBufferWriter& image, std::uint32_t memory, DFUValidationHistory& history)
{
    try {
        // Size, page size and address offset are taken from the image so that an index means the
        // same byte on both sides of the comparison. Only the allowed region is requested from the
        // device.
        DFUBufferReader reader(image.size(), image.pageSize());
        if (!reader.isValid())
            throw std::runtime_error("ERROR: could not read memory!");
        reader.addressOffset = image.addressOffset;
        reader.dataFirst = image.allowedFirst;
        reader.dataLast = image.allowedLast;
        DFUProxyReader proxy(reader);
        if (!proxy.read(&device_, static_cast<std::uint8_t>(memory)))
            throw std::runtime_error("ERROR: could not read memory!");
        // compare answers 0 for a match and -1 or -2 for a verdict reached on conditions; any
        // other value counts as a plain mismatch. The exceptions above also end as Invalid, so a
        // read that fails costs one validation try and does not end the validation.
        switch (reader.compare(image, history)) {
        case 0: return DFUReadBack::Valid;
        case -1: return DFUReadBack::ValidOnConditions;
        case -2: return DFUReadBack::InvalidOnConditions;
        default: return DFUReadBack::Invalid;
        }
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception : " << error.what());
        return DFUReadBack::Invalid;
    }
}

bool DFUEntry::read(const DFUOperation& operation)
{
    try {
        std::uint64_t size = 0;
        std::uint64_t pageSize = 0;
        std::uint32_t offset = 0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (operation.readMemory == DFUMemory::Flash) {
            size = std::uint64_t{operation.flashLast} + 1;
            pageSize = operation.flashPageSize;
            offset = operation.addressOffset;
            first = operation.programFirst;
            last = operation.programLast;
        } else if (operation.readMemory == DFUMemory::Eeprom) {
            size = operation.eepromSize;
            pageSize = operation.eepromPageSize;
            last = size > 0 ? static_cast<std::uint32_t>(size - 1) : 0;
        } else {
            throw std::runtime_error("Wrong memory TYPE!");
        }
        DFUBufferReader reader(size, pageSize);
        // Checked before the device is asked: pageSize is a divisor in the trimming below, and
        // last is used as an index into the reader. An EEPROM of size 0 also ends here, since its
        // last index 0 is not below 0.
        if (!reader.isValid() || pageSize == 0 || last < first || last >= size)
            throw std::runtime_error("ERROR: MEM READ FAILED!!!!!");
        reader.addressOffset = offset;
        reader.dataFirst = first;
        reader.dataLast = last;
        DFUProxyReader proxy(reader);
        if (!proxy.read(&device_, static_cast<std::uint8_t>(operation.readMemory)))
            throw std::runtime_error("ERROR: MEM READ FAILED!!!!!");

        if (!operation.wholeRange) {
            // The start moves only when a page boundary is reached, so whole blank pages go and a
            // partly filled page stays complete. With 256-byte pages, a range from 0 and the first
            // data at 600, dataFirst becomes 256, then 512, and stays there.
            std::uint64_t up = reader.dataFirst;
            while (reader.byte(up) == 0xFF && up < reader.dataLast) {
                ++up;
                if (up % pageSize == 0)
                    reader.dataFirst = static_cast<std::uint32_t>(up);
            }
            // The scan stops at dataLast without testing that byte, so it is looked at here. When
            // it is blank too, the range becomes the page at index 0 and is never empty.
            if (up == reader.dataLast && reader.byte(up) == 0xFF) {
                reader.dataFirst = 0;
                reader.dataLast = static_cast<std::uint32_t>(pageSize - 1);
            } else {
                // The same from the end, down to the start found above. With 256-byte pages, a
                // range ending at 1023 and the last data at 600, dataLast becomes 767, the last
                // byte of the page that holds 600.
                std::uint64_t down = reader.dataLast;
                while (reader.byte(down) == 0xFF && down > reader.dataFirst) {
                    --down;
                    if ((down + 1) % pageSize == 0)
                        reader.dataLast = static_cast<std::uint32_t>(down);
                }
            }
        }

        if (operation.dumpToLog) {
            if (!operation.noDumpHeader)
                JOX_LOG(detail::LogLevelDump, "Dumping data:  0x0.\n");
            for (std::uint64_t i = 0; i <= reader.dataLast; ++i)
                JOX_LOG(detail::LogLevelDump, static_cast<char>(reader.byte(i)));
            JOX_LOG(detail::LogLevelDump, "\n");
        } else if (!reader.writeHexRecords(operation.wholeRange)) {
            throw std::runtime_error("converting from BUFFER failed.");
        }
        std::fflush(stdout);
        return true;
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception: " << error.what());
        return false;
    }
}

bool DFUEntry::launch(const DFUOperation& operation)
{
    JOX_TRACE_SCOPE("JOX::DFUEntry::launch", LogLevel::Info);
    if (operation.mcuType == McuType::Stm32H7S7L8H6H) {
        // Only the unit's own link can start its application.
        if (!device_.sender) {
            JOX_LOG(LogLevel::Error, "No unit link to start the application of element " << device_.elementId);
            return false;
        }
        // True here means that the request was handed to the sender; no answer from the unit is
        // evaluated.
        device_.sender->startApplication(device_.elementId);
        return true;
    }
    DFUProxy proxy;
    return proxy.startApp(&device_);
}

} // namespace JOX
