#pragma once

#include <cstdint>

namespace JOX {

class INotification;

/// Something in the editor that wants the notifications of one type.
class INotificationListener {
public:
    virtual ~INotificationListener() = default;
    /// The notification is borrowed for the call.
    virtual void onNotification(INotification* notification) = 0;
};

/// The editor's notification sink as the parameter model and the controller
/// see it. The editor base implements it; the model and the controller only
/// hand notifications and requests over. Every operation but `notify` has a
/// do-nothing default so that partial editors (and test recorders) need only
/// what they use.
///
/// The controller's own names for these slots, in order: deliver
/// (`dispatchNotification`), redraw (`onSetupChanged`), `rescale`,
/// setParamEditing (`setParamEditState`), addListener and removeListener
/// (`registerNotificationListener`, `unregisterNotificationListener`),
/// isValidWindowSize (`validWindowSize`).
class INotifyManager {
public:
    virtual ~INotifyManager() = default;
    /// Passes a notification under an id (1023: channel selection). The
    /// notification is borrowed for the call; the receiver copies what it
    /// keeps. Called on the thread that drives the linker.
    virtual bool notify(std::uint32_t id, INotification* notification) = 0;
    /// Hands a notification to every listener registered for its type.
    virtual bool dispatchNotification(INotification* notification)
    {
        (void)notification;
        return false;
    }
    /// The values changed in bulk: the editor redraws what it shows.
    virtual void onSetupChanged() {}
    virtual void rescale(float scale) { (void)scale; }
    /// Marks a parameter as being edited (or no longer).
    virtual void setParamEditState(std::uint32_t tag, bool editing) { (void)tag, (void)editing; }
    virtual void registerNotificationListener(int type, INotificationListener* listener)
    {
        (void)type, (void)listener;
    }
    /// Removes every registration of that pair.
    virtual void unregisterNotificationListener(int type, INotificationListener* listener)
    {
        (void)type, (void)listener;
    }
    /// Whether the editor window accepts that size; false without a window.
    virtual bool validWindowSize(int width, int height)
    {
        (void)width, (void)height;
        return false;
    }
    virtual void setMinSize(int width, int height) { (void)width, (void)height; }
    virtual void resizeWindow(int width, int height) { (void)width, (void)height; }
};

} // namespace JOX
