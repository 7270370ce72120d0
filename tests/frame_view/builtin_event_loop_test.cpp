// The UI loop of programs that drive the toolkit's own loop: a watched
// descriptor is served by run_until, an unwatched one no longer, and no
// timer is ever started.
#include <frame_view/builtin_event_loop.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>

namespace {

// A pipe whose read end the loop watches; each callback drains one byte.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const { return fds[0]; }
    void poke() const { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
    void drain() const
    {
        char byte = 0;
        ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    }
    std::array<int, 2> fds{-1, -1};
};

bool runUntil(const std::function<bool()>& done)
{
    return slint::platform::run_until(done, std::chrono::seconds(20));
}

TEST(BuiltinEventLoop, CallsAWatchedDescriptorUntilItIsUnwatched)
{
    JOX::BuiltinEventLoop loop;
    Pipe first;
    Pipe second;
    int firstCalls = 0;
    int secondCalls = 0;
    ASSERT_TRUE(loop.watchFd(first.readEnd(), [&] {
        first.drain();
        ++firstCalls;
    }));
    ASSERT_TRUE(loop.watchFd(second.readEnd(), [&] {
        second.drain();
        ++secondCalls;
    }));

    first.poke();
    EXPECT_TRUE(runUntil([&] { return firstCalls == 1; }));

    // Both become readable; the loop is run until the still-watched one is
    // served, which it only is once the loop has looked at every watch.
    loop.unwatchFd(first.readEnd());
    first.poke();
    second.poke();
    EXPECT_TRUE(runUntil([&] { return secondCalls == 1; }));
    EXPECT_EQ(firstCalls, 1) << "an unwatched descriptor was still served";
}

TEST(BuiltinEventLoop, StartsNoTimers)
{
    JOX::BuiltinEventLoop loop;
    EXPECT_EQ(loop.startTimer(10, [] {}), 0u);
}

} // namespace
