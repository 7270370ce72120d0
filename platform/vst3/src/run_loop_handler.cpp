/*
 * Lets one std::function serve a Linux run loop both as file descriptor handler and as timer
 * handler. The reference count decides when the object is deleted, while disable() ends the action
 * earlier, even if the loop still holds references.
 */
#include <vst3/kit/run_loop_handler.h>

#include <utility>

namespace Steinberg::Linux {

FunctionHandler::FunctionHandler(std::function<void()> action) : action_(std::move(action)) {}

tresult PLUGIN_API FunctionHandler::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Both handler interfaces derive from FUnknown, so FUnknown is always answered through
    // IEventHandler to give one stable identity pointer.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IEventHandler::iid)) {
        *obj = static_cast<IEventHandler*>(this);
    } else if (iidEqual(iid, ITimerHandler::iid)) {
        *obj = static_cast<ITimerHandler*>(this);
    } else {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API FunctionHandler::addRef()
{
    return ++refs_;
}

uint32 PLUGIN_API FunctionHandler::release()
{
    const uint32 left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

void PLUGIN_API FunctionHandler::onFDIsSet(FileDescriptor)
{
    run();
}

void PLUGIN_API FunctionHandler::onTimer()
{
    run();
}

void FunctionHandler::disable()
{
    // Waits for an action running on another thread; the recursive lock lets the action itself
    // call this.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    action_ = nullptr;
}

void FunctionHandler::run()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (action_) {
        const auto action = action_; // the action may end its own registration
        action();
    }
}

} // namespace Steinberg::Linux
