#include <manager_ui/plugin_window_frame.h>

#include <core/logger/log.h>

namespace JOX {

using namespace Steinberg;

PluginWindowFrame::PluginWindowFrame(Linux::IRunLoop* runLoop, FitWindows fit)
    : runLoop_(runLoop), fit_(std::move(fit))
{
    if (runLoop_ != nullptr)
        runLoop_->addRef();
}

PluginWindowFrame::~PluginWindowFrame()
{
    if (runLoop_ != nullptr)
        runLoop_->release();
}

tresult PLUGIN_API PluginWindowFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IPlugFrame>(this, iid, obj))
        return kResultOk;
    // The run loop is the host's one: the editor's timers and descriptors
    // keep running when it moves between windows.
    if (runLoop_ != nullptr && iidEqual(iid, Linux::IRunLoop::iid)) {
        runLoop_->addRef();
        *obj = runLoop_;
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

namespace {

constexpr int32 smallestSide = 16;
constexpr int32 largestSide = 16384;

bool usable(const ViewRect& rect)
{
    const int32 width = rect.right - rect.left;
    const int32 height = rect.bottom - rect.top;
    return rect.left == 0 && rect.top == 0 && width >= smallestSide && width <= largestSide &&
           height >= smallestSide && height <= largestSide;
}

} // namespace

tresult PLUGIN_API PluginWindowFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (newSize == nullptr)
        return kResultFalse;
    // A request out of bounds falls back to the size the view reports; a
    // window of 0 or 100000 pixels helps nobody.
    ViewRect rect = *newSize;
    if (!usable(rect) && (view == nullptr || view->getSize(&rect) != kResultOk || !usable(rect))) {
        JOX_LOG(LogLevel::Warning, "PluginWindowFrame::resizeView REJECTED invalid newSize: ("
                                       << newSize->left << "," << newSize->top << " "
                                       << newSize->right - newSize->left << "x" << newSize->bottom - newSize->top
                                       << ")");
        return kResultFalse;
    }
    if (!fit_ || !fit_(rect.right, rect.bottom))
        return kResultFalse;
    if (view != nullptr)
        view->onSize(&rect);
    return kResultOk;
}

} // namespace JOX
