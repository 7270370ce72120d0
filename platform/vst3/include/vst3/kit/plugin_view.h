#pragma once
// The plug view base: the view rectangle, the parent window and the host's
// frame; every call on the host's UI thread.

#include <vst3/iplug_view.h>
#include <vst3/kit/fobject.h>

namespace Steinberg {

class CPluginView : public FObject, public IPlugView {
public:
    explicit CPluginView(const ViewRect* rect = nullptr);
    ~CPluginView() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// kNotImplemented: a view says which parents it takes.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    /// Keeps the parent, then attachedToParent().
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    /// Forgets the parent, then removedFromParent().
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float distance) override;
    tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    /// Copies the stored rectangle.
    tresult PLUGIN_API getSize(ViewRect* size) override;
    /// Stores the rectangle.
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API onFocus(TBool state) override;
    /// Keeps the frame (one reference; null forgets it).
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    const ViewRect& getRect() const { return rect_; }
    void setRect(const ViewRect& rect) { rect_ = rect; }
    void* getSystemWindow() const { return systemWindow_; }
    bool isAttached() const { return systemWindow_ != nullptr; }
    IPlugFrame* getFrame() const { return plugFrame_; }

    virtual void attachedToParent() {}
    virtual void removedFromParent() {}

protected:
    ViewRect rect_;
    void* systemWindow_ = nullptr;
    IPlugFrame* plugFrame_ = nullptr;
};

} // namespace Steinberg
