#include <firmware/dfu_buffer_writer.h>

#include "hex_digits_p.h"
#include "log_p.h"
#include "progress/progress_p.h"
#include "zeroed_block_p.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace JOX {

// Cells are stored complemented: a zeroed block is an image of empty cells.
struct DFUBufferWriter::Cells {
    detail::ZeroedBlock<std::uint16_t> block;
};

namespace {

constexpr std::uint32_t bit31 = 0x80000000u;

/// A read-only mapping of a whole file, released by the destructor.
class MappedFile {
public:
    ~MappedFile()
    {
        if (data_ != nullptr)
            ::munmap(data_, size_);
    }

    /// Maps the file; an empty file maps to an empty text. Fills `error`.
    bool open(const std::string& path, std::string& error)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "Can't open FILE: " + path;
            return false;
        }
        struct stat info {};
        bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        if (!ok) {
            error = "Can't open FILE: " + path;
        } else if (static_cast<std::uint64_t>(info.st_size) > DFUBufferWriter::MaxFileSize) {
            error = "FILE TOO LARGE: " + path;
            ok = false;
        } else if (info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped == MAP_FAILED) {
                error = "Can't open FILE: " + path;
                size_ = 0;
                ok = false;
            } else {
                data_ = mapped;
                ::madvise(data_, size_, MADV_SEQUENTIAL);
            }
        }
        ::close(fd);
        return ok;
    }

    std::string_view text() const
    {
        return data_ == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(data_), size_);
    }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

void reportLoadFailure(const std::string& failure, bool reportProgress)
{
    JOX_LOG(LogLevel::Error, "Exception: " << failure);
    const std::string text = " Error while loading file: " + failure + "\n";
    if (reportProgress)
        detail::withMonitor([&](IProgressMonitor& monitor) { monitor.print(text); });
    JOX_LOG(LogLevel::Info, text);
}

} // namespace

DFUBufferWriter::DFUBufferWriter() : cells_(std::make_unique<Cells>()) {}

DFUBufferWriter::~DFUBufferWriter() = default;

bool DFUBufferWriter::init(std::uint32_t count, std::uint64_t pageSize)
{
    size_ = 0;
    pageSize_ = pageSize;
    dataFirst = 0xFFFFFFFFu;
    dataLast = 0;
    allowedFirst = 0;
    allowedLast = 0;
    addressOffset = 0;
    cursorStart = 0;
    cursorEnd = 0;
    if (!cells_->block.allocate(count))
        return false;
    size_ = count;
    allowedLast = count - 1;
    return true;
}

std::uint16_t DFUBufferWriter::cell(std::uint64_t index) const
{
    if (index >= size_)
        return EmptyCell;
    return static_cast<std::uint16_t>(~cells_->block.data()[index]);
}

void DFUBufferWriter::setCell(std::uint64_t index, std::uint16_t value)
{
    if (index < size_)
        cells_->block.data()[index] = static_cast<std::uint16_t>(~value);
}

bool DFUBufferWriter::findDataRange(std::uint32_t& first, std::uint32_t& last) const
{
    const std::uint16_t* cells = cells_->block.data();
    std::uint64_t index = 0;
    while (index < size_ && cells[index] == 0)
        ++index;
    if (index == size_)
        return false;
    first = static_cast<std::uint32_t>(index);
    std::uint64_t top = size_ - 1;
    while (cells[top] == 0)
        --top;
    last = static_cast<std::uint32_t>(top);
    return true;
}

bool DFUBufferWriter::putByte(std::uint8_t value, std::uint32_t baseAddress, std::uint32_t address)
{
    address &= ~bit31;
    baseAddress &= ~bit31;
    if (size_ == 0 || address < baseAddress || std::uint64_t{address} > std::uint64_t{baseAddress} + size_ - 1) {
        JOX_LOG(LogLevel::Error, "Address ERROR!");
        return false;
    }
    const std::uint32_t index = address - baseAddress;
    cells_->block.data()[index] = static_cast<std::uint16_t>(~std::uint16_t{value});
    if (index < dataFirst)
        dataFirst = index;
    if (index > dataLast)
        dataLast = index;
    return true;
}

bool DFUBufferWriter::readRecord(std::string_view text, std::size_t& position, DFUHexRecord& record)
{
    std::size_t pos = position;
    const std::size_t size = text.size();
    if (pos >= size || size - pos < 9 || text[pos] != ':')
        return false;
    const char* p = text.data() + pos + 1;
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    if (!detail::decodeHexByte(p, record.length) || !detail::decodeHexByte(p + 2, addressHigh) ||
        !detail::decodeHexByte(p + 4, addressLow) || !detail::decodeHexByte(p + 6, record.type))
        return false;
    record.address = static_cast<std::uint16_t>((addressHigh << 8) | addressLow);
    pos += 9;

    const std::size_t fieldChars = 2 * std::size_t{record.length} + 2;
    if (size - pos < fieldChars)
        return false;
    p = text.data() + pos;
    for (unsigned i = 0; i < record.length; ++i, p += 2) {
        if (!detail::decodeHexByte(p, record.data[i]))
            return false;
    }
    std::uint8_t checksum = 0;
    if (!detail::decodeHexByte(p, checksum))
        return false;
    pos += fieldChars;

    char end = pos < size ? text[pos++] : '\0';
    if (end == '\r')
        end = pos < size ? text[pos++] : '\0';
    if (end != '\n') {
        JOX_LOG(LogLevel::Error, "FILE isn't correctly ended.");
        return false;
    }
    record.checksum = checksum;
    position = pos;
    return true;
}

