#include <firmware/dfu_buffer_reader.h>
#include <firmware/dfu_buffer_writer.h>
#include <dfu_protocol/dfu_crc32.h>
#include <firmware/dfu_entry.h>
#include <firmware/dfu_operation.h>
#include <firmware/dfu_proxy_reader.h>
#include <firmware/dfu_proxy_writer.h>
#include <firmware/dfu_validation_history.h>
#include <firmware/idfu_sender.h>

#include "log_p.h"
#include "progress/monitor_log_p.h"
#include "progress/progress_p.h"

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
    std::uint32_t crc = DFUCrc32::Initial;
    for (std::uint64_t i = first; i <= last; ++i) {
        const std::uint16_t cell = image.cell(i);
        crc = DFUCrc32::update(crc, cell > 0xFF ? 0xFF : static_cast<std::uint8_t>(cell));
    }
    return DFUCrc32::finish(crc);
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
    const std::uint32_t size =
        operation.eraseSize != 0 ? operation.eraseSize : operation.programLast - operation.programFirst;
    JOX_LOG(LogLevel::Debug, "ERASE: " << size);
    detail::withMonitor([](IProgressMonitor& m) { m.setPartialRange(100); });
    DFUProxy proxy;
    return proxy.erase(&device_, operation.memoryId, size);
}

bool DFUEntry::program(const DFUOperation& operation)
{
    std::unique_ptr<DFUBufferWriter> ownImage;
    try {
        const std::uint32_t memory = operation.programMemory;
        std::uint64_t size = 0;
        std::uint64_t pageSize = 0;
        std::uint32_t offset = 0;
        if (memory == DFUMemory::Flash) {
            size = std::uint64_t{operation.flashLast} + 1;
            pageSize = operation.flashPageSize;
            offset = operation.addressOffset;
        } else if (memory == DFUMemory::Eeprom) {
            size = operation.eepromSize;
            pageSize = operation.eepromPageSize;
        }

        DFUBufferWriter* image = operation.preparsedImage;
        if (image == nullptr || memory != DFUMemory::Flash) {
            ownImage = std::make_unique<DFUBufferWriter>();
            if (size > 0xFFFFFFFFull || !ownImage->init(static_cast<std::uint32_t>(size), pageSize))
                throw std::runtime_error("ERROR on conversion!");
            ownImage->addressOffset = offset;
            if (!ownImage->loadHexFile(operation.filePath, offset, true))
                throw std::runtime_error("ERROR on conversion!");
            image = ownImage.get();
        } else {
            JOX_LOG(LogLevel::Info, "Using pre-parsed flash buffer");
        }

        if (memory == DFUMemory::Flash) {
            image->allowedFirst = operation.programFirst;
            image->allowedLast = operation.programLast;
            for (std::uint64_t i = operation.bootFirst; i <= operation.bootLast && i < image->size(); ++i) {
                if (image->hasData(i))
                    throw std::runtime_error("BOOTLOADER or CODE - WRONG POSITION.");
            }
        }

        const std::uint8_t memoryId = memory == DFUMemory::Eeprom ? DFUMemory::Eeprom : DFUMemory::Flash;
        DFUProxyWriter writer(*image);
        if (!writer.write(&device_, memoryId, operation.wholeRange))
            throw std::runtime_error("Can't WRITE!");
        detail::withMonitor([](IProgressMonitor& m) { m.stepMain(); });

        const std::string name = memoryName(memory);
        bool valid = false;
        if (operation.mcuType == 3) {
            detail::withMonitor([&](IProgressMonitor& m) { m.setPartialText(name + " CRC check"); });
            const std::uint32_t first = image->dataFirst;
            const std::uint32_t last = image->dataLast;
            const std::uint32_t crc = imageCrc(*image, first, last);
            const std::uint32_t crcSize = last - first + 1;
            JOX_LOG(LogLevel::Info, "CRC32 validation: range [0x" << std::hex << first << "-0x" << last << "] size=0x"
                                                                  << crcSize << " crc=0x" << crc);
            DFUProxy proxy;
            int result = -1;
            for (int attempt = 1; attempt <= 3 && result == -1; ++attempt) {
                result = proxy.crc32Validate(&device_, first, crcSize, crc);
                if (result == -1)
                    JOX_LOG(LogLevel::Error, "CRC32 communication error (attempt " << attempt << "/3)");
            }
            valid = result == 1;
            if (!valid)
                detail::monitorLog("CRC32 validation FAILED.");
        } else {
            detail::withMonitor([&](IProgressMonitor& m) { m.setPartialText(name + " validate"); });
            DFUValidationHistory history;
            for (int attempt = 0; attempt < 3; ++attempt) {
                JOX_LOG(LogLevel::Info, "VALIDATION TRY: " << attempt);
                const int result = readAndCompare(*image, memory, history);
                if (result == DFUReadBack::Valid) {
                    valid = true;
                    break;
                }
                if (result == DFUReadBack::InvalidOnConditions) {
                    JOX_LOG(LogLevel::Info, "Conditional validation detected an issue - UPGRADE fails.");
                    detail::monitorLog("Conditional validation FAILED.");
                    history.logHistory();
                    break;
                }
                if (result == DFUReadBack::ValidOnConditions) {
                    detail::monitorLog("Conditional validation SUCCESS.");
                    history.logHistory();
                    valid = true;
                    break;
                }
            }
        }
        if (!valid)
            throw std::runtime_error("Memory did not validate.");
        return true;
    } catch (const std::exception& error) {
        JOX_LOG(LogLevel::Error, "Exception : " << error.what());
        return false;
    }
}

int DFUEntry::readAndCompare(DFUBufferWriter& image, std::uint32_t memory, DFUValidationHistory& history)
{
    try {
        DFUBufferReader reader(image.size(), image.pageSize());
        if (!reader.isValid())
            throw std::runtime_error("ERROR: could not read memory!");
        reader.addressOffset = image.addressOffset;
        reader.dataFirst = image.allowedFirst;
        reader.dataLast = image.allowedLast;
        DFUProxyReader proxy(reader);
        if (!proxy.read(&device_, static_cast<std::uint8_t>(memory)))
            throw std::runtime_error("ERROR: could not read memory!");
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
        if (!reader.isValid() || pageSize == 0 || last < first || last >= size)
            throw std::runtime_error("ERROR: MEM READ FAILED!!!!!");
        reader.addressOffset = offset;
        reader.dataFirst = first;
        reader.dataLast = last;
        DFUProxyReader proxy(reader);
        if (!proxy.read(&device_, static_cast<std::uint8_t>(operation.readMemory)))
            throw std::runtime_error("ERROR: MEM READ FAILED!!!!!");

        if (!operation.wholeRange) {
            std::uint64_t up = reader.dataFirst;
            while (reader.byte(up) == 0xFF && up < reader.dataLast) {
                ++up;
                if (up % pageSize == 0)
                    reader.dataFirst = static_cast<std::uint32_t>(up);
            }
            if (up == reader.dataLast && reader.byte(up) == 0xFF) {
                reader.dataFirst = 0;
                reader.dataLast = static_cast<std::uint32_t>(pageSize - 1);
            } else {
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
    if (operation.mcuType == 3) {
        // Only the unit's own link can start its application.
        if (!device_.sender) {
            JOX_LOG(LogLevel::Error, "No unit link to start the application of element " << device_.elementId);
            return false;
        }
        device_.sender->startApplication(device_.elementId);
        return true;
    }
    DFUProxy proxy;
    return proxy.startApp(&device_);
}

} // namespace JOX
