#pragma once

namespace JOX {

/// A subscriber of the shared timer service (`JOX::JOXTimer`).
class IJOXTimerCallback {
public:
    virtual ~IJOXTimerCallback() = default;

    /// One tick. On the message-loop path it runs on the thread of the
    /// backend (the UI thread in the programs); it must not block for long.
    virtual void onTimer() = 0;
};

} // namespace JOX
