#pragma once

#include <string>

namespace JOX {

/// An editor that follows the modifier keys of its window itself (for a
/// host that does not report them): the window hands it Ctrl as the key
/// text "\x11" and the Super (Start) key as an empty text, on press and on
/// release, on the window's UI thread.
class IJOXCustomKeyHandler {
public:
    virtual ~IJOXCustomKeyHandler() = default;
    virtual bool isAltKeyDown() = 0;
    virtual void onKeyEvent(std::string text, bool pressed) = 0;
};

} // namespace JOX
