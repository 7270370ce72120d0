#pragma once

namespace JOX {

/// One child program: started, ended on request, asked whether it runs.
/// One thread at a time.
class IProcessManager {
public:
    virtual ~IProcessManager() = default;
    /// Starts the child; true in any case (the outcome is `isActive`).
    virtual bool start() = 0;
    /// Ends the child (nothing when none runs); true.
    virtual bool stop() = 0;
    /// True while the child runs.
    virtual bool isActive() = 0;
    /// Lets the child run on without this object: it is no longer stopped,
    /// by `stop` or by the destructor.
    virtual void release() = 0;
};

} // namespace JOX
