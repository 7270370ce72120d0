#pragma once
// The UI loop of the gallery's toolkit windows: frame_view's descriptors
// watched with the built-in loop, and the waits the pictures need.

#include <frame_view/ijox_event_loop.h>

#include <slint/platform.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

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

inline void pumpFor(int milliseconds)
{
    slint::platform::run_until([] { return false; }, std::chrono::milliseconds(milliseconds));
}

inline bool pumpUntil(const std::function<bool()>& done)
{
    return slint::platform::run_until(done, std::chrono::seconds(20));
}
