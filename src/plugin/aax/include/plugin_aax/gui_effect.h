#pragma once
// The GUI object of an AAX instance: the product's editor window in the
// host's view container. A container given again without a removal reopens
// the same editor in it (partial teardown, deferred create, controller
// bind, finish); a removed view is destroyed fully, and the next container
// gets a new editor, so a removed view can be shown again.

#include <aax/effect_gui.h>

#include <frame_view/ijox_custom_key_handler.h>
#include <plugin_editor/default_slint_gui.h>

#include <cstdint>
#include <memory>

namespace JOX {

class DefaultGUIEditor;
class IAAXGUIControlProvider;
class IJOXControlProxy;
class IPluginController;

/// The product's part of an editor: its widget proxy and the proxy's GUI
/// editor (often the same object).
struct AAXEditorParts {
    std::shared_ptr<IJOXControlProxy> proxy;
    std::shared_ptr<DefaultGUIEditor> editor;
};
using AAXEditorFactory = AAXEditorParts (*)(IPluginController* controller);

class SlintGUIEffect;

/// The editor of the view containers between two removals.
class AAXSlintEditor : public IJOXCustomKeyHandler, public DefaultSlintGUI {
public:
    AAXSlintEditor(SlintGUIEffect& owner, bool mono);
    /// Opens the window in `parent` bound to `controller`: a first attach,
    /// or, when still attached, the re-attach path. A nested call while an
    /// attach runs is skipped.
    void attached(void* parent, IPluginController* controller);
    /// The host removed the view: the full teardown.
    void removed();
    // IJOXCustomKeyHandler: the effect keeps the key state.
    bool isAltKeyDown() override;
    void onKeyEvent(std::string text, bool pressed) override;
    /// Stores the size; moves the window when attached.
    bool onSize(double width, double height);
    bool getSize(double& width, double& height) const;
    // The window's size request goes to the host first.
    void requestGeometryChange(int width, int height) override;
    bool onHostParamEdit(std::uint32_t paramId, bool editing) override;
    // The host sends no keys to the editor: nothing to route.
    void textEditNotification(bool) override {}
    void numericEditNotification(bool) override {}

private:
    SlintGUIEffect& owner_;
};

class SlintGUIEffect : public AAX_CEffectGUI {
public:
    SlintGUIEffect(std::int32_t layout, AAXEditorFactory makeParts);
    ~SlintGUIEffect() override;

    /// The GUI procedure of a product: a new object for the GUI layout.
    static AAX_IEffectGUI* Create(std::int32_t layout, AAXEditorFactory makeParts);

    AAX::Result GetViewSize(AAX_Point* size) const override;

    /// Opens the editor in `parent` (an X11 window id).
    void CreateEffectView(void* parent);
    /// Asks the host for the size; false (nothing changed) when it refuses.
    bool requestResizeFromHost(float width, float height);
    /// The host's automation shortcut: Ctrl+Alt+Super on a control hands
    /// the click to the host. True when it did.
    bool onHostParamEdit(std::uint32_t paramId, bool begin);

    AAXSlintEditor* editor() const { return editor_.get(); }

    /// The window's own modifier keys, for hosts whose container does not
    /// report them: Ctrl as "\x11", Super as an empty text.
    void onKeyEvent(const std::string& text, bool pressed);
    bool isAltKeyDown() const;
    bool ctrlHeld() const { return ctrlHeld_; }
    bool superHeld() const { return superHeld_; }

protected:
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    IAAXGUIControlProvider* provider() const;

    const std::int32_t layout_;
    const AAXEditorFactory makeParts_;
    std::unique_ptr<AAXSlintEditor> editor_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    bool ctrlHeld_ = false;
    bool superHeld_ = false;
};

} // namespace JOX
