#include <manager_ui/plugin_window_frame.h>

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

tresult PLUGIN_API PluginWindowFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    const int width = newSize->right - newSize->left;
    const int height = newSize->bottom - newSize->top;
    if (width <= 0 || height <= 0)
        return kInvalidArgument;
    if (!fit_ || !fit_(width, height))
        return kResultFalse;
    view->onSize(newSize);
    return kResultOk;
}

} // namespace JOX
