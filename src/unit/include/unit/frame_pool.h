#pragma once

#include <unit/custom_free.h>

#include <cstddef>
#include <cstdint>

namespace JOX {

/// Where frame blocks come from. Frames of up to `MaxPooledFrameSize` bytes
/// (parameter changes, requests, short lists) take a block from a
/// process-wide pool that holds the shared pointer's count and the frame bytes
/// together, so building such a frame does not allocate once the pool has
/// grown to the number of frames alive at once. Larger frames are one heap
/// block each.
///
/// Threads: any thread may take a block and any thread may release the last
/// share of a frame (the runtime may hold a frame after the send call that
/// serialized it). Taking and returning a pooled block is lock-free: a thread
/// never waits for another, so the audio thread may build frames. The pool
/// grows (allocates) only when every block is in use, and does not shrink: its
/// size is the largest number of small frames that were alive at once. Its
/// blocks are freed at the end of the process, or when the module carrying it
/// is unloaded, if no frame holds one then.
class FramePool {
public:
    /// The largest frame a pooled block holds (header included).
    static constexpr std::uint32_t MaxPooledFrameSize = 64;
    /// The most pooled blocks there will ever be; past them small frames are
    /// heap blocks like large ones.
    static constexpr std::size_t MaxPooledFrames = 64 * 1024;

    /// A frame block of `size` bytes with undefined contents, released by the
    /// last share on any thread. Empty when no memory is left.
    static FramePtr acquire(std::uint32_t size) noexcept;

    /// Grows the pool (allocating) until `frames` small frames can be alive
    /// at once without an allocation; for start-up, before the audio thread
    /// sends. Bounded by `MaxPooledFrames`.
    static void reserve(std::size_t frames) noexcept;

    /// The number of pooled blocks, in use or free.
    static std::size_t capacity() noexcept;
};

} // namespace JOX
