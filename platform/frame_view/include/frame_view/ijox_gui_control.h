#pragma once

#include <cstdint>
#include <string>

namespace JOX {

class IJOXEQControlListener;
class IJOXEQMouseEventListener;
class IJOXEQParamConverter;
class IJOXEQParamDisplayDecorator;
class IJOXGUIControlListener;
class IJOXGUIParamConverter;
class IJOXGUIParamDisplayDecorator;
class IJOXMouseEventListener;

/// The window's controls: the plug-in registers its listeners (not owned;
/// null unregisters) and shows values on them. UI thread.
class IJOXGUIControl {
public:
    virtual ~IJOXGUIControl() = default;
    virtual void registerMouseEventListener(IJOXMouseEventListener* listener) = 0;
    virtual void registerControlListener(IJOXGUIControlListener* listener) = 0;
    virtual void registerParamConverter(IJOXGUIParamConverter* converter) = 0;
    virtual void registerDisplayDecorator(IJOXGUIParamDisplayDecorator* decorator) = 0;
    /// Shows a normalized value (0..1) and its text on a control.
    virtual void setControlValue(std::uint32_t channel, std::uint32_t control, float normalized,
                                 const std::string& text) = 0;
    /// Shows whether the control is being edited.
    virtual void setControlEditState(std::uint32_t channel, std::uint32_t control, bool editing) = 0;
};

/// The window's parametric EQ: its bands' listeners and values. UI thread.
class IJOXGUIPEQControl {
public:
    virtual ~IJOXGUIPEQControl() = default;
    virtual void registerEQControlListener(IJOXEQControlListener* listener) = 0;
    virtual void registerEQMouseEventListener(IJOXEQMouseEventListener* listener) = 0;
    virtual void registerEQParamConverter(IJOXEQParamConverter* converter) = 0;
    virtual void registerEQDisplayDecorator(IJOXEQParamDisplayDecorator* decorator) = 0;
    virtual void setBandValue(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float normalized) = 0;
};

} // namespace JOX
