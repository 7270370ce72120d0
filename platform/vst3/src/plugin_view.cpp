/*
 * Gives an editor view its default behaviour: it stores the parent window, the size and a counted
 * reference to the host's frame, and declines keys, wheel, focus and resizing. attached() and
 * removed() update systemWindow_ first and then call attachedToParent() or removedFromParent(),
 * where the actual view work belongs.
 */
#include <vst3/kit/plugin_view.h>

namespace Steinberg {

CPluginView::CPluginView(const ViewRect* rect)
{
    if (rect != nullptr)
        rect_ = *rect;
}

CPluginView::~CPluginView()
{
    if (plugFrame_ != nullptr)
        plugFrame_->release();
}

tresult PLUGIN_API CPluginView::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IPlugView>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API CPluginView::isPlatformTypeSupported(FIDString)
{
    // No window type is accepted by default; a concrete view has to answer for the types it can be
    // opened in.
    return kNotImplemented;
}

tresult PLUGIN_API CPluginView::attached(void* parent, FIDString)
{
    systemWindow_ = parent;
    attachedToParent();
    return kResultOk;
}

tresult PLUGIN_API CPluginView::removed()
{
    // Cleared before the hook runs, so removedFromParent() can no longer read the old window from
    // systemWindow_.
    systemWindow_ = nullptr;
    removedFromParent();
    return kResultOk;
}

tresult PLUGIN_API CPluginView::onWheel(float)
{
    return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyDown(char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyUp(char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API CPluginView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    *size = rect_;
    return kResultTrue;
}

tresult PLUGIN_API CPluginView::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    rect_ = *newSize;
    return kResultTrue;
}

tresult PLUGIN_API CPluginView::onFocus(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API CPluginView::setFrame(IPlugFrame* frame)
{
    // Retaining first keeps the frame alive when the host sets the same one twice; null just drops
    // the old frame.
    if (frame != nullptr)
        frame->addRef();
    if (plugFrame_ != nullptr)
        plugFrame_->release();
    plugFrame_ = frame;
    return kResultTrue;
}

tresult PLUGIN_API CPluginView::canResize()
{
    return kResultFalse;
}

tresult PLUGIN_API CPluginView::checkSizeConstraint(ViewRect*)
{
    return kResultFalse;
}

} // namespace Steinberg
