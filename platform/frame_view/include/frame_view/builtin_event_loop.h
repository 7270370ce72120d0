#pragma once

#include <frame_view/ijox_event_loop.h>

#include <slint/platform.h>

#include <cstdint>
#include <functional>
#include <map>

namespace JOX {

/// The UI loop of a program that runs the toolkit's own loop instead of a
/// host's (the gallery, the window tests and benchmarks): the adapters'
/// descriptors are watched with the built-in loop, which the caller drives
/// (`slint::platform::run_until`). It starts no timers: the interpreter
/// process runs the windows' timers itself, so `startTimer` answers 0.
///
/// Header-only, so that it adds nothing to the library's exported symbols.
/// Threads: the UI thread only.
class BuiltinEventLoop final : public IJOXEventLoop {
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

} // namespace JOX
