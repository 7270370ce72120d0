/*
 * Puts a Slint GUI window into a VST3 host view on X11. attached takes the run loop from the plug
 * frame before it creates the window, and removed destroys the window before it lets that loop go.
 * Sizes travel both ways: onSize carries the host's rectangle to the window, while
 * requestGeometryChange stores a new size in parameters and asks the frame to resize the view. Key
 * presses and releases share one translation step, and a factory function wires view, window,
 * proxy and editor together.
 */
#include <plugin_editor_vst3/slint_gui_editor.h>

#include <plugin_editor_vst3/run_loop_event_loop.h>

#include <plugin_editor/editor_keys.h>
#include <plugin_editor/event_loop_timer_backend.h>
#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/ijox_control_proxy.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <frame_view/app_view.h>
#include <frame_view/ijox_gui_window.h>
#include <plugin_controller/default_plugin_controller.h>
#include <plugin_controller/iplugin_controller.h>
#include <vst3/irun_loop.h>

#include <cstring>

namespace JOX {

using namespace Steinberg;

namespace {
constexpr std::uint32_t ScaleParam = 133;
constexpr std::uint32_t UIModeParam = 142;
} // namespace

SlintGUIEditor::SlintGUIEditor(Vst::EditController* editController, IPluginController* controller, int pluginType)
    : Vst::EditorView(editController)
{
    resizable_ = false;
    attached_ = false;
    DefaultSlintGUI::controller_ = controller;
    mono_ = pluginType == 0;
}

SlintGUIEditor::~SlintGUIEditor()
{
    // A host that releases an attached view without removing it: the GUI
    // part's destructor stops the timers; the run loop goes after them.
    stopTimers();
    dropRunLoop();
}

tresult PLUGIN_API SlintGUIEditor::isPlatformTypeSupported(FIDString type)
{
    if (type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
        return kResultTrue;
    return kInvalidArgument;
}

// Does nothing if a loop is already held or no frame is set. A frame that offers no IRunLoop
// leaves runLoop_ empty, and the view goes on without one.
void SlintGUIEditor::takeRunLoop()
{
    if (runLoop_ || plugFrame_ == nullptr)
        return;
    Linux::IRunLoop* loop = nullptr;
    if (plugFrame_->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || loop == nullptr)
        return;
    runLoop_ = std::make_unique<RunLoopEventLoop>(loop);
    loop->release(); // the event loop keeps its own reference
    timerBackend_ = std::make_unique<EventLoopTimerBackend>(*runLoop_);
    EventLoopTimerBackend::install(*timerBackend_);
    setEventLoop(runLoop_.get());
}

// Order matters: the timer backend was built on the loop, so it is uninstalled and destroyed
// first, then the GUI and the window drop their pointers, and only then is the loop freed. A
// second call merely clears the pointers again.
void SlintGUIEditor::dropRunLoop()
{
    if (timerBackend_) {
        EventLoopTimerBackend::uninstall(*timerBackend_);
        timerBackend_.reset();
    }
    setEventLoop(nullptr);
    if (slintWin_)
        slintWin_->setEventLoop(nullptr); // an open window stops watching the loop that goes
    runLoop_.reset();
}

tresult PLUGIN_API SlintGUIEditor::attached(void* parent, FIDString type)
{
    (void)type;
    JOX_TRACE_SCOPE("JOX::SlintGUIEditor::attached", LogLevel::Info);
    // A torn-down GUI still answers kResultOk, but no window is created and no parent is recorded.
    if (isTornDown()) {
        JOX_LOG(LogLevel::Info, "attached skipped: GUI permanently torn down (AU delete teardown)");
        return kResultOk;
    }
    takeRunLoop();
    create(parent);
    if (slintWin_)
        slintWin_->registerWindowSupervisor(this);
    // After a failed create the run loop stays held; another attached call reuses it, because
    // takeRunLoop then returns early.
    if (!isAttached())
        return kResultFalse;
    rect_ = ViewRect{0, 0, static_cast<int32>(width_), static_cast<int32>(height_)};
    if (plugFrame_ != nullptr)
        plugFrame_->resizeView(this, &rect_);
    systemWindow_ = parent;
    attachedToParent();
    return kResultOk;
}

tresult PLUGIN_API SlintGUIEditor::removed()
{
    // The window goes first, while its event loop still exists.
    destroy();
    dropRunLoop();
    systemWindow_ = nullptr;
    removedFromParent();
    return kResultOk;
}

tresult PLUGIN_API SlintGUIEditor::onWheel(float distance)
{
    (void)distance;
    return kResultFalse;
}

tresult SlintGUIEditor::keyEvent(char16 key, int16 code, bool pressed)
{
    // The translation is told whether a text or number field is being edited, so its answer can
    // depend on that. A key it does not handle returns kResultFalse, which leaves it to the host.
    const auto action = EditorKeys::translate(key, code, pressed, textEditActive_, numericEditActive_);
    if (!action.handled || !slintWin_ || !isAttached())
        return kResultFalse;
    slintWin_->handleKeyEvent(action.text, pressed);
    // When the translation asks for it, a Control release follows the key, sent as released even
    // if the key itself was pressed.
    if (action.releaseControl)
        slintWin_->handleKeyEvent(EditorKeys::keyText(EditorKeys::Control), false);
    return kResultOk;
}

tresult PLUGIN_API SlintGUIEditor::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    (void)modifiers;
    return keyEvent(key, keyCode, true);
}

tresult PLUGIN_API SlintGUIEditor::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    (void)modifiers;
    return keyEvent(key, keyCode, false);
}

