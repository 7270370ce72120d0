#pragma once

#include <cstdlib>
#include <memory>

namespace JOX {

/// Deleter of frame buffers that are malloc() blocks (frames assembled by
/// hand; `FrameWriter` takes its blocks from `FramePool`).
struct CustomFree {
    void operator()(char* block) const noexcept { std::free(block); }
};

/// A serialized frame: shared, released by whoever holds the last share, on
/// any thread.
using FramePtr = std::shared_ptr<char>;

} // namespace JOX
