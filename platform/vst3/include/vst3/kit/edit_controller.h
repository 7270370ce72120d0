#pragma once
// The edit-controller base: registered parameters, the host's component
// handlers, knob mode, and the edits an editor reports.

#include <vst3/icomponent_handler.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/component_base.h>
#include <vst3/kit/parameter_container.h>

namespace Steinberg::Vst {

class EditorView;

class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
    EditController() = default;
    ~EditController() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }
    tresult PLUGIN_API initialize(FUnknown* context) override { return ComponentBase::initialize(context); }
    /// Removes the parameters, drops the handlers, then ComponentBase's.
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API setComponentState(IBStream* state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    /// Keeps the handler (one reference) and its IComponentHandler2, if any.
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
    /// No view by default.
    IPlugView* PLUGIN_API createView(FIDString name) override;

    tresult PLUGIN_API setKnobMode(KnobMode mode) override;
    tresult PLUGIN_API openHelp(TBool onlyCheck) override;
    tresult PLUGIN_API openAboutBox(TBool onlyCheck) override;

    /// Edits reported to the host's handler; kResultFalse without one.
    virtual tresult beginEdit(ParamID id);
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized);
    virtual tresult endEdit(ParamID id);
    virtual tresult startGroupEdit();
    virtual tresult finishGroupEdit();
    /// Through IComponentHandler2; kResultFalse when the host has none.
    virtual tresult setDirty(TBool state);
    virtual tresult requestOpenEditor(FIDString name = ViewType::kEditor);
    tresult restartComponent(int32 flags);

    /// Called by an EditorView when it is attached to / removed from its
    /// parent window.
    virtual void editorAttached(EditorView* editor);
    virtual void editorRemoved(EditorView* editor);

    IComponentHandler* getComponentHandler() const { return componentHandler_; }
    IComponentHandler2* getComponentHandler2() const { return componentHandler2_; }
    KnobMode getKnobMode() const { return knobMode_; }

protected:
    ParameterContainer parameters;

private:
    void releaseHandlers();

    IComponentHandler* componentHandler_ = nullptr;
    IComponentHandler2* componentHandler2_ = nullptr;
    KnobMode knobMode_ = kCircularMode;
};

} // namespace Steinberg::Vst
