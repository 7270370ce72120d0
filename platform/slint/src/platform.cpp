/*
 * Keeps the active platform and a small poll-based event loop that serves as the default. Watches
 * sit in one process-wide list; run_until() repeatedly polls it and runs handlers until a
 * condition holds or time runs out. No lock guards the list or the installed platform, so use them
 * from one thread.
 */
#include <slint/platform.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace slint::platform {
namespace {

struct Watch {
    unsigned long id;
    int fd;
    // Shared so that a handler may end its own watch while it runs.
    std::shared_ptr<std::function<void()>> onReadable;
};

std::vector<Watch>& watches()
{
    static std::vector<Watch> list;
    return list;
}

class BuiltinPlatform final : public Platform {
public:
    Subscription watch_descriptor(int fd, std::function<void()> onReadable) override
    {
        return watch_with_builtin_loop(fd, std::move(onReadable));
    }
};

std::unique_ptr<Platform>& installed()
{
    static std::unique_ptr<Platform> platform;
    return platform;
}

/// One round of the built-in loop: waits up to `timeoutMs` for any watched
/// descriptor, then runs the handlers of those that are readable.
void pollOnce(int timeoutMs)
{
    // Handlers may add or remove watches, so the round works on a copy. The copied shared_ptr also
    // keeps a handler alive while it ends its own watch.
    const std::vector<Watch> snapshot = watches();
    if (snapshot.empty()) {
        ::poll(nullptr, 0, timeoutMs);
        return;
    }
    std::vector<pollfd> fds;
    fds.reserve(snapshot.size());
    for (const Watch& w : snapshot)
        fds.push_back({w.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // Hang-ups and errors set revents too, so handlers also run for those.
        if (fds[i].revents == 0)
            continue;
        const auto& list = watches();
        // An earlier handler in this round may have ended this watch. Ids are compared because a
        // descriptor number can be reused.
        const bool live = std::any_of(list.begin(), list.end(), [&](const Watch& w) { return w.id == snapshot[i].id; });
        if (live)
            (*snapshot[i].onReadable)();
    }
}

} // namespace

void Platform::log(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Passing null brings back the built-in platform. Replacing a platform destroys the old one, so
// references from current() must not be kept across this call.
void set_platform(std::unique_ptr<Platform> platform)
{
    installed() = std::move(platform);
}

Platform& current()
{
    static BuiltinPlatform builtin;
    return installed() ? *installed() : builtin;
}

Subscription watch_with_builtin_loop(int fd, std::function<void()> onReadable)
{
    static unsigned long nextId = 1;
    const unsigned long id = nextId++;
    watches().push_back({id, fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
    return Subscription([id] { std::erase_if(watches(), [id](const Watch& w) { return w.id == id; }); });
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return done();
        // Waits are capped at 20 ms so done() is checked again even when no descriptor stirs; a 50
        // ms deadline gives waits of about 20, 20 and 10. A slow handler can still overrun it.
        pollOnce(static_cast<int>(std::min<long long>(left, 20)));
    }
    return true;
}

} // namespace slint::platform
