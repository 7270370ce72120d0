#pragma once

#include <core/singleton_jox.h>
#include "image/dfu_hex_record_p.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace JOX {

/// The process-wide collector of the Intel HEX records produced while a
/// unit's memory is read back (`DFUBufferReader::writeHexRecords`).
///
/// The DFU agent activates it (which empties it) before reading a unit's
/// EEPROM, takes the identity record from it and deactivates it (emptying it
/// again) at the end of the element. One upgrade worker uses it at a time;
/// the list itself is guarded, but a pointer from `getIdentityRecord` is
/// valid only until the next `activate`, `deactivate` or `clear`.
class BufferHolder : public SingletonJOX<BufferHolder> {
public:
    BufferHolder() = default;
    virtual ~BufferHolder() = default;

    /// Discards every record and marks the holder active.
    void activate();
    /// Discards every record and marks the holder inactive.
    void deactivate();
    bool isActive() const;

    /// Appends a copy of the record (whether active or not).
    void addRecord(const DFUHexRecord& record);

    /// The data bytes of the eighth record (index 7): the unit's identity
    /// when the EEPROM was read from 0 with blank pages kept. Null, with
    /// ERROR "There is no such record...invalid vector subscript", when fewer
    /// than eight records are held.
    [[nodiscard]] const std::uint8_t* getIdentityRecord() const;

    /// Logs every record as a HEX line at TRACE, then ":00000001FF\r\n".
    /// A record that cannot be formatted logs "Creating line failed!".
    void logRecords() const;

    std::size_t recordCount() const;
    /// A copy of the held records, in the order added.
    std::vector<DFUHexRecord> records() const;
    /// The held records as Intel HEX text: one line per record, each ended by
    /// a line feed, then the end-of-file line. Empty when a record cannot be
    /// formatted.
    std::string hexText() const;

private:
    mutable std::mutex mutex_;
    std::vector<DFUHexRecord> records_;
    bool active_ = false;
};

} // namespace JOX
