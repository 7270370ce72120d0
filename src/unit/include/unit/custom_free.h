#pragma once

#include <cstdlib>
#include <memory>

namespace JOX {

/// Deleter of frame buffers: frames are single malloc() blocks, released by
/// whoever holds the last share.
struct CustomFree {
    void operator()(char* block) const noexcept { std::free(block); }
};

/// A serialized frame: shared, released with `CustomFree`.
using FramePtr = std::shared_ptr<char>;

} // namespace JOX
