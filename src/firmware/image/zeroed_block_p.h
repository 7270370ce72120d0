#pragma once
// One zero-filled allocation for a memory image. Large blocks come straight
// from the kernel as untouched zero pages, so an image pays only for the
// pages it writes; the images keep their values complemented so that zero
// means "empty" (writer) or 0xFF (reader).
//
// Blocks of 2 MiB and more are mapped at a 2 MiB boundary and offered to the
// kernel for huge pages: a firmware image written from end to end then costs
// a page fault per 2 MiB instead of one per 4 KiB, which is most of a load's
// time when faults are dear (virtual machines).

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace JOX::detail {

template <class T>
class ZeroedBlock {
public:
    ZeroedBlock() = default;
    ~ZeroedBlock() { release(); }
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;

    /// Replaces the block with `count` zeroed elements; false (and no block)
    /// when count is 0 or the memory cannot be had.
    bool allocate(std::size_t count)
    {
        release();
        if (count == 0 || count > SIZE_MAX / sizeof(T))
            return false;
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= hugePage)
            return map(bytes);
        data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
        return data_ != nullptr;
    }

    T* data() const { return data_; }

private:
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    bool map(std::size_t bytes)
    {
        const std::size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
        void* area = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return false;
        // Keep the 2 MiB aligned part, give the rest back.
        const auto start = reinterpret_cast<std::uintptr_t>(area);
        const std::uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
        if (aligned > start)
            ::munmap(area, aligned - start);
        if (const std::size_t tail = start + length + hugePage - (aligned + length); tail > 0)
            ::munmap(reinterpret_cast<void*>(aligned + length), tail);
        // Only advice: without huge pages the block works the same.
        (void)::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        data_ = reinterpret_cast<T*>(aligned);
        mappedLength_ = length;
        return true;
    }

    void release()
    {
        if (mappedLength_ > 0)
            ::munmap(data_, mappedLength_);
        else
            std::free(data_);
        data_ = nullptr;
        mappedLength_ = 0;
    }

    T* data_ = nullptr;
    std::size_t mappedLength_ = 0;
};

} // namespace JOX::detail
