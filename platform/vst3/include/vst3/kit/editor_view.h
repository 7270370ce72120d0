#pragma once
// A plug view made for an edit controller: tells it when the view is
// attached to and removed from its parent.

#include <vst3/kit/edit_controller.h>
#include <vst3/kit/plugin_view.h>

namespace Steinberg::Vst {

class EditorView : public CPluginView {
public:
    /// Holds one reference to `controller` for the view's lifetime.
    explicit EditorView(EditController* controller, const ViewRect* size = nullptr);
    ~EditorView() override;

    EditController* getController() const { return controller_; }

    /// controller->editorAttached(this).
    void attachedToParent() override;
    /// controller->editorRemoved(this).
    void removedFromParent() override;

private:
    EditController* controller_;
};

} // namespace Steinberg::Vst
