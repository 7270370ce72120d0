/*
 * Drives the os tests without real delays or half-read files: sleeping only advances counters, and
 * helper output is read once its file exists.
 */
#include "os_test_support.h"

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <filesystem>
#include <thread>

namespace vexo::os::test {

void FakeClock::sleepFor(std::chrono::milliseconds duration)
{
    now_ += duration;
    slept_ += duration;
    // A simulated sleep returns at once, so a loop polling on this clock would otherwise spin
    // without offering the processor to other threads.
    std::this_thread::yield();
}

ChildProcess startHelper(const std::vector<std::string>& arguments)
{
    return ChildProcess::spawn({.program = VEXO_OS_TEST_CHILD, .arguments = arguments});
}

std::vector<std::string> entriesOf(const std::string& content)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    // Each NUL ends an entry, so "a\0\0b" gives "a" and an empty entry, while the unterminated "b"
    // is dropped.
    for (auto end = content.find('\0'); end != std::string::npos; end = content.find('\0', start)) {
        entries.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<std::string> waitForEntries(const std::string& path)
{
    if (!vexo::test::waitUntil([&] { return std::filesystem::exists(path); }))
        return {};
    return entriesOf(vexo::test::readTextFile(path));
}

bool processExists(pid_t pid)
{
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid));
}

} // namespace vexo::os::test
