/*
 * Puts the plug-in's editor into the window an AAX host supplies and carries sizes, keys and
 * parameter clicks between the two. When a container arrives, the effect builds an editor if it
 * has none and attaches it to the parent window and to the controller reached through the effect
 * parameters. Resize requests go up from the editor through the effect to the host's container,
 * and an accepted size comes back down. Key events go up as well and are remembered until a
 * parameter click needs the modifiers.
 */
#include <plugin_aax/gui_effect.h>

#include <plugin_aax/contracts.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <frame_view/app_view.h>
#include <frame_view/ijox_gui_window.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/ijox_control_proxy.h>
#include <plugin_model/default_parameter_config.h>

#include <atomic>
#include <cstdint>

namespace JOX {

namespace {
// Shared by every editor and effect in the process. One opening normally takes two numbers, such
// as 1 in CreateEffectView and 2 in attached, so interleaved log lines can be told apart.
std::atomic<std::uint32_t> attachSequence{0};
/// The key text of Ctrl as the window knows it.
const std::string CtrlKey(1, static_cast<char>(0x11));
} // namespace

AAXSlintEditor::AAXSlintEditor(SlintGUIEffect& owner, bool mono) : owner_(owner)
{
    setMono(mono);
}

// Serves both a first container and one handed over while still attached. The in-progress flag
// goes up before any teardown or creation, so a nested call returns at once instead of building a
// second view.
void AAXSlintEditor::attached(void* parent, IPluginController* controller)
{
    const std::uint32_t seq = ++attachSequence;
    JOX_TRACE_SCOPE("AAXGUIEditor::attached", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "VIEW_ATTACH seq=" << seq << " AAX attached begin _attached=" << isAttached()
                                               << " inProgress=" << isAttachInProgress());
    if (isAttachInProgress()) {
        JOX_LOG(LogLevel::Info, "VIEW_ATTACH seq=" << seq << " AAX attached skipped (re-entrant attach in progress)");
        return;
    }
    setAttachInProgress(true);
    const bool reattach = isAttached();
    if (reattach) {
        JOX_LOG(LogLevel::Info, "AAXGUIEditor::attached: view re-created without removed(), tearing down previous GUI");
        teardownAttachedView();
    }
    setController(controller);
    loadWindowSize();
    if (reattach) {
        // The window opens first; the editor is bound to the controller
        // before the controller's steps run on it.
        JOX_LOG(LogLevel::Info, "VIEW_ATTACH seq=" << seq << " AAX re-attach path: create(defer) -> finishControllerAttach");
        create(parent, true);
        if (guiEditor_)
            guiEditor_->attachController(controller);
        finishControllerAttach();
    } else {
        // A first attach runs the other way round: the editor has its controller before the window
        // is created, and nothing is deferred.
        if (guiEditor_)
            guiEditor_->attachController(controller);
        create(parent, false);
    }
    if (getSlintWindow())
        getSlintWindow()->registerCustomKeyHandler(this);
    JOX_LOG(LogLevel::Info, "VIEW_ATTACH seq=" << seq << " AAX attached end _attached=" << isAttached());
    setAttachInProgress(false);
}

void AAXSlintEditor::removed()
{
    JOX_TRACE_SCOPE("AAXGUIEditor::removed", LogLevel::Info);
    // The window object may outlive this editor: it must not call back.
    if (getSlintWindow())
        getSlintWindow()->registerCustomKeyHandler(nullptr);
    destroy();
}

bool AAXSlintEditor::isAltKeyDown()
{
    return owner_.isAltKeyDown();
}

void AAXSlintEditor::onKeyEvent(std::string text, bool pressed)
{
    owner_.onKeyEvent(text, pressed);
}

// Records the size even when no view is attached; only the geometry call needs one. That call
// drops fractions: a width of 800.7 sets 800, while width_ keeps the fraction.
bool AAXSlintEditor::onSize(double width, double height)
{
    JOX_LOG(LogLevel::Info, "onSize - x: " << width << ", y: " << height);
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    if (isAttached() && getSlintWindow())
        getSlintWindow()->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(height));
    if (getProxy())
        getProxy()->storeWindowSize(width_, height_);
    return true;
}

bool AAXSlintEditor::getSize(double& width, double& height) const
{
    width = getWidth();
    height = getHeight();
    return true;
}

void AAXSlintEditor::requestGeometryChange(int width, int height)
{
    (void)owner_.requestResizeFromHost(static_cast<float>(width), static_cast<float>(height));
}

bool AAXSlintEditor::onHostParamEdit(std::uint32_t paramId, bool editing)
{
    return owner_.onHostParamEdit(paramId, editing);
}

SlintGUIEffect::SlintGUIEffect(std::int32_t layout, AAXEditorFactory makeParts)
    : layout_(layout), makeParts_(makeParts)
{
}

// Covers an effect destroyed without DeleteViewContainer; after that call editor_ is null and
// nothing is left to do here.
SlintGUIEffect::~SlintGUIEffect()
{
    if (editor_)
        editor_->removed();
}

AAX_IEffectGUI* SlintGUIEffect::Create(std::int32_t layout, AAXEditorFactory makeParts)
{
    return new SlintGUIEffect(layout, makeParts);
}

// The parameters object implements this interface beside the AAX one, hence the cast across. The
// result is null when the object lacks the interface, so callers have to check it.
IAAXGUIControlProvider* SlintGUIEffect::provider() const
{
    return dynamic_cast<IAAXGUIControlProvider*>(GetEffectParameters());
}

AAX::Result SlintGUIEffect::GetViewSize(AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    double width = width_;
    double height = height_;
    if (editor_)
        (void)editor_->getSize(width, height);
    size->horz = static_cast<float>(width);
    size->vert = static_cast<float>(height);
    JOX_LOG(LogLevel::Info, "View size requested - x: " << size->horz << ", y: " << size->vert);
    return AAX_SUCCESS;
}

