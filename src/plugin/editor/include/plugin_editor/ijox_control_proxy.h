#pragma once

#include <cstdint>
#include <memory>

namespace JOX {

class IJOXGUIControl;
class IJOXGUIWindow;

/// How the editor host attaches and releases a product's widget proxy.
/// UI thread.
class IJOXControlProxy {
public:
    virtual ~IJOXControlProxy() = default;
    /// The window's controls are ready: the proxy registers its listeners.
    virtual void initializeGUIControl(std::shared_ptr<IJOXGUIControl> control,
                                      std::shared_ptr<IJOXGUIWindow> window) = 0;
    virtual void releaseGUIControl() = 0;
    virtual void releaseView(std::uint32_t a, std::uint32_t b, std::uint32_t c) { (void)a, (void)b, (void)c; }
    /// Writes the window size into the size parameters of the current
    /// layout and UI mode.
    virtual void storeWindowSize(float width, float height) = 0;
    virtual void setMonoLayout(bool mono) = 0;
};

} // namespace JOX
