#include "image/dfu_buffer_writer_p.h"

#include "hex_digits_p.h"
#include "log_p.h"
#include "progress/progress_p.h"
#include "zeroed_block_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

// Cells are stored complemented: a zeroed block is an image of empty cells.
// Every cell outside [writtenFirst, writtenLast] has never been written and is
// still empty, so searches for data stay within it: the largest maps are
// hundreds of megabytes around a firmware of a few.
struct DFUBufferWriter::Cells {
    detail::ZeroedBlock<std::uint16_t> block;
    std::uint64_t writtenFirst = 1;
    std::uint64_t writtenLast = 0;

    void written(std::uint64_t index)
    {
        if (writtenFirst > writtenLast) {
            writtenFirst = index;
            writtenLast = index;
        } else {
            writtenFirst = std::min(writtenFirst, index);
            writtenLast = std::max(writtenLast, index);
        }
    }
};

namespace {

constexpr std::uint32_t bit31 = 0x80000000u;

bool parseRecord(std::string_view text, std::size_t& position, DFUHexRecord& record, unsigned& sum);
bool checkRecordWithSum(const DFUHexRecord& record, unsigned sum);

void reportLoadFailure(const std::string& failure, bool reportProgress)
{
    JOX_LOG(LogLevel::Error, "Exception: " << failure);
    const std::string text = " Error while loading file: " + failure + "\n";
    if (reportProgress)
        detail::withMonitor([&](IProgressMonitor& monitor) { monitor.print(text); });
    JOX_LOG(LogLevel::Info, text);
}

/// A firmware file read in pieces of whole lines with read(), a buffer at a
/// time. A file that shrinks or is rewritten while it is read gives short or
/// mixed text, which the record syntax refuses, and a change that still reads
/// as records is seen by `unchanged`: never a fault of the process, as a
/// mapping of a file that shrinks would be.
class HexFileReader {
public:
    /// Large enough that the loader rarely waits on the kernel, small enough
    /// to stay in the cache while its records are stored.
    static constexpr std::size_t BufferSize = std::size_t{256} << 10;

    ~HexFileReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    /// Opens a regular file of at most `MaxFileSize` bytes. Fills `error`.
    bool open(const std::string& path, std::string& error)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
            error = "Can't open FILE: " + path;
            return false;
        }
        if (static_cast<std::uint64_t>(opened_.st_size) > DFUBufferWriter::MaxFileSize) {
            error = "FILE TOO LARGE: " + path;
            return false;
        }
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Not zero-filled: read() fills what is used, and a small file then
        // touches one page of it.
        buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize);
        return true;
    }

    /// The size of the file when it was opened.
    std::uint64_t size() const { return static_cast<std::uint64_t>(opened_.st_size); }

    /// The next piece of the file: whole lines (ending with a line feed), or,
    /// once the end of the file is reached, everything left (`last` set).
    /// A line longer than the buffer comes as a piece without a line feed.
    /// False when reading fails or the file grew past `MaxFileSize`.
    bool next(std::string_view& piece, bool& last)
    {
        std::memmove(buffer_.get(), buffer_.get() + handedOut_, filled_ - handedOut_);
        filled_ -= handedOut_;
        handedOut_ = 0;
        std::size_t searched = 0;
        for (;;) {
            if (!ended_ && filled_ < BufferSize) {
                const ssize_t n = ::read(fd_, buffer_.get() + filled_, BufferSize - filled_);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                ended_ = n == 0;
                filled_ += static_cast<std::size_t>(n);
                total_ += static_cast<std::uint64_t>(n);
                if (total_ > DFUBufferWriter::MaxFileSize)
                    return false;
            }
            if (ended_) {
                handedOut_ = filled_;
                break;
            }
            const void* found = ::memrchr(buffer_.get() + searched, '\n', filled_ - searched);
            if (found != nullptr) {
                handedOut_ = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get()) + 1;
                break;
            }
            searched = filled_;
            if (filled_ == BufferSize) {
                handedOut_ = filled_;
                break;
            }
        }
        piece = std::string_view(buffer_.get(), handedOut_);
        last = ended_;
        return true;
    }

    /// Whether the file still has the size and modification time it had when
    /// it was opened.
    bool unchanged() const
    {
        struct stat now {};
        return ::fstat(fd_, &now) == 0 && now.st_size == opened_.st_size &&
               now.st_mtim.tv_sec == opened_.st_mtim.tv_sec && now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec;
    }

