#pragma once

#include <cstdint>
#include <map>

namespace JOX {

class DefaultGUIEditor;
class IHostParamEditListener;
class IPluginController;

/// Turns the editor's grab and release gestures into exactly one
/// `beginParamEdit` and one `endParamEdit` per gesture toward the controller: it
/// remembers per parameter whether an edit is open and refuses repeats. The
/// editor host may take a gesture (`IHostParamEditListener`); the owning
/// editor hears every begin before the controller and every end after it
/// (`setParamEditState`), repeats included, so it can show the state.
/// UI thread; no lock.
class PluginGUIEditManager {
public:
    /// `owner` (not owned; may be null) contains the manager.
    explicit PluginGUIEditManager(DefaultGUIEditor* owner);
    virtual ~PluginGUIEditManager();

    PluginGUIEditManager(const PluginGUIEditManager&) = delete;
    PluginGUIEditManager& operator=(const PluginGUIEditManager&) = delete;

    /// False when the host edit listener took the gesture, true otherwise.
    /// Without a controller the table and the owner still follow.
    virtual bool notifyEdit(std::uint32_t paramId, bool editing, IPluginController* controller);

    void setHostParamEditListener(IHostParamEditListener* listener) { hostListener_ = listener; }
    void clearHostParamEditListener() { hostListener_ = nullptr; }
    IHostParamEditListener* hostParamEditListener() const { return hostListener_; }
    /// The state last passed on for `paramId`; false when none was.
    bool isEditing(std::uint32_t paramId) const;

private:
    std::map<std::uint32_t, bool> states_;
    DefaultGUIEditor* owner_;
    IHostParamEditListener* hostListener_ = nullptr;
};

} // namespace JOX
