/*
 * Each gesture passes the host listener first, then is compared with the state stored for its
 * parameter; only a change reaches the controller and the table.
 */
#include <plugin_editor/plugin_gui_edit_manager.h>

#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/ihost_param_edit_listener.h>

#include <core/logger/log.h>
#include <plugin_controller/iplugin_controller.h>

namespace JOX {

PluginGUIEditManager::PluginGUIEditManager(DefaultGUIEditor* owner) : owner_(owner) {}

PluginGUIEditManager::~PluginGUIEditManager() = default;

bool PluginGUIEditManager::isEditing(std::uint32_t paramId) const
{
    const auto it = states_.find(paramId);
    return it != states_.end() && it->second;
}

bool PluginGUIEditManager::notifyEdit(std::uint32_t paramId, bool editing, IPluginController* controller)
{
    JOX_LOG(LogLevel::Trace, "notifyEdit, paramId: " << paramId << ", edit: " << editing);
    const auto it = states_.find(paramId);
    // A gesture the host takes leaves the table and the owner untouched, so the next one is still
    // compared with the older state.
    if (hostListener_ != nullptr && hostListener_->onHostParamEdit(paramId, editing))
        return false;
    // A parameter without an entry counts as changed, so even a first release reaches
    // `endParamEdit`. Released entries stay as false, which makes a second release a repeat.
    const bool passOn = it == states_.end() || it->second != editing;
    if (editing && owner_ != nullptr)
        owner_->setParamEditState(paramId, true);
    if (passOn) {
        if (controller != nullptr) {
            if (editing)
                controller->beginParamEdit(paramId);
            else
                controller->endParamEdit(paramId);
        }
        states_[paramId] = editing;
    } else {
        // Reached only when an entry exists, so `it` can be dereferenced.
        JOX_LOG(LogLevel::Warning, "notifyEdit - trying to set the same state again - paramId: "
                                       << paramId << ", state: " << editing << ", current state: " << it->second);
    }
    if (!editing && owner_ != nullptr)
        owner_->setParamEditState(paramId, false);
    return true;
}

} // namespace JOX
