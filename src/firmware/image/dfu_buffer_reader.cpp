/*
 * Holds the bytes read back from a unit, writes them out as Intel HEX records and compares them
 * with the image that was programmed. writeHexRecords sends dataFirst to dataLast through a
 * HexRecordSink, which passes finished records to the process-wide BufferHolder. compare walks the
 * allowed region of the written image, collects differences in a CompareTally and lets
 * compareVerdict turn them into one result code. Its verdict also depends on earlier passes, which
 * the DFUValidationHistory carries from call to call. Storage is complemented, so a raw 0 means an
 * erased byte.
 */
#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "image/dfu_validation_history_p.h"

#include "log_p.h"
#include "zeroed_block_p.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace JOX {

// Bytes are stored complemented: a zeroed block reads as all 0xFF.
struct DFUBufferReader::Bytes {
    detail::ZeroedBlock<std::uint8_t> block;
};

DFUBufferReader::DFUBufferReader(std::uint64_t size, std::uint64_t pageSize) : bytes_(std::make_unique<Bytes>())
{
    pageSize_ = pageSize;
    // Indices are 32 bits wide, so 4 GiB is the largest image. A size of 0, a larger size or a
    // failed allocation leaves size_ at 0, which isValid reports.
    if (size > 0 && size <= 0x100000000ull && bytes_->block.allocate(static_cast<std::size_t>(size)))
        size_ = size;
    dataFirst = 0;
    // The ranges start out as the whole image; callers narrow them afterwards.
    dataLast = size_ > 0 ? static_cast<std::uint32_t>(size_ - 1) : 0;
    allowedFirst = 0;
    allowedLast = dataLast;
    cursorStart = 0;
    cursorEnd = 0;
    addressOffset = 0;
}

DFUBufferReader::~DFUBufferReader() = default;

bool DFUBufferReader::isValid() const
{
    return size_ > 0;
}

std::uint8_t DFUBufferReader::byte(std::uint64_t index) const
{
    // Outside the image a byte reads as erased, so the value alone does not tell the two cases
    // apart.
    if (index >= size_)
        return 0xFF;
    return static_cast<std::uint8_t>(~bytes_->block.data()[index]);
}

void DFUBufferReader::setByte(std::uint64_t index, std::uint8_t value)
{
    // A write outside the image is dropped without a report, unlike in store.
    if (index < size_)
        bytes_->block.data()[index] = static_cast<std::uint8_t>(~value);
}

bool DFUBufferReader::store(std::uint64_t index, const std::uint8_t* bytes, std::size_t count)
{
    // The first test keeps size_ - index from wrapping, and the subtraction avoids the overflow
    // that index + count could have. With size 4096 and index 4000, a count of 100 exceeds the 96
    // bytes left and nothing is stored.
    if (index > size_ || count > size_ - index || (count > 0 && bytes == nullptr))
        return false;
    std::uint8_t* target = bytes_->block.data() + index;
    for (std::size_t i = 0; i < count; ++i)
        target[i] = static_cast<std::uint8_t>(~bytes[i]);
    return true;
}

namespace {

/// Collects bytes into records of up to 16 and hands finished lines to the
/// holder and the dump log.
class HexRecordSink {
public:
    explicit HexRecordSink(BufferHolder& holder) : holder_(holder) {}

    bool full() const { return record_.length == DFUHexRecord::MaxLineData; }

    void restart(std::uint32_t offset)
    {
        // Setting the length to 0 is enough to drop the old bytes. The address keeps only the low
        // 16 bits, as the upper half belongs to the segment record.
        record_.length = 0;
        record_.type = DFUHexRecordType::Data;
        record_.address = static_cast<std::uint16_t>(offset);
    }

    // Has no bounds check: the caller must flush and restart once full() is true.
    void append(std::uint8_t value) { record_.data[record_.length++] = value; }

    /// Hands a non-empty record to the holder and logs its line.
    bool flush()
    {
        std::string line;
        // Formatting leaves an empty line for a record without bytes, so flushing with nothing
        // collected is harmless. The record is not reset here; restart has to follow before more
        // bytes are added.
        if (!record_.formatLine(line))
            return false;
        if (!line.empty()) {
            holder_.addRecord(record_);
            JOX_LOG(detail::LogLevelDump, line << "\n");
        }
        return true;
    }