bool DFUBufferWriter::checkRecord(const DFUHexRecord& record)
{
    unsigned sum = record.length + record.type + (record.address >> 8) + (record.address & 0xFF) + record.checksum;
    for (unsigned i = 0; i < record.length; ++i)
        sum += record.data[i];
    if ((sum & 0xFF) != 0) {
        JOX_LOG(LogLevel::Error, "Checksum check FAILED!");
        return false;
    }
    switch (record.type) {
    case DFUHexRecordType::Data:
    case DFUHexRecordType::StartSegmentAddress:
        return true;
    case DFUHexRecordType::EndOfFile:
        if (record.length == 0)
            return true;
        JOX_LOG(LogLevel::Error, "EOF ERROR!");
        return false;
    case DFUHexRecordType::ExtendedSegmentAddress:
        if (record.address == 0 && record.length == 2 && (record.data[1] & 0x07) == 0)
            return true;
        JOX_LOG(LogLevel::Error, "Intel2 ERROR");
        return false;
    case DFUHexRecordType::ExtendedLinearAddress:
        if (record.address == 0 && record.length == 2)
            return true;
        JOX_LOG(LogLevel::Error, "Extended Linear Address Record Format Error");
        return false;
    case DFUHexRecordType::StartLinearAddress:
        if (record.address == 0 && record.length == 4)
            return true;
        JOX_LOG(LogLevel::Error, "Return -6 error type.");
        return false;
    default:
        JOX_LOG(detail::LogLevelDump, "Unsupported type. " << static_cast<int>(record.type) << "\n");
        return false;
    }
}

bool DFUBufferWriter::loadHexFile(const std::string& path, std::uint32_t baseAddress, bool reportProgress)
{
    std::string failure;
    if (size_ == 0)
        failure = "WRONG SIZE!";
    else if (path.empty())
        failure = "NO FILE NAME GIVEN";
    MappedFile file;
    if (failure.empty() && file.open(path, failure))
        return load(file.text(), baseAddress, reportProgress);
    reportLoadFailure(failure, reportProgress);
    return false;
}

bool DFUBufferWriter::loadHexText(std::string_view text, std::uint32_t baseAddress, bool reportProgress)
{
    if (size_ == 0) {
        reportLoadFailure("WRONG SIZE!", reportProgress);
        return false;
    }
    return load(text, baseAddress, reportProgress);
}

bool DFUBufferWriter::load(std::string_view text, std::uint32_t baseAddress, bool reportProgress)
{
    if (reportProgress)
        detail::withMonitor([](IProgressMonitor& monitor) { monitor.print("Checking new firmaware"); });
    JOX_LOG(LogLevel::Info, "Checking new firmaware");

    const std::uint64_t fileSize = text.size();
    std::uint64_t dots = 0;
    std::uint32_t loadOffset = 0;
    std::uint32_t line = 1;
    std::size_t position = 0;
    DFUHexRecord record;
    std::string failure;

    for (;;) {
        if (!readRecord(text, position, record)) {
            failure = "Error reading line " + std::to_string(line);
            break;
        }
        if (!checkRecord(record)) {
            failure = "LINE ERROR:  " + std::to_string(line);
            break;
        }
        if (fileSize > 0) {
            const std::uint64_t target = (std::uint64_t{position} * 10) / fileSize;
            while (dots < target) {
                ++dots;
                if (reportProgress)
                    detail::withMonitor([](IProgressMonitor& monitor) { monitor.print("."); });
                JOX_LOG(LogLevel::Info, ".");
            }
        }

        bool ended = false;
        switch (record.type) {
        case DFUHexRecordType::Data: {
            std::uint32_t address = loadOffset + record.address;
            for (unsigned i = 0; i < record.length; ++i, ++address) {
                if (!putByte(record.data[i], baseAddress, address)) {
                    JOX_LOG(LogLevel::Error, "There is some problem with address, most probably program reaches "
                                             "regions which it isn't allowed to");
                    // A byte that cannot be placed would be silently missing
                    // from the unit: the file does not fit this image.
                    failure = "ADDRESS OUT OF IMAGE in line " + std::to_string(line);
                    break;
                }
            }
            break;
        }
        case DFUHexRecordType::EndOfFile:
            ended = true;
            break;
        case DFUHexRecordType::ExtendedSegmentAddress:
            loadOffset = ((std::uint32_t{record.data[0]} << 8) | record.data[1]) << 4;
            JOX_LOG(LogLevel::Trace, "Setting offset: " << loadOffset);
            break;
        case DFUHexRecordType::ExtendedLinearAddress:
            loadOffset = (((std::uint32_t{record.data[0]} & 0x7F) << 8) | record.data[1]) << 16;
            JOX_LOG(LogLevel::Trace, "Setting offset: " << loadOffset);
            break;
        case DFUHexRecordType::StartLinearAddress:
            loadOffset = ((std::uint32_t{record.data[0]} << 24) | (std::uint32_t{record.data[1]} << 16) |
                          (std::uint32_t{record.data[2]} << 8) | record.data[3]) &
                         ~bit31;
            JOX_LOG(LogLevel::Trace, "Setting offset: " << loadOffset);
            break;
        default:
            break;
        }
        if (!failure.empty() || ended)
            break;
        ++line;
    }

    if (!failure.empty()) {
        reportLoadFailure(failure, reportProgress);
        return false;
    }
    if (reportProgress)
        detail::withMonitor([](IProgressMonitor& monitor) { monitor.print(" Done.\n"); });
    JOX_LOG(LogLevel::Info, " Done.\n");
    return true;
}

} // namespace JOX
