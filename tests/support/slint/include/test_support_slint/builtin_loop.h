#pragma once
// The UI loop the window tests give the window adapters: the toolkit's
// built-in loop watching the adapters' descriptors (no timers needed).
// Header-only: the test programs that use it link frame_view themselves.

#include <frame_view/ijox_event_loop.h>

#include <slint/platform.h>

#include <cstdint>
#include <functional>
#include <map>

namespace vexo::test {

class BuiltinLoop final : public JOX::IJOXEventLoop {
public:
    bool watchFd(int fd, std::function<void()> onReadable) override
    {
        watches_[fd] = slint::platform::watch_with_builtin_loop(fd, std::move(onReadable));
        return true;
    }
    void unwatchFd(int fd) override { watches_.erase(fd); }
    std::uintptr_t startTimer(std::uint32_t, std::function<void()>) override { return 0; }
    void stopTimer(std::uintptr_t) override {}

private:
    std::map<int, slint::Subscription> watches_;
};

} // namespace vexo::test