    /// Records the extended linear address of a new segment.
    bool startSegment(std::uint32_t segmentBase)
    {
        std::string line;
        if (!DFUHexRecord::formatExtendedLinearAddress(segmentBase, line))
            return false;
        // The line above comes from a static formatter, so the matching record is built by hand,
        // checksum included. A segment base of 0x120000 gives the data bytes 00 12.
        DFUHexRecord address;
        address.length = 2;
        address.type = DFUHexRecordType::ExtendedLinearAddress;
        address.data[0] = static_cast<std::uint8_t>(segmentBase >> 24);
        address.data[1] = static_cast<std::uint8_t>(segmentBase >> 16);
        address.checksum = address.computeChecksum();
        holder_.addRecord(address);
        JOX_LOG(detail::LogLevelDump, line << "\n");
        return true;
    }

private:
    BufferHolder& holder_;
    DFUHexRecord record_;
};

} // namespace

bool DFUBufferReader::writeHexRecords(bool keepBlankPages) const
{
    // The page size is a divisor in the blank test below, so 0 must be refused.
    if (pageSize_ == 0 || pageSize_ >= 0x10000) {
        JOX_LOG(LogLevel::Error, "Wrong page size for HEX output: " << pageSize_);
        return false;
    }
    if (size_ == 0 || dataLast >= size_ || dataFirst > dataLast) {
        JOX_LOG(LogLevel::Error, "Wrong range for HEX output: " << dataFirst << "-" << dataLast);
        return false;
    }
    const std::uint8_t* stored = bytes_->block.data();
    HexRecordSink sink(*BufferHolder::getInstance());
    std::uint32_t segmentBase = 0;
    // The segment base starts at 0. If dataFirst is 0x12345, the first byte put out opens segment
    // 0x10000 and restarts the record at offset 0x2345.
    sink.restart(dataFirst - segmentBase);

    // The position is 64 bits wide, so the loop also ends for a dataLast of 0xFFFFFFFF.
    for (std::uint64_t pos = dataFirst; pos <= dataLast; ++pos) {
        // Only page starts are tested, so a range that begins inside a page puts out the bytes up
        // to the next page start even if they are blank.
        if (!keepBlankPages && pos % pageSize_ == 0) {
            const std::uint64_t pageEnd = std::min<std::uint64_t>(pos + pageSize_, size_);
            bool blank = true;
            // Compares the stored form directly: 0 here is 0xFF in the unit. The whole page is
            // examined, even where it reaches past dataLast.
            for (std::uint64_t i = pos; i < pageEnd && blank; ++i)
                blank = stored[i] == 0;
            if (blank) {
                // The bytes before the blank page belong to the output too.
                if (!sink.flush())
                    return false;
                sink.restart(static_cast<std::uint32_t>(pos + pageSize_ - segmentBase));
                // One less than a page, because the loop adds the last one: with pages of 256,
                // position 512 becomes 767 and then 768.
                pos += pageSize_ - 1;
                continue;
            }
        }
        if (pos - segmentBase >= 0x10000) {
            segmentBase = static_cast<std::uint32_t>(pos & ~std::uint64_t{0xFFFF});
            // The collected bytes belong to the old segment, so their record must go out before
            // the new address record.
            if (!sink.flush())
                return false;
            sink.restart(static_cast<std::uint32_t>(pos - segmentBase));
            if (!sink.startSegment(segmentBase))
                return false;
        }
        if (sink.full()) {
            if (!sink.flush())
                return false;
            sink.restart(static_cast<std::uint32_t>(pos - segmentBase));
        }
        sink.append(static_cast<std::uint8_t>(~stored[pos]));
    }
    // Hands over the last record, which is usually shorter than 16 bytes.
    if (!sink.flush())
        return false;
    // The end-of-file line is only logged; BufferHolder adds its own when it produces text.
    JOX_LOG(detail::LogLevelDump, DFUHexRecord::EndOfFileLine << "\n");
    return true;
}

