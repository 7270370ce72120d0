/*
 * Answers the callbacks a plug-in makes on its host and turns those that mean a changed state into
 * a call of noteChange. Parameter edits, restart flags and the dirty mark feed it; the remaining
 * callbacks just return a fixed result.
 */
#include <host/plugin_changes.h>

#include <host/plugin_state_values.h>

#include <algorithm>

namespace Steinberg::Vst {

tresult PLUGIN_API PluginChangeHandler::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IComponentHandler>(this, iid, obj) || queryAs<IComponentHandler2>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API PluginChangeHandler::beginEdit(ParamID)
{
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::performEdit(ParamID id, ParamValue)
{
    const auto& link = JOX::connectionStateIds;
    // An edit of a parameter listed in connectionStateIds only raises shown_; it does not count as
    // a change of state.
    if (std::find(link.begin(), link.end(), id) == link.end())
        noteChange();
    else
        shown_.store(true);
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::endEdit(ParamID)
{
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::restartComponent(int32 flags)
{
    // Other flags are acknowledged without a note.
    if ((flags & (kReloadComponent | kParamValuesChanged)) != 0)
        noteChange();
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::setDirty(TBool state)
{
    // A zero state clears nothing noted earlier.
    if (state != 0)
        noteChange();
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::requestOpenEditor(FIDString)
{
    return kResultFalse;
}

tresult PLUGIN_API PluginChangeHandler::startGroupEdit()
{
    return kResultOk;
}

tresult PLUGIN_API PluginChangeHandler::finishGroupEdit()
{
    return kResultOk;
}

} // namespace Steinberg::Vst