private:
    int fd_ = -1;
    struct stat opened_ {};
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t handedOut_ = 0;
    std::uint64_t total_ = 0;
    bool ended_ = false;
};

/// One load of Intel HEX text into an image, fed in pieces of whole lines:
/// the record loop with its line count, load offset and progress dots.
class HexLoad {
public:
    HexLoad(DFUBufferWriter& image, std::uint32_t baseAddress, bool reportProgress, std::uint64_t inputSize)
        : image_(image), baseAddress_(baseAddress), reportProgress_(reportProgress), inputSize_(inputSize)
    {
        if (reportProgress_)
            detail::withMonitor([](IProgressMonitor& monitor) { monitor.print("Checking new firmaware"); });
        JOX_LOG(LogLevel::Info, "Checking new firmaware");
    }

    /// Reads the records of `piece`, which starts at `offset` of the input:
    /// whole lines, or the rest of the input when `last`. False once the
    /// load is over (end record read, or failed).
    bool feed(std::string_view piece, std::uint64_t offset, bool last)
    {
        std::size_t position = 0;
        while (!over() && (last || position < piece.size())) {
            unsigned sum = 0;
            if (!parseRecord(piece, position, record_, sum)) {
                fail("Error reading line " + std::to_string(line_));
                break;
            }
            if (!checkRecordWithSum(record_, sum)) {
                fail("LINE ERROR:  " + std::to_string(line_));
                break;
            }
            progress(offset + position);
            apply();
            if (!over())
                ++line_;
        }
        return !over();
    }

    /// Ends the load when the input could not be read on.
    void fail(std::string failure)
    {
        if (failure_.empty())
            failure_ = std::move(failure);
    }

    /// Why the load failed; empty while it has not.
    const std::string& failure() const { return failure_; }

    /// The line being read (1-based).
    std::uint32_t line() const { return line_; }
    bool over() const { return ended_ || !failure_.empty(); }

    /// Reports the outcome; true when the end record was read and nothing
    /// failed.
    bool finish()
    {
        if (failure_.empty() && !ended_)
            failure_ = "Error reading line " + std::to_string(line_);
        if (!failure_.empty()) {
            reportLoadFailure(failure_, reportProgress_);
            return false;
        }
        if (reportProgress_)
            detail::withMonitor([](IProgressMonitor& monitor) { monitor.print(" Done.\n"); });
        JOX_LOG(LogLevel::Info, " Done.\n");
        return true;
    }

private:
    void progress(std::uint64_t position)
    {
        if (inputSize_ == 0 || position < nextDotAt_)
            return;
        // A file that grew while it was read must not print more than ten.
        const std::uint64_t target = std::min<std::uint64_t>(position * 10 / inputSize_, 10);
        while (dots_ < target) {
            ++dots_;
            if (reportProgress_)
                detail::withMonitor([](IProgressMonitor& monitor) { monitor.print("."); });
            JOX_LOG(LogLevel::Info, ".");
        }
        // The first position that prints the next dot: (dots + 1) tenths.
        nextDotAt_ = dots_ >= 10 ? UINT64_MAX : ((dots_ + 1) * inputSize_ + 9) / 10;
    }

    void apply()
    {
        switch (record_.type) {
        case DFUHexRecordType::Data:
            storeData();
            break;
        case DFUHexRecordType::EndOfFile:
            ended_ = true;
            break;
        case DFUHexRecordType::ExtendedSegmentAddress:
            setOffset(((std::uint32_t{record_.data[0]} << 8) | record_.data[1]) << 4);
            break;
        case DFUHexRecordType::ExtendedLinearAddress:
            setOffset((((std::uint32_t{record_.data[0]} & 0x7F) << 8) | record_.data[1]) << 16);
            break;
        case DFUHexRecordType::StartLinearAddress:
            setOffset(((std::uint32_t{record_.data[0]} << 24) | (std::uint32_t{record_.data[1]} << 16) |
                       (std::uint32_t{record_.data[2]} << 8) | record_.data[3]) &
                      ~bit31);
            break;
        default:
            break;
        }
    }

    void storeData()
    {
        std::uint32_t address = loadOffset_ + record_.address;
        // The whole record at once; a record that does not fit is stored
        // byte by byte, so that every refused byte is logged.
        if (image_.putBytes(record_.data.data(), record_.length, baseAddress_, address))
            return;
        bool refused = false;
        for (unsigned i = 0; i < record_.length; ++i, ++address) {
            if (!image_.putByte(record_.data[i], baseAddress_, address)) {
                JOX_LOG(LogLevel::Error, "There is some problem with address, most probably program reaches "
                                         "regions which it isn't allowed to");
                refused = true;
            }
        }
        // A byte that cannot be placed would be silently missing from the
        // unit: the file does not fit this image. Every refused byte of the
        // record is in the log before the load ends.
        if (refused)
            fail("ADDRESS OUT OF IMAGE in line " + std::to_string(line_));
    }

