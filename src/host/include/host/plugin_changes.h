#pragma once
// The host's component handler of one hosted plug-in: how the plug-in tells
// the host that what it would save has changed (an edit, its values changed
// as a whole, its dirty flag). The plug-in manager takes the flag it raises
// when it tells whether the open session is modified, so that no plug-in's
// state is read while nothing happens.

#include <vst3/icomponent_handler.h>
#include <vst3/kit/fobject.h>

#include <atomic>

namespace Steinberg::Vst {

/// Reference-counted (starts at 1). Raised when made, so that a new plug-in
/// is compared with the session once. Edits of the parameters that describe
/// the plug-in's link to its unit (its slot and connection status, which
/// change by themselves as units come and go) do not raise it. Any thread.
class PluginChangeHandler : public FObject, public IComponentHandler, public IComponentHandler2 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    tresult PLUGIN_API beginEdit(ParamID id) override;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;
    tresult PLUGIN_API setDirty(TBool state) override;
    /// The host opens editors itself: refused.
    tresult PLUGIN_API requestOpenEditor(FIDString name) override;
    tresult PLUGIN_API startGroupEdit() override;
    tresult PLUGIN_API finishGroupEdit() override;

    /// Whether a change came since the last take; lowers the flag.
    bool takeChange() { return changed_.exchange(false); }
    /// A change the host made itself (it sets no notification going).
    void noteChange()
    {
        changed_.store(true);
        shown_.store(true);
    }
    /// Whether any notification came since the last take, the link's own
    /// included (what a window shows of the plug-in may have changed).
    bool takeShownChange() { return shown_.exchange(false); }

private:
    std::atomic<bool> changed_{true};
    std::atomic<bool> shown_{true};
};

} // namespace Steinberg::Vst