namespace {

/// The tally of one validation pass.
struct CompareTally {
    // Data cells that read back with another value.
    std::uint64_t wrong = 0;
    // Empty cells that did not read back as 0xFF.
    std::uint64_t blankErrors = 0;
    // Counts only the blank errors met before the first wrong data byte, and serves to limit the
    // log.
    std::uint64_t sanityCount = 0;
    // Pages logged in full during this pass; logWrongByte stops at five.
    int pageDumps = 0;
    /// A byte read wrong with the same value in an earlier pass.
    bool repeated = false;
    /// The wrong bytes of this pass differ from the earlier passes'.
    bool conditional = false;
};

/// A cell the image leaves empty must read back erased.
void checkBlankCell(std::uint64_t index, std::uint8_t got, CompareTally& tally)
{
    if (got == 0xFF)
        return;
    if (tally.wrong == 0) {
        ++tally.sanityCount;
        // The first 99 cases are logged one by one and the 100th logs the closing notice; later
        // ones are only counted.
        if (tally.sanityCount < 100)
            JOX_LOG(LogLevel::Error, "Sanity check - WRONG VALUE - REGION is not 0xFF: " << index);
        else if (tally.sanityCount == 100)
            JOX_LOG(LogLevel::Error, "WRONG PROGRAM REGION last log entry - other logs are disabled "
                                     "because of perfornmance reasons...");
    }
    ++tally.blankErrors;
}

/// Judges a wrong byte against the earlier passes' reports.
void judgeAgainstHistory(const DFUValidationHistory& history, std::uint32_t index, std::uint8_t got,
                         CompareTally& tally)
{
    const std::uint32_t iteration = history.currentIteration();
    // The first pass has nothing to compare with, so neither flag is set and a wrong byte ends in
    // a plain failure.
    if (iteration == 0)
        return;
    bool matched = false;
    for (std::uint32_t k = 0; k < iteration; ++k) {
        // Index and value must both match: a byte that was wrong before but now reads a different
        // wrong value does not count as repeated.
        if (history.reportedBefore(k, index, got)) {
            JOX_LOG(LogLevel::Error, "Previous iteration of VALIDATION reported at least 1 same byte. We "
                                     "can consider that FLASH program is corrupted.");
            matched = true;
            tally.repeated = true;
            tally.conditional = false;
        }
    }
    if (!matched) {
        JOX_LOG(LogLevel::Info, "There are not matching iterations in this and previous validation buffers "
                                "- this validation is considered to be succesful - Conditionally.");
        tally.conditional = true;
    }
}

/// The verdict of a pass: 0 valid, -1 valid on conditions, -2 invalid on
/// conditions, else −(failures + 2).
int compareVerdict(const CompareTally& tally)
{
    if (tally.wrong + tally.blankErrors > 0)
        JOX_LOG(detail::LogLevelDump, tally.wrong << " INVALID, " << tally.blankErrors << " WRONG SECTORS.\n");
    else
        JOX_LOG(detail::LogLevelDump, "Success\n");

    // The order of the tests sets the priority: a repeated byte outranks blank errors, and these
    // outrank conditional acceptance. If byte 100 reads 0x12 instead of 0x34 in two passes, the
    // result is -2; if the second pass is wrong only at byte 200, it is -1.
    if (tally.wrong > 0 && tally.repeated) {
        JOX_LOG(LogLevel::Error, "VALIDATION failed based on conditional data (at least 2 iterations reported a "
                                 "problem with a particular byte)");
        return -2;
    }
    if (tally.blankErrors > 0) {
        // Bytes outside the image that are not erased mean the unit does not
        // hold what was meant: never accepted, not even conditionally.
        JOX_LOG(LogLevel::Error, "VALIDATION failed: " << tally.blankErrors << " bytes outside the image are not 0xFF.");
        // The limit keeps failures + 2 within int. The added 2 keeps counts apart from -1 and -2:
        // one failure gives -3, three give -5.
        const std::uint64_t failures = std::min<std::uint64_t>(tally.wrong + tally.blankErrors, INT_MAX - 2);
        return -static_cast<int>(failures + 2);
    }
    if (tally.wrong > 0 && tally.conditional) {
        JOX_LOG(LogLevel::Info, "Conditional validation accepted.");
        return -1;
    }
    if (tally.wrong > 0) {
        const std::uint64_t failures = std::min<std::uint64_t>(tally.wrong, INT_MAX - 2);
        return -static_cast<int>(failures + 2);
    }
    return 0;
}

} // namespace

