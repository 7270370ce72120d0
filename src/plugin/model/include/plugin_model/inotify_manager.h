#pragma once

#include <cstdint>

namespace JOX {

class INotification;

/// The editor's notification sink as the parameter model sees it. The editor
/// layer implements it; the model only hands notifications over.
class INotifyManager {
public:
    virtual ~INotifyManager() = default;
    /// Passes a notification under an id (1023: channel selection). The
    /// notification is borrowed for the call; the receiver copies what it
    /// keeps. Called on the thread that drives the linker.
    virtual bool notify(std::uint32_t id, INotification* notification) = 0;
};

} // namespace JOX
