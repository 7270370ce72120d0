/*
 * Keeps a list of Intel HEX records and an active flag behind one mutex. activate and deactivate
 * both empty the list and differ only in the flag, which does not influence the other methods'
 * work on the list. Each method holds the lock for its whole run, so none calls another locking
 * method, which would deadlock.
 */
#include "image/buffer_holder_p.h"

#include "log_p.h"

namespace JOX {

void BufferHolder::activate()
{
    JOX_TRACE_SCOPE("JOX::BufferHolder::activate", LogLevel::Info);
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
    active_ = true;
}

void BufferHolder::deactivate()
{
    JOX_TRACE_SCOPE("JOX::BufferHolder::deactivate", LogLevel::Info);
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
    active_ = false;
}

bool BufferHolder::isActive() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void BufferHolder::addRecord(const DFUHexRecord& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
}

// The pointer leads into the list and is used after the lock is released. Adding a record can move
// the list's storage, so use or copy the bytes before that.
const std::uint8_t* BufferHolder::getIdentityRecord() const
{
    constexpr std::size_t identityIndex = 7;
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.size() <= identityIndex) {
        JOX_LOG(LogLevel::Error, "There is no such record..."
                                     << "invalid vector subscript");
        return nullptr;
    }
    return records_[identityIndex].data.data();
}

void BufferHolder::logRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string line;
    // Formats a copy, so the held records cannot be altered by it.
    for (DFUHexRecord record : records_) {
        if (record.formatLine(line))
            JOX_LOG(LogLevel::Trace, line);
        else
            JOX_LOG(LogLevel::Error, "Creating line failed!");
    }
    JOX_LOG(LogLevel::Trace, DFUHexRecord::EndOfFileLine << "\r\n");
}

std::size_t BufferHolder::recordCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

std::vector<DFUHexRecord> BufferHolder::records() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::string BufferHolder::hexText() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    std::string line;
    for (DFUHexRecord record : records_) {
        // One bad record voids the whole text, so a caller does not get HEX with a line missing.
        if (!record.formatLine(line))
            return std::string();
        if (line.empty())
            continue;
        text += line;
        text += '\n';
    }
    text += DFUHexRecord::EndOfFileLine;
    text += '\n';
    return text;
}

} // namespace JOX
