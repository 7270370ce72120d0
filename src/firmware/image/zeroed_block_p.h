#pragma once
// One zero-filled allocation for a memory image. Large blocks come straight
// from the kernel as untouched zero pages, so an image pays only for the
// pages it writes; the images keep their values complemented so that zero
// means "empty" (writer) or 0xFF (reader).

#include <cstddef>
#include <cstdlib>

namespace JOX::detail {

template <class T>
class ZeroedBlock {
public:
    ZeroedBlock() = default;
    ~ZeroedBlock() { std::free(data_); }
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;

    /// Replaces the block with `count` zeroed elements; false (and no block)
    /// when count is 0 or the memory cannot be had.
    bool allocate(std::size_t count)
    {
        std::free(data_);
        data_ = nullptr;
        if (count == 0)
            return false;
        data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
        return data_ != nullptr;
    }

    T* data() const { return data_; }

private:
    T* data_ = nullptr;
};

} // namespace JOX::detail
