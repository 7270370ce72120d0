#pragma once
// Shared pieces of the os tests: a simulated clock, the helper child program
// and reading back what it wrote.

#include <os/child_process.h>
#include <os/iclock.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexo::os::test {

/// Time moves only when someone sleeps on it, so deadlines of many seconds
/// pass at once.
class FakeClock final : public IClock {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    void sleepFor(std::chrono::milliseconds duration) override;
    /// Total time slept on this clock.
    std::chrono::milliseconds slept() const { return slept_; }

private:
    std::chrono::steady_clock::time_point now_{};
    std::chrono::milliseconds slept_{0};
};

/// Starts the helper program (os_test_child.cpp) with `arguments`.
ChildProcess startHelper(const std::vector<std::string>& arguments);

/// Waits (bounded, generous) until `path` exists and returns its entries
/// (NUL-separated); empty when it never appeared.
std::vector<std::string> waitForEntries(const std::string& path);

/// Splits a file's content at NUL characters.
std::vector<std::string> entriesOf(const std::string& content);

/// True while the process table has an entry for `pid` (a zombie has one).
bool processExists(pid_t pid);

} // namespace vexo::os::test
