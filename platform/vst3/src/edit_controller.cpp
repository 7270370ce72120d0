/*
 * Provides default behaviour for a VST 3 edit controller and the link between that controller and
 * its views. Parameter queries look up a Parameter in the shared parameters container and let it
 * do the conversion or formatting. Edits travel the other way, through the component handler that
 * the host installs with setComponentHandler, and are refused while there is none. Saved state,
 * views, help and the about box have placeholder answers here. EditorView keeps its controller
 * referenced and reports attachment and removal to it.
 */
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/editor_view.h>

namespace Steinberg::Vst {

// Covers a controller destroyed without terminate. After terminate both pointers are already null,
// so the second call to releaseHandlers does nothing.
EditController::~EditController()
{
    releaseHandlers();
}

// Offers the two controller interfaces first and leaves other ids to ComponentBase, so whatever
// the base answers stays reachable through this object.
tresult PLUGIN_API EditController::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IEditController>(this, iid, obj) || queryAs<IEditController2>(this, iid, obj))
        return kResultOk;
    return ComponentBase::queryInterface(iid, obj);
}

tresult PLUGIN_API EditController::terminate()
{
    // Destroys the Parameter objects, so pointers obtained from the container earlier must not be
    // used after terminate.
    parameters.removeAll();
    releaseHandlers();
    return ComponentBase::terminate();
}

// Gives back both handler references and nulls each pointer, which makes repeated calls harmless
// and sends later edits down the no-handler path.
void EditController::releaseHandlers()
{
    if (componentHandler2_ != nullptr) {
        componentHandler2_->release();
        componentHandler2_ = nullptr;
    }
    if (componentHandler_ != nullptr) {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
}

tresult PLUGIN_API EditController::setComponentState(IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API EditController::setState(IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API EditController::getState(IBStream*)
{
    return kNotImplemented;
}

int32 PLUGIN_API EditController::getParameterCount()
{
    return parameters.getParameterCount();
}

tresult PLUGIN_API EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // A negative index or one past the last parameter yields null here, and info is then left
    // untouched.
    const Parameter* parameter = parameters.getParameterByIndex(paramIndex);
    if (parameter == nullptr)
        return kResultFalse;
    info = parameter->getInfo();
    return kResultTrue;
}

tresult PLUGIN_API EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    const Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr || string == nullptr)
        return kResultFalse;
    parameter->toString(valueNormalized, string);
    return kResultTrue;
}

// Text that the parameter cannot parse gives the same kResultFalse as an unknown id.
tresult PLUGIN_API EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    const Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr || string == nullptr)
        return kResultFalse;
    return parameter->fromString(string, valueNormalized) ? kResultTrue : kResultFalse;
}

// An unknown id returns the input unchanged, since this signature has no room for an error code.
// plainParamToNormalized does likewise, while getParamNormalized falls back to 0.
ParamValue PLUGIN_API EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    const Parameter* parameter = parameters.getParameter(id);
    return parameter != nullptr ? parameter->toPlain(valueNormalized) : valueNormalized;
}

ParamValue PLUGIN_API EditController::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    const Parameter* parameter = parameters.getParameter(id);
    return parameter != nullptr ? parameter->toNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API EditController::getParamNormalized(ParamID id)
{
    const Parameter* parameter = parameters.getParameter(id);
    return parameter != nullptr ? parameter->getNormalized() : 0.;
}

tresult PLUGIN_API EditController::setParamNormalized(ParamID id, ParamValue value)
{
    Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr)
        return kResultFalse;
    // The value is clamped to 0..1 by Parameter::setNormalized. Its result, which tells whether
    // the value changed, is dropped: kResultTrue here means only that the id exists. The handler
    // is not notified, unlike with performEdit.
    parameter->setNormalized(value);
    return kResultTrue;
}

tresult PLUGIN_API EditController::setComponentHandler(IComponentHandler* handler)
{
    // Setting the same handler again keeps the references already held, and two nulls also match.
    if (handler == componentHandler_)
        return kResultTrue;
    // The old pair goes together, so componentHandler2_ can never belong to a different handler
    // than componentHandler_.
    releaseHandlers();
    componentHandler_ = handler;
    if (componentHandler_ != nullptr) {
        componentHandler_->addRef();
        void* obj = nullptr;
        // The extended interface is optional. The reference that a successful queryInterface hands
        // out is kept in componentHandler2_ and returned by releaseHandlers.
        if (componentHandler_->queryInterface(IComponentHandler2::iid, &obj) == kResultOk)
            componentHandler2_ = static_cast<IComponentHandler2*>(obj);
    }
    return kResultTrue;
}

IPlugView* PLUGIN_API EditController::createView(FIDString)
{
    return nullptr;
}

tresult PLUGIN_API EditController::setKnobMode(KnobMode mode)
{
    if (mode < kCircularMode || mode > kLinearMode)
        return kResultFalse;
    knobMode_ = mode;
    return kResultTrue;
}

tresult PLUGIN_API EditController::openHelp(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API EditController::openAboutBox(TBool)
{
    return kResultFalse;
}

// An edit gesture runs beginEdit, any number of performEdit calls, then endEdit, with the same id
// throughout.
tresult EditController::beginEdit(ParamID id)
{
    return componentHandler_ != nullptr ? componentHandler_->beginEdit(id) : kResultFalse;
}

tresult EditController::performEdit(ParamID id, ParamValue valueNormalized)
{
    return componentHandler_ != nullptr ? componentHandler_->performEdit(id, valueNormalized) : kResultFalse;
}

tresult EditController::endEdit(ParamID id)
{
    return componentHandler_ != nullptr ? componentHandler_->endEdit(id) : kResultFalse;
}

// Group edits need the optional IComponentHandler2, so a handler without it gives kNotImplemented
// here and in finishGroupEdit.
tresult EditController::startGroupEdit()
{
    return componentHandler2_ != nullptr ? componentHandler2_->startGroupEdit() : kNotImplemented;
}

tresult EditController::finishGroupEdit()
{
    return componentHandler2_ != nullptr ? componentHandler2_->finishGroupEdit() : kNotImplemented;
}

tresult EditController::setDirty(TBool state)
{
    return componentHandler2_ != nullptr ? componentHandler2_->setDirty(state) : kResultFalse;
}

tresult EditController::requestOpenEditor(FIDString name)
{
    return componentHandler2_ != nullptr ? componentHandler2_->requestOpenEditor(name) : kResultFalse;
}

tresult EditController::restartComponent(int32 flags)
{
    return componentHandler_ != nullptr ? componentHandler_->restartComponent(flags) : kResultFalse;
}

// Both notifications are empty by default; EditorView calls them when it is attached and removed.
void EditController::editorAttached(EditorView*) {}

void EditController::editorRemoved(EditorView*) {}

// --- Views -------------------------------------------------------------------

EditorView::EditorView(EditController* controller, const ViewRect* size) : CPluginView(size), controller_(controller)
{
    // This reference lasts until the destructor, so the controller outlives every view that points
    // to it.
    if (controller_ != nullptr)
        controller_->addRef();
}

EditorView::~EditorView()
{
    if (controller_ != nullptr)
        controller_->release();
}

void EditorView::attachedToParent()
{
    if (controller_ != nullptr)
        controller_->editorAttached(this);
}

void EditorView::removedFromParent()
{
    if (controller_ != nullptr)
        controller_->editorRemoved(this);
}

} // namespace Steinberg::Vst