tresult PLUGIN_API SlintGUIEditor::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    JOX_LOG(LogLevel::Trace, "onSize - x: " << newSize->right << ", y: " << newSize->bottom);
    const auto w = static_cast<float>(newSize->right - newSize->left);
    const auto h = static_cast<float>(newSize->bottom - newSize->top);
    // Without an attached window only rect_ is updated below; width_, height_ and the stored size
    // keep their values.
    if (isAttached() && slintWin_) {
        width_ = w;
        height_ = h;
        // Position comes from left and top, size from the differences: left 10 and right 810 give
        // x 10 and width 800.
        slintWin_->setGeometry(newSize->left, newSize->top, static_cast<int>(w), static_cast<int>(h));
        if (proxy_)
            proxy_->storeWindowSize(w, h);
        JOX_LOG(LogLevel::Trace, "SIZE requested - x: " << w << ", y: " << h);
    }
    rect_ = *newSize;
    return kResultOk;
}

tresult PLUGIN_API SlintGUIEditor::onFocus(TBool state)
{
    (void)state;
    return kResultOk;
}

tresult PLUGIN_API SlintGUIEditor::canResize()
{
    return resizable_ ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SlintGUIEditor::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    // A non-zero UI mode replaces the host's proposal with the width and height kept in
    // parameters, and the window's minimum is not consulted.
    if (paramPlain(UIModeParam) != 0.0) {
        int widthId = 0;
        int heightId = 0;
        getGUISizeParamIds(widthId, heightId, mono_, true);
        rect->right = static_cast<int32>(static_cast<float>(paramPlain(static_cast<std::uint32_t>(widthId))));
        rect->bottom = static_cast<int32>(static_cast<float>(paramPlain(static_cast<std::uint32_t>(heightId))));
        return kResultOk;
    }
    // Without a window the minimum is 1 by 1. For a view at 0,0 with a minimum width of 400, a
    // proposal of 300 comes back as 400.
    int minW = 1;
    int minH = 1;
    if (slintWin_)
        slintWin_->getMinSize(minW, minH);
    if (rect->right - rect->left < minW)
        rect->right = minW;
    if (rect->bottom - rect->top < minH)
        rect->bottom = minH;
    return kResultOk;
}

void SlintGUIEditor::requestGeometryChange(int width, int height)
{
    JOX_LOG(LogLevel::Info, "request Geometry Change to HOST, x: " << width << ", y: " << height);
    int widthId = 0;
    int heightId = 0;
    // The UI mode is one of the inputs that choose the pair of size parameters. They are written
    // before resizeView, so a host that checks the constraint during that call meets the new
    // values.
    getGUISizeParamIds(widthId, heightId, mono_, paramPlain(UIModeParam) != 0.0);
    if (DefaultSlintGUI::controller_ != nullptr) {
        DefaultSlintGUI::controller_->setGUIParamHumanValue(static_cast<std::uint32_t>(widthId), width);
        DefaultSlintGUI::controller_->setGUIParamHumanValue(static_cast<std::uint32_t>(heightId), height);
    }
    if (resizable_)
        recordSize(width, height);
    rect_ = ViewRect{0, 0, width, height};
    if (plugFrame_ != nullptr)
        plugFrame_->resizeView(this, &rect_);
    JOX_LOG(LogLevel::Info, "request Geometry Change to HOST, DONE.");
}

void SlintGUIEditor::applyScaleFactor()
{
    // A host scale of exactly 1 leaves the window's size and scale as they are.
    if (!slintWin_ || hostScale_ == 1.0f)
        return;
    loadWindowSize();
    float base = getScaleFactor();
    // A stored scale above zero takes precedence over getScaleFactor.
    if (const double stored = paramPlain(ScaleParam); stored > 0)
        base = static_cast<float>(stored);
    if (width_ > 0 && height_ > 0) {
        // A size of 800 by 600 at host scale 1.5 becomes 1200 by 900, with fractions cut off. The
        // scaled result is not written back to width_ and height_ here, so the factor does not
        // pile up through them.
        const int w = static_cast<int>(width_ * hostScale_);
        const int h = static_cast<int>(height_ * hostScale_);
        slintWin_->setGeometry(0, 0, w, h);
        rect_ = ViewRect{0, 0, w, h};
    }
    slintWin_->applyDisplayScaleFactor(hostScale_ * base);
}

tresult PLUGIN_API SlintGUIEditor::queryInterface(const TUID iid, void** obj)
{
    // The scale interface is answered here and everything else by EditorView. The caller receives
    // its own reference, as COM rules demand, and has to release it.
    if (obj != nullptr && iidEqual(iid, editorScaleIid)) {
        addRef();
        *obj = static_cast<IEditorScale*>(this);
        return kResultOk;
    }
    return EditorView::queryInterface(iid, obj);
}

DefaultPluginController* editorControllerCore(Steinberg::Vst::EditController* controller)
{
    // The cast gives null for a null controller as well as for one of another type. Callers must
    // check the result, since newSlintEditorView takes the core by reference.
    auto* core = dynamic_cast<DefaultPluginController*>(controller);
    if (core == nullptr)
        JOX_LOG(LogLevel::Error, "Can't get JOX GUI Controller! Window won't be created!");
    return core;
}

Steinberg::IPlugView* newSlintEditorView(int pluginType, Steinberg::Vst::EditController* controller,
                                         DefaultPluginController& core, std::shared_ptr<IJOXControlProxy> updater,
                                         std::shared_ptr<DefaultGUIEditor> editor)
{
    // The caller receives the view with the reference it was created with. Window, proxy and
    // editor are set before the view is handed out, so attached finds them in place.
    auto* view = new SlintGUIEditor(controller, &core, pluginType);
    view->setSlintWindow(AppViewFactory::get());
    view->setGUIUpdaterProxy(std::move(updater));
    view->setGUIEditor(std::move(editor));
    return view;
}

} // namespace JOX
