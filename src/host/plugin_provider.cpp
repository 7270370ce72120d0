/*
 * Creates a VST3 component and its edit controller from a module's factory, shows the editor view
 * and shuts everything down in order. setupPlugin has to run first, because the editor and the
 * parameter access both depend on the controller it obtains. That controller may be the component
 * itself or a separate object, and terminate has to tell the two cases apart. The JOX controller
 * interface is looked up on first use and cached without a reference of its own, so it is valid
 * only until terminate.
 */
#include <host/plugin_provider.h>

#include <core/logger/log.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_controller/plugin_controller_iid.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <algorithm>

namespace Steinberg::Vst {

namespace LogLevel = JOX::LogLevel;

// Only stores its arguments; no plug-in object exists until setupPlugin is called.
PluginProvider::PluginProvider(IPluginFactory* factory, const PClassInfo2& classInfo, FUnknown* hostContext,
                               int mode, std::uint32_t leftId, std::uint32_t rightId, std::uint16_t hwType,
                               std::uint16_t hwVersion)
    : factory_(factory), classInfo_(classInfo), hostContext_(hostContext), mode_(mode), leftId_(leftId),
      rightId_(rightId), hwType_(hwType), hwVersion_(hwVersion)
{
}

// terminate must come first: it makes the controller let go of changes_, which is released right
// after.
PluginProvider::~PluginProvider()
{
    terminate();
    changes_->release();
}

// On failure, objects already created stay in the members until terminate or the destructor cleans
// them up.
bool PluginProvider::setupPlugin()
{
    void* obj = nullptr;
    bool result = false;
    if (factory_ != nullptr && factory_->createInstance(classInfo_.cid, IComponent::iid, &obj) == kResultOk &&
        obj != nullptr) {
        component_ = static_cast<IComponent*>(obj);
        result = component_->initialize(hostContext_) == kResultOk;
        void* controller = nullptr;
        // A component that answers for the controller interface is both in one object. It has been
        // initialised already, so it gets no second initialize, but controller_ now holds a
        // counted reference of its own.
        if (component_->queryInterface(IEditController::iid, &controller) == kResultOk && controller != nullptr)
            controller_ = static_cast<IEditController*>(controller);
        else
            result = createController(result);
    }
    if (result) {
        // The plug-in's own notifications tell the host of changes to its
        // state: the session's modified state follows them.
        if (controller_ != nullptr)
            controller_->setComponentHandler(changes_);
        return true;
    }
    JOX_LOG(LogLevel::Error, "Failed to create instance of " << classInfo_.name << "!");
    return false;
}

// A plug-in without a separate controller is not a failure: the result passed in is handed back
// and controller_ stays null, which the other methods check for.
bool PluginProvider::createController(bool initialised)
{
    TUID cid{};
    if (component_->getControllerClassId(cid) != kResultOk || std::all_of(cid, cid + 16, [](char b) { return b == 0; }))
        return initialised;
    void* obj = nullptr;
    if (factory_->createInstance(cid, IEditController::iid, &obj) != kResultOk || obj == nullptr)
        return initialised;
    controller_ = static_cast<IEditController*>(obj);
    // Component and controller are not connected and no component state
    // goes across: the controller starts from its own defaults.
    const bool result = controller_->initialize(hostContext_) == kResultOk;
    controller_->setComponentState(nullptr);
    return result;
}

// While a view exists a further call does nothing, so stopGUI has to run before the editor can be
// opened again.
void PluginProvider::startGUI(void* parent, IPlugFrame* frame)
{
    JOX_LOG(LogLevel::Info, "Starting GUI for hwType: " << hwType_ << " winHandle=" << parent << " frame=" << frame);
    if (controller_ == nullptr) {
        JOX_LOG(LogLevel::Error, "PluginProvider::startGUI: controller is NULL");
        return;
    }
    if (view_ != nullptr) {
        JOX_LOG(LogLevel::Info, "PluginProvider::startGUI: view already exists, skipping create");
        return;
    }
    view_ = controller_->createView(ViewType::kEditor);
    if (view_ == nullptr) {
        JOX_LOG(LogLevel::Error, "PluginProvider::startGUI: createView(kEditor) returned NULL");
        return;
    }
    // The frame is set before attaching, so the view can already ask for a resize while it
    // attaches.
    if (frame != nullptr)
        view_->setFrame(frame);
    tresult r = view_->attached(parent, platformType);
    JOX_LOG(LogLevel::Info, "PluginProvider::startGUI: attached(platform=" << platformType << ") -> " << r);
    r = view_->getSize(&viewRect_);
    JOX_LOG(LogLevel::Info, "PluginProvider::startGUI: getSize -> " << r << " w=" << viewRect_.right - viewRect_.left
                                                                     << " h=" << viewRect_.bottom - viewRect_.top);
}

void PluginProvider::stopGUI()
{
    JOX_LOG(LogLevel::Info, "Stoping GUI for hwType: " << hwType_);
    if (view_ == nullptr)
        return;
    // The view has to leave its parent window before its reference is dropped. Clearing the
    // pointer afterwards makes a second call harmless and lets startGUI create a new view.
    view_->removed();
    view_->release();
    view_ = nullptr;
}

// Closes the editor first, since the view depends on the controller. The pointers are null at the
// end, so the destructor can call this again after an explicit call.
void PluginProvider::terminate()
{
    JOX_LOG(LogLevel::Info, "Terminating plugin for hwType: " << hwType_);
    stopGUI();
    // The cached pointer holds no reference, so it must not outlive the controller.
    jox_ = nullptr;
    if (controller_ != nullptr)
        controller_->setComponentHandler(nullptr);
    bool single = false;
    if (component_ != nullptr) {
        void* asController = nullptr;
        // Asks again whether both roles are one object. The query adds a reference, which is given
        // back at once because only the answer matters.
        if (component_->queryInterface(IEditController::iid, &asController) == kResultOk && asController != nullptr) {
            static_cast<IEditController*>(asController)->release();
            single = true;
        }
        component_->terminate();
    }
    // A combined object was already terminated through the component and must not be terminated
    // twice. Its controller reference still has to be released below.
    if (controller_ != nullptr && !single)
        controller_->terminate();
    if (component_ != nullptr)
        component_->release();
    component_ = nullptr;
    if (controller_ != nullptr)
        controller_->release();
    controller_ = nullptr;
}

// Adds a reference for the caller, who must release it. The result is null when there is no
// controller.
IEditController* PluginProvider::getController() const
{
    if (controller_ != nullptr)
        controller_->addRef();
    return controller_;
}

// Unlike getController, this returns a borrowed pointer that the caller must not release.
JOX::IPluginController* PluginProvider::getJOXPluginController() const
{
    if (controller_ == nullptr) {
        JOX_LOG(LogLevel::Error, "getJOXPluginController: controller is NULL");
        return nullptr;
    }
    if (jox_ != nullptr)
        return jox_;
    // Asked by id: a cast cannot see the type across the module's hidden
    // symbols. The provider's own reference keeps the controller alive.
    void* obj = nullptr;
    if (controller_->queryInterface(JOX::pluginControllerIid, &obj) != kResultOk || obj == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get controller JOX, cast return NULL!");
        return nullptr;
    }
    // Gives back the reference the query added, so repeated use of the cached pointer leaves the
    // count balanced.
    controller_->release();
    const_cast<PluginProvider*>(this)->jox_ = static_cast<JOX::IPluginController*>(obj);
    return jox_;
}

// Without a controller or container the map is empty, and ids without a readable configuration are
// left out, so callers cannot expect a name for each id.
std::map<std::uint32_t, std::string> PluginProvider::getParameterNames() const
{
    std::map<std::uint32_t, std::string> names;
    JOX::IPluginController* own = getJOXPluginController();
    if (own == nullptr)
        return names;
    JOX::IParamContainer* container = own->getParamContainer();
    if (container == nullptr)
        return names;
    for (const std::uint32_t id : container->getAllChannelParameterIds()) {
        JOX::DefaultParameterConfig config;
        if (container->getParameterConfig(id, config))
            names[id] = config.getName();
    }
    return names;
}

} // namespace Steinberg::Vst