    void setOffset(std::uint32_t offset)
    {
        loadOffset_ = offset;
        JOX_LOG(LogLevel::Trace, "Setting offset: " << loadOffset_);
    }

    DFUBufferWriter& image_;
    const std::uint32_t baseAddress_;
    const bool reportProgress_;
    const std::uint64_t inputSize_;
    DFUHexRecord record_;
    std::uint64_t dots_ = 0;
    std::uint64_t nextDotAt_ = 0;
    std::uint32_t loadOffset_ = 0;
    std::uint32_t line_ = 1;
    bool ended_ = false;
    std::string failure_;
};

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
    cells_->writtenFirst = 1;
    cells_->writtenLast = 0;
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
    if (index < size_) {
        cells_->block.data()[index] = static_cast<std::uint16_t>(~value);
        cells_->written(index);
    }
}

void DFUBufferWriter::copyBytes(std::uint64_t first, std::span<std::uint8_t> out, std::uint8_t fill) const
{
    // Only [writtenFirst, writtenLast] may hold data: the rest is filled
    // without reading the cells.
    std::uint64_t done = 0;
    const std::uint64_t count = out.size();
    const std::uint64_t dataEnd = std::min<std::uint64_t>(cells_->writtenLast + 1, size_);
    if (cells_->writtenFirst < dataEnd && first < dataEnd && first + count > cells_->writtenFirst) {
        const std::uint64_t from = std::max(first, cells_->writtenFirst);
        const std::uint64_t to = std::min(first + count, dataEnd);
        std::fill_n(out.data(), from - first, fill);
        const std::uint16_t* cells = cells_->block.data() + from;
        std::uint8_t* bytes = out.data() + (from - first);
        // A stored 0 is an empty cell; any other holds its byte complemented.
        for (std::uint64_t i = 0; i < to - from; ++i)
            bytes[i] = cells[i] == 0 ? fill : static_cast<std::uint8_t>(~cells[i]);
        done = to - first;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), fill);
}

bool DFUBufferWriter::findDataRange(std::uint32_t& first, std::uint32_t& last) const
{
    const std::uint16_t* cells = cells_->block.data();
    const std::uint64_t end = cells_->writtenLast + 1;
    std::uint64_t index = cells_->writtenFirst;
    while (index < end && cells[index] == 0)
        ++index;
    if (index >= end)
        return false;
    first = static_cast<std::uint32_t>(index);
    std::uint64_t top = cells_->writtenLast;
    while (cells[top] == 0)
        --top;
    last = static_cast<std::uint32_t>(top);
    return true;
}

bool DFUBufferWriter::putBytes(const std::uint8_t* bytes, std::size_t count, std::uint32_t baseAddress,
                               std::uint32_t address)
{
    address &= ~bit31;
    baseAddress &= ~bit31;
    if (count == 0)
        return true;
    const std::uint64_t last = std::uint64_t{address} + count - 1;
    if (size_ == 0 || address < baseAddress || last > bit31 - 1 || last > std::uint64_t{baseAddress} + size_ - 1)
        return false;
    const std::uint32_t first = address - baseAddress;
    std::uint16_t* cells = cells_->block.data() + first;
    // Sixteen at a time in the compiler's vector types (a record holds 16 or
    // 32 bytes), then the rest.
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using SixteenCells = std::uint16_t __attribute__((vector_size(32)));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Bytes sixteen;
        std::memcpy(&sixteen, bytes + i, sizeof sixteen);
        const SixteenCells complemented = ~__builtin_convertvector(sixteen, SixteenCells);
        std::memcpy(cells + i, &complemented, sizeof complemented);
    }
    for (; i < count; ++i)
        cells[i] = static_cast<std::uint16_t>(~std::uint16_t{bytes[i]});
    const auto lastIndex = static_cast<std::uint32_t>(first + count - 1);
    cells_->written(first);
    cells_->written(lastIndex);
    dataFirst = std::min(dataFirst, first);
    dataLast = std::max(dataLast, lastIndex);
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
    cells_->written(index);
    if (index < dataFirst)
        dataFirst = index;
    if (index > dataLast)
        dataLast = index;
    return true;
}

