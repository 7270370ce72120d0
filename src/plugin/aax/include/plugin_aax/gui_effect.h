#pragma once
// The GUI object of an AAX instance: the product's editor window in the
// host's view container. Each container the host gives gets an editor of
// its own, so a view removed by the host can be shown again in the next
// container.

#include <aax/effect_gui.h>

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

/// The editor of one view container.
class AAXSlintEditor : public DefaultSlintGUI {
public:
    AAXSlintEditor(SlintGUIEffect& owner, bool mono);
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
};

} // namespace JOX
