#pragma once
// One hosted instance of a unit's VST3 plug-in: its component and edit
// controller made from one class of a loaded module, and its editor view
// while shown. The provider processes no audio.

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplug_view.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/fobject.h>

#include <host/plugin_changes.h>

#include <cstdint>
#include <map>
#include <string>

namespace JOX {
class IPluginController;
}

namespace Steinberg::Vst {

/// Reference-counted (starts at 1); the last release terminates the
/// plug-in. UI thread only.
class PluginProvider : public FObject {
public:
    static constexpr std::uint32_t noUnit = 65530;

    PluginProvider(IPluginFactory* factory, const PClassInfo2& classInfo, FUnknown* hostContext, int mode,
                   std::uint32_t leftId, std::uint32_t rightId, std::uint16_t hwType, std::uint16_t hwVersion);
    ~PluginProvider() override;

    /// Creates and initialises the component and its controller (the
    /// component itself, or the class it names). True when initialised.
    bool setupPlugin();
    /// Creates the editor view and attaches it to `parent` (an X11 window
    /// id); `frame` is given to the view first when set.
    void startGUI(void* parent, IPlugFrame* frame);
    void stopGUI();
    /// Ends the plug-in: the view, then the component and its controller.
    void terminate();

    /// The controller with one reference added for the caller; null when none.
    IEditController* getController() const;
    /// The plug-in's own controller interface, no reference added (the
    /// provider holds the edit controller); null when the plug-in is none
    /// of the system's.
    JOX::IPluginController* getJOXPluginController() const;
    std::map<std::uint32_t, std::string> getParameterNames() const;
    /// Whether the plug-in told of a change to its state since the last
    /// take (`PluginChangeHandler`); lowers the flag.
    bool takeStateChange() { return changes_->takeChange(); }
    /// A change the host made (a value it set): the next take sees it.
    void noteStateChange() { changes_->noteChange(); }
    /// Whether the plug-in told of anything since the last take (its
    /// link's own state included); lowers that flag.
    bool takeShownChange() { return changes_->takeShownChange(); }

    const ViewRect& viewRect() const { return viewRect_; }
    /// Reads the shown view's size again.
    void refreshSize()
    {
        if (view_ != nullptr)
            view_->getSize(&viewRect_);
    }
    IPlugView* view() const { return view_; }
    int mode() const { return mode_; }
    std::uint32_t leftId() const { return leftId_; }
    std::uint32_t rightId() const { return rightId_; }
    void setLeftId(std::uint32_t id) { leftId_ = id; }
    void setRightId(std::uint32_t id) { rightId_ = id; }
    std::uint16_t hwType() const { return hwType_; }
    std::uint16_t hwVersion() const { return hwVersion_; }
    const PClassInfo2& classInfo() const { return classInfo_; }
    /// The platform type the editor is attached with.
    static constexpr FIDString platformType = kPlatformTypeX11EmbedWindowID;

private:
    bool createController(bool initialised);

    ViewRect viewRect_{};
    IComponent* component_ = nullptr;
    IEditController* controller_ = nullptr;
    IPluginFactory* factory_;
    PClassInfo2 classInfo_;
    FUnknown* hostContext_;
    IPlugView* view_ = nullptr;
    int mode_;
    std::uint32_t leftId_;
    std::uint32_t rightId_;
    std::uint16_t hwType_;
    std::uint16_t hwVersion_;
    /// The own controller as the plug-in answered it (no reference kept).
    JOX::IPluginController* jox_ = nullptr;
    /// The controller's component handler (one reference, the provider's).
    PluginChangeHandler* changes_ = new PluginChangeHandler;
};

} // namespace Steinberg::Vst