void SlintGUIEffect::CreateViewContainer()
{
    AAX_IViewContainer* container = GetViewContainer();
    // On this platform the host's window is an X11 window id.
    if (container == nullptr || container->GetType() != AAX::ViewContainerX11Window)
        return;
    CreateEffectView(container->GetPtr());
}

void SlintGUIEffect::CreateEffectView(void* parent)
{
    const std::uint32_t seq = ++attachSequence;
    JOX_TRACE_SCOPE("JOX::SlintGUIEffect::CreateEffectView", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "VIEW_ATTACH seq=" << seq << " CreateEffectView parent=" << parent);
    IAAXGUIControlProvider* controls = provider();
    IPluginController* controller = controls != nullptr ? controls->getPluginController() : nullptr;
    if (controller == nullptr || makeParts_ == nullptr) {
        JOX_LOG(LogLevel::Error, "No controller to attach the editor to.");
        return;
    }
    // The first container after a removal gets a new editor; the same
    // editor takes a container given again without a removal.
    if (!editor_) {
        // The parts go in before attached(), which already uses the window and the GUI editor.
        // Only layout 0 makes the editor mono.
        editor_ = std::make_unique<AAXSlintEditor>(*this, layout_ == 0);
        const AAXEditorParts parts = makeParts_(controller);
        editor_->setSlintWindow(AppViewFactory::get());
        editor_->setGUIUpdaterProxy(parts.proxy);
        editor_->setGUIEditor(parts.editor);
    }
    editor_->attached(parent, controller);
    if (const auto& window = editor_->getSlintWindow())
        window->registerWindowSupervisor(editor_.get());
    // Read back after the attach, which loads the window size, so that GetViewSize can still
    // answer once the editor is gone.
    width_ = editor_->getWidth();
    height_ = editor_->getHeight();
    // controls cannot be null here: without it controller would be null too, and the function
    // would have returned above.
    if (IGUIController* gui = controls->getGUIController())
        gui->refreshGUIConfiguration();
}

void SlintGUIEffect::DeleteViewContainer()
{
    if (IAAXGUIControlProvider* controls = provider()) {
        if (IPluginController* controller = controls->getPluginController()) {
            controller->unregisterGUIUpdater();
            controller->unregisterNotifyManager();
        }
    }
    if (editor_) {
        editor_->removed();
        editor_.reset();
    }
    // A key released after the window is gone is not seen here, so a held flag would carry over
    // into the next window.
    ctrlHeld_ = false;
    superHeld_ = false;
}

// The host decides first: a missing container or a refusal returns false and leaves the stored
// size and the editor untouched. Only an accepted size is stored and passed down to the editor.
bool SlintGUIEffect::requestResizeFromHost(float width, float height)
{
    JOX_LOG(LogLevel::Info, "Request resize from Host - x: " << width << ", y: " << height);
    AAX_IViewContainer* container = GetViewContainer();
    if (container == nullptr)
        return false;
    // AAX_Point takes the vertical extent first: a request for 800 by 600 becomes {600, 800}.
    AAX_Point size{height, width};
    if (container->SetViewSize(size) != AAX_SUCCESS)
        return false;
    width_ = width;
    height_ = height;
    return editor_ ? editor_->onSize(width, height) : true;
}

void SlintGUIEffect::onKeyEvent(const std::string& text, bool pressed)
{
    if (text == CtrlKey)
        ctrlHeld_ = pressed;
    else if (text.empty())
        superHeld_ = pressed;
}

bool SlintGUIEffect::isAltKeyDown() const
{
    AAX_IViewContainer* container = GetViewContainer();
    std::uint32_t modifiers = 0;
    if (container == nullptr || container->GetModifiers(&modifiers) != AAX_SUCCESS)
        return false;
    return (modifiers & AAX::ModifierAlt) != 0;
}

// Offers the start of an edit to the host as a parameter click when Alt, Ctrl and Super are all
// held; the end of an edit returns false. Alt has to come from the container, while the other two
// have a fallback: a container reporting Alt alone still passes if both held flags are set.
bool SlintGUIEffect::onHostParamEdit(std::uint32_t paramId, bool begin)
{
    AAX_IViewContainer* container = GetViewContainer();
    if (container == nullptr || !begin)
        return false;
    // Starts at zero because the query's result is ignored: a failure that writes nothing then
    // reads as no modifiers.
    std::uint32_t modifiers = 0;
    (void)container->GetModifiers(&modifiers);
    const bool alt = (modifiers & AAX::ModifierAlt) != 0;
    // A container may not see the window's own keys: those count too.
    const bool ctrl = (modifiers & AAX::ModifierCtrl) != 0 || ctrlHeld_;
    const bool super = (modifiers & AAX::ModifierSuper) != 0 || superHeld_;
    JOX_LOG(LogLevel::Trace, "ALT " << alt << ", ctrl: " << ctrl << ", command: " << super);
    if (!(alt && ctrl && super))
        return false;
    IAAXGUIControlProvider* controls = provider();
    IPluginController* controller = controls != nullptr ? controls->getPluginController() : nullptr;
    DefaultParameterConfig description;
    if (controller == nullptr || !controller->getParameterConfig(paramId, description) ||
        description.getShortName().empty())
        return false;
    (void)container->HandleParameterMouseDown(description.getShortName().c_str(), modifiers);
    // The window must not keep Ctrl held once the host took the click.
    if (editor_ && editor_->getSlintWindow())
        editor_->getSlintWindow()->handleKeyEvent(CtrlKey, false);
    return true;
}

} // namespace JOX
