#pragma once

#include <plugin_controller/editor_scale.h>
#include <plugin_editor/default_slint_gui.h>

#include <vst3/kit/editor_view.h>

#include <memory>

namespace JOX {

class DefaultGUIEditor;
class DefaultPluginController;
class EventLoopTimerBackend;
class IJOXControlProxy;
class IPluginController;
class RunLoopEventLoop;

/// Lets a program that builds the view change whether the host may resize it.
class ISlintGUI {
public:
    virtual ~ISlintGUI() = default;
    virtual void setResizable(bool resizable) = 0;
};

/// The VST3 editor view of the plug-ins: the host's plug-view calls become
/// operations of the editor host (`DefaultSlintGUI`) and of its window; the
/// window's size requests go to the host's frame. The parent is an X11
/// window id ("X11EmbedWindowID"). While attached, the host's run loop
/// (asked of the frame) is the window's event loop and the timer service's
/// message-loop backend, so every timer of the plug-in ticks on the host's
/// UI thread. A removed view never opens again; hosts get a new view for
/// every opening. Built non-resizable. Reference counted (the kit's view
/// base): starts at 1, the last `release` deletes it. The edit controller
/// hears `editorAttached` and `editorRemoved` through the kit.
///
/// Threads: the host's UI thread; the window calls back on it.
class SlintGUIEditor : public Steinberg::Vst::EditorView,
                       public DefaultSlintGUI,
                       public ISlintGUI,
                       public IEditorScale {
public:
    /// `editController` (may be null; one reference kept while the view
    /// lives); `controller` its core; `pluginType` 0 is mono.
    SlintGUIEditor(Steinberg::Vst::EditController* editController, IPluginController* controller, int pluginType);

    /// Whether the editor opened (the GUI part's state, not only a parent).
    bool isAttached() const { return DefaultSlintGUI::isAttached(); }

    /// Also answers `editorScaleIid` (the embedding program's scale).
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IJOXGUIWindowSupervisor
    void requestGeometryChange(int width, int height) override;
    void textEditNotification(bool active) override { textEditActive_ = active; }
    void numericEditNotification(bool active) override { numericEditActive_ = active; }

    // ISlintGUI
    void setResizable(bool resizable) override { resizable_ = resizable; }

    /// The scale of a program that embeds the view (x > 0, else 1).
    void setScaleFactor(float x) { hostScale_ = x > 0 ? x : 1.0f; }
    /// Sizes the window at the embedding program's scale.
    void applyScaleFactor();

    // IEditorScale
    void setHostScale(float x) override { setScaleFactor(x); }
    void applyHostScale() override { applyScaleFactor(); }

    bool hasRunLoop() const { return eventLoop_ != nullptr; }

private:
    ~SlintGUIEditor() override;
    Steinberg::tresult keyEvent(Steinberg::char16 key, Steinberg::int16 code, bool pressed);
    void takeRunLoop();
    void dropRunLoop();

    float hostScale_ = 1.0f;
    bool textEditActive_ = false;
    bool numericEditActive_ = false;
    std::unique_ptr<RunLoopEventLoop> runLoop_;
    std::unique_ptr<EventLoopTimerBackend> timerBackend_;
};

/// The controller core behind `controller`, or an ERROR line and null when
/// it is not one.
DefaultPluginController* editorControllerCore(Steinberg::Vst::EditController* controller);

/// A new view (one reference, the caller's) over `core` with a new window
/// of the window library and `proxy` as the window's updater and editor.
Steinberg::IPlugView* newSlintEditorView(int pluginType, Steinberg::Vst::EditController* controller,
                                         DefaultPluginController& core, std::shared_ptr<IJOXControlProxy> updater,
                                         std::shared_ptr<DefaultGUIEditor> editor);

/// A product's editor for one opening: the view over the editor host, a
/// new window of the window library and a new `WidgetProxy` over the
/// controller core, wired together. `controller` must also be the
/// controller core (else an ERROR line and null); `pluginType` 0 makes the
/// mono layout. Host's UI thread.
template <class WidgetProxy>
Steinberg::IPlugView* makeSlintEditorView(int pluginType, Steinberg::Vst::EditController* controller)
{
    DefaultPluginController* core = editorControllerCore(controller);
    if (core == nullptr)
        return nullptr;
    auto proxy = std::make_shared<WidgetProxy>(core);
    return newSlintEditorView(pluginType, controller, *core, proxy, proxy);
}

} // namespace JOX
