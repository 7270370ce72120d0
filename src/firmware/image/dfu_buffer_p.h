#pragma once

#include <cstdint>

namespace JOX {

/// Common part of the memory images of the DFU library: the size and page
/// size of the image and the index ranges that the library reads and writes.
///
/// Indices are buffer indices (0 .. size − 1); `addressOffset` is the device
/// address that index 0 stands for. The ranges are plain fields: the loader,
/// the procedures and the image reader and writer narrow them in turn. An
/// image is used by one thread at a time. Not copyable.
class DFUBuffer {
public:
    virtual ~DFUBuffer();

    DFUBuffer(const DFUBuffer&) = delete;
    DFUBuffer& operator=(const DFUBuffer&) = delete;

    /// Number of cells (writer) or bytes (reader); 0 before allocation.
    std::uint64_t size() const { return size_; }
    /// Page size of the target memory in bytes.
    std::uint64_t pageSize() const { return pageSize_; }

    /// The block in transfer (image reader and writer).
    std::uint32_t cursorStart = 0;
    std::uint32_t cursorEnd = 0;
    /// Writer: the lowest and highest index that holds data (dataFirst all
    /// ones while none). Reader: the range that is read and written out.
    std::uint32_t dataFirst = 0;
    std::uint32_t dataLast = 0;
    /// The region an image may occupy; validation compares exactly it.
    std::uint32_t allowedFirst = 0;
    std::uint32_t allowedLast = 0;
    /// Device address of index 0.
    std::uint32_t addressOffset = 0;

protected:
    DFUBuffer() = default;

    std::uint64_t size_ = 0;
    std::uint64_t pageSize_ = 0;
};

} // namespace JOX