namespace {

/// Reads one record (see `readRecord`) and adds up its bytes for the
/// checksum test on the way, so that the loader reads each byte once.
bool parseRecord(std::string_view text, std::size_t& position, DFUHexRecord& record, unsigned& sum)
{
    std::size_t pos = position;
    const std::size_t size = text.size();
    if (pos >= size || size - pos < 9 || text[pos] != ':')
        return false;
    const char* p = text.data() + pos + 1;
    const int length = detail::hexPair(p);
    const int addressHigh = detail::hexPair(p + 2);
    const int addressLow = detail::hexPair(p + 4);
    const int type = detail::hexPair(p + 6);
    if ((length | addressHigh | addressLow | type) < 0)
        return false;
    pos += 9;

    const std::size_t fieldChars = 2 * static_cast<std::size_t>(length) + 2;
    if (size - pos < fieldChars)
        return false;
    p = text.data() + pos;
    // One test for the whole record: -1 (a non-digit) sets the sign bit.
    int invalid = 0;
    unsigned total = static_cast<unsigned>(length + addressHigh + addressLow + type);
    int i = 0;
    for (; i + 8 <= length; i += 8, p += 16)
        if (!detail::decodeSixteenHexDigits(p, &record.data[static_cast<std::size_t>(i)], total))
            return false;
    for (; i < length; ++i, p += 2) {
        const int value = detail::hexPair(p);
        invalid |= value;
        total += static_cast<unsigned>(value);
        record.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    const int checksum = detail::hexPair(p);
    if ((invalid | checksum) < 0)
        return false;
    total += static_cast<unsigned>(checksum);
    pos += fieldChars;

    char end = pos < size ? text[pos++] : '\0';
    if (end == '\r')
        end = pos < size ? text[pos++] : '\0';
    if (end != '\n') {
        JOX_LOG(LogLevel::Error, "FILE isn't correctly ended.");
        return false;
    }
    record.length = static_cast<std::uint8_t>(length);
    record.type = static_cast<std::uint8_t>(type);
    record.address = static_cast<std::uint16_t>((addressHigh << 8) | addressLow);
    record.checksum = static_cast<std::uint8_t>(checksum);
    position = pos;
    sum = total;
    return true;
}

/// Checks a record whose byte sum is `sum` (see `checkRecord`).
bool checkRecordWithSum(const DFUHexRecord& record, unsigned sum)
{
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

} // namespace

bool DFUBufferWriter::readRecord(std::string_view text, std::size_t& position, DFUHexRecord& record)
{
    unsigned sum = 0;
    return parseRecord(text, position, record, sum);
}


bool DFUBufferWriter::checkRecord(const DFUHexRecord& record)
{
    unsigned sum = record.length + record.type + (record.address >> 8) + (record.address & 0xFF) + record.checksum;
    for (unsigned i = 0; i < record.length; ++i)
        sum += record.data[i];
    return checkRecordWithSum(record, sum);
}

bool DFUBufferWriter::loadHexFile(const std::string& path, std::uint32_t baseAddress, bool reportProgress)
{
    std::string failure;
    if (size_ == 0)
        failure = "WRONG SIZE!";
    else if (path.empty())
        failure = "NO FILE NAME GIVEN";
    HexFileReader file;
    if (!failure.empty() || !file.open(path, failure)) {
        reportLoadFailure(failure, reportProgress);
        loadFailure_ = failure;
        return false;
    }
    HexLoad load(*this, baseAddress, reportProgress, file.size());
    std::uint64_t offset = 0;
    std::string_view piece;
    bool last = false;
    while (!load.over()) {
        if (!file.next(piece, last)) {
            load.fail("Error reading line " + std::to_string(load.line()));
            break;
        }
        load.feed(piece, offset, last);
        offset += piece.size();
    }
    if (!file.unchanged())
        load.fail("FILE CHANGED WHILE READING: " + path);
    const bool loaded = load.finish();
    loadFailure_ = load.failure();
    return loaded;
}

bool DFUBufferWriter::loadHexText(std::string_view text, std::uint32_t baseAddress, bool reportProgress)
{
    if (size_ == 0) {
        reportLoadFailure("WRONG SIZE!", reportProgress);
        loadFailure_ = "WRONG SIZE!";
        return false;
    }
    HexLoad load(*this, baseAddress, reportProgress, text.size());
    load.feed(text, 0, true);
    const bool loaded = load.finish();
    loadFailure_ = load.failure();
    return loaded;
}

} // namespace JOX
