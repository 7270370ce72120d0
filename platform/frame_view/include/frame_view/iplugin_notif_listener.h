#pragma once

#include <cstdint>

namespace JOX {

class INotification;

/// The window's sink of the plug-in's named notifications (for example
/// 1022, the channel names). The notification is borrowed for the call.
/// UI thread.
class IPluginNotifListener {
public:
    virtual ~IPluginNotifListener() = default;
    virtual void onNotification(std::uint32_t id, INotification* notification) = 0;
};

} // namespace JOX
