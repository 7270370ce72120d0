#pragma once

namespace JOX {

/// Told that the set of connected units or one of their entries changed.
///
/// `update` runs on the runtime's own thread; it must not block for long (set
/// a flag, queue work). After `removeUpdateListener` returns, no call reaches
/// the listener.
class IUpdateListener {
public:
    virtual ~IUpdateListener() = default;
    virtual void update() = 0;
};

} // namespace JOX