void DFUBufferReader::logWrongByte(std::uint64_t index, std::uint16_t cell, std::uint64_t rangeSize,
                                   std::uint64_t pageSize, int& pageDumps) const
{
    const std::uint8_t* stored = bytes_->block.data();
    const std::uint8_t got = static_cast<std::uint8_t>(~stored[index]);
    // Uses the page size passed in, which compare takes from the written image. A page size of 0
    // gives page 0 and an empty dump.
    const std::uint64_t page = pageSize > 0 ? index / pageSize : 0;
    JOX_LOG(LogLevel::Error, "VALIDATION ERROR: BYTE: " << index << " / Page: " << page << " / FULL SIZE: " << rangeSize);
    JOX_LOG(LogLevel::Error, "TO WRITE: " << cell << " vs  RECEIVED:" << static_cast<int>(got));
    // The two lines above are logged for every wrong byte; only the long page dump is limited.
    if (pageDumps >= 5)
        return;
    const std::uint64_t pageStart = page * pageSize;
    const std::uint64_t pageEnd = std::min<std::uint64_t>(pageStart + pageSize, size_);
    std::string dump;
    dump.reserve(static_cast<std::size_t>(2 * (pageEnd - pageStart)));
    char hex[3];
    for (std::uint64_t p = pageStart; p < pageEnd; ++p) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<std::uint8_t>(~stored[p])));
        dump += hex;
    }
    JOX_LOG(LogLevel::Error, "PAGE: " << dump);
    ++pageDumps;
}

int DFUBufferReader::compare(const DFUBufferWriter& written, DFUValidationHistory& history) const
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUBufferReader::compare");
    JOX_LOG(LogLevel::Info, "VALIDATION ITER: " << history.currentIteration());

    const std::uint32_t first = written.allowedFirst;
    const std::uint32_t last = written.allowedLast;
    // The range is the region an image may occupy, not just its data, so empty cells are checked
    // too. Both images must cover it, since the loop reads the storage without further bounds
    // checks.
    if (first > last || std::uint64_t{last} >= size_ || std::uint64_t{last} >= written.size()) {
        JOX_LOG(LogLevel::Error, "VALIDATION: read-back image of " << size_ << " bytes does not cover the range "
                                                                   << first << "-" << last);
        // Returns before the history advances, so a refused comparison does not count as a pass.
        return CompareSizeMismatch;
    }

    const std::uint8_t* stored = bytes_->block.data();
    CompareTally tally;
    for (std::uint64_t i = first; i <= last; ++i) {
        const std::uint16_t cell = written.cell(i);
        const std::uint8_t got = static_cast<std::uint8_t>(~stored[i]);
        // A value above 0xFF marks a cell the image leaves empty.
        if (cell > 0xFF) {
            checkBlankCell(i, got, tally);
            continue;
        }
        if (got == cell)
            continue;
        const auto index = static_cast<std::uint32_t>(i);
        judgeAgainstHistory(history, index, got, tally);
        // Recorded for later passes, which look for the same index and value.
        history.report(index, got);
        logWrongByte(i, cell, std::uint64_t{last} - first + 1, written.pageSize(), tally.pageDumps);
        ++tally.wrong;
        // One repeated byte already decides the verdict, so the rest is skipped; the counts in the
        // log then cover only the part examined.
        if (tally.repeated) {
            JOX_LOG(LogLevel::Error, "CONDITIONAL VALIDATION FAILED - at least 1 BYTE was read twice with wrong value!");
            break;
        }
    }
    // Also reached after the early break. Passes over the same unit must share one history object,
    // or the next one has nothing to be judged against.
    history.nextIteration();
    return compareVerdict(tally);
}

} // namespace JOX
