#pragma once
// What the window reports about the user's gestures on its controls and EQ
// bands, and what it asks to show them. The plug-in implements these and
// registers them with the window's controls (`IJOXGUIControl`,
// `IJOXGUIPEQControl`). Every call comes on the window's UI thread.

#include <cstdint>
#include <string>

namespace JOX {

/// A wheel or drag step on a control.
class IJOXMouseEventListener {
public:
    virtual ~IJOXMouseEventListener() = default;
    virtual void onMouseEvent(std::uint32_t channel, std::uint32_t control, float delta, bool withEdit) = 0;
};

/// A control set to a value, and a grab or release of a control.
class IJOXGUIControlListener {
public:
    virtual ~IJOXGUIControlListener() = default;
    virtual void setHostParam(std::uint32_t channel, std::uint32_t control, float value) = 0;
    /// False when the gesture was taken elsewhere.
    virtual bool notifyHostParamEdit(std::uint32_t channel, std::uint32_t control, bool editing) = 0;
};

/// The parameter behind a control; 99 for none.
class IJOXGUIParamConverter {
public:
    virtual ~IJOXGUIParamConverter() = default;
    virtual std::uint32_t toParamId(std::uint32_t channel, std::uint32_t control) = 0;
};

/// How a control shows a value.
class IJOXGUIParamDisplayDecorator {
public:
    virtual ~IJOXGUIParamDisplayDecorator() = default;
    virtual bool getValueText(std::uint32_t channel, std::uint32_t control, double normalized, std::string& text) = 0;
    virtual bool getNormalized(std::uint32_t channel, std::uint32_t control, double plain, float& normalized) = 0;
};

/// A grab or release of an EQ band's handle, and a band set to a value.
class IJOXEQControlListener {
public:
    virtual ~IJOXEQControlListener() = default;
    virtual bool onEQEdit(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, bool editing) = 0;
    virtual bool setBandParam(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float value) = 0;
    virtual bool queryEQState(std::uint32_t channel, std::uint32_t band, std::uint32_t kind) = 0;
};

/// The parameter behind an EQ band's value of one kind (gain, frequency,
/// Q...); 99 for none.
class IJOXEQParamConverter {
public:
    virtual ~IJOXEQParamConverter() = default;
    virtual std::uint32_t toParamId(std::uint32_t channel, std::uint32_t band, std::uint32_t kind) = 0;
};

/// A wheel or drag step on an EQ band.
class IJOXEQMouseEventListener {
public:
    virtual ~IJOXEQMouseEventListener() = default;
    virtual void onEQMouseEvent(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float delta,
                                bool withEdit) = 0;
};

/// How an EQ band shows a value.
class IJOXEQParamDisplayDecorator {
public:
    virtual ~IJOXEQParamDisplayDecorator() = default;
    virtual bool getBandValueText(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, double normalized,
                                  std::string& text) = 0;
    virtual bool getBandNormalized(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, double plain,
                                   float& normalized) = 0;
};

} // namespace JOX
