// A plug-in-like module: it carries a frame pool of its own, as every
// plug-in does. The frame pool tests load it, let it build frames and
// unload it.
#include <unit/frame_pool.h>

#include <cstddef>
#include <vector>

extern "C" __attribute__((visibility("default"))) std::size_t poolModuleBuildFrames(unsigned count)
{
    std::vector<JOX::FramePtr> frames;
    for (unsigned i = 0; i < count; ++i)
        frames.push_back(JOX::FramePool::acquire(JOX::FramePool::MaxPooledFrameSize));
    return JOX::FramePool::capacity();
}
