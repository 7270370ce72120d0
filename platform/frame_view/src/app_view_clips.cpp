// The clip indicators of the window's meters.
#include <frame_view/app_view.h>

#include <string>

void AppView::setClipState(std::uint32_t index, std::uint32_t meterId, bool clipping)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A float like the meters' levels: the panel draws a lit indicator as a
    // full bar.
    store_.set("clip." + std::to_string(meterId) + '.' + std::to_string(index), clipping ? 1.0f : 0.0f);
}
