// Plays the child processes of the os tests. One mode per call:
//   exit CODE                        ends with CODE
//   args FILE ARG...                 writes its arguments to FILE
//   env FILE                         writes its environment to FILE
//   sleep READY                      creates READY, then waits to be stopped
//   ignore-term READY                the same, ignoring SIGTERM
//   hold-instance FOLDER NAME RESULT claims the single-instance lock, writes
//                                    held/busy/failed to RESULT, and keeps a
//                                    held lock until stopped
//   increment COUNTER TIMES          adds 1 to the number in COUNTER, TIMES
//                                    times, under the lock beside it
// Files are written whole (a temporary file, then a rename), entries
// separated by NUL, so that the test never reads half a file.
#include <os/file_lock.h>
#include <os/single_instance.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool writeWhole(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items) {
        text += item;
        text.push_back('\0');
    }
    return text;
}

[[noreturn]] void waitToBeStopped()
{
    for (;;)
        ::pause();
}

bool readCounter(const std::string& path, long& value)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        value = 0;
        return true;
    }
    char buffer[32] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    value = got == 0 ? 0 : std::strtol(buffer, nullptr, 10);
    return true;
}

bool writeCounter(const std::string& path, long value)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fprintf(file, "%ld", value) > 0;
    return std::fclose(file) == 0 && written;
}

int increment(const std::string& counter, int times)
{
    for (int i = 0; i < times; ++i) {
        const auto lock = vexo::os::FileLock::acquire(vexo::os::lockPathBeside(counter));
        if (!lock.held())
            return 3;
        long value = 0;
        if (!readCounter(counter, value))
            return 4;
        // Widens the window between read and write, so that a missing lock
        // loses updates.
        std::this_thread::yield();
        if (!writeCounter(counter, value + 1))
            return 5;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return 2;
    const std::string& mode = args[0];
    if (mode == "exit" && args.size() == 2)
        return std::atoi(args[1].c_str());
    if (mode == "args" && args.size() >= 2)
        return writeWhole(args[1], joined({args.begin() + 2, args.end()})) ? 0 : 1;
    if (mode == "env" && args.size() == 2) {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry)
            entries.emplace_back(*entry);
        return writeWhole(args[1], joined(entries)) ? 0 : 1;
    }
    if ((mode == "sleep" || mode == "ignore-term") && args.size() == 2) {
        if (mode == "ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        if (!writeWhole(args[1], "ready"))
            return 1;
        waitToBeStopped();
    }
    if (mode == "hold-instance" && args.size() == 4) {
        const auto lock = vexo::os::claimSingleInstance(args[1], args[2]);
        const char* result = lock.held() ? "held" : lock.status() == vexo::os::FileLock::Status::Busy ? "busy" : "failed";
        if (!writeWhole(args[3], result))
            return 1;
        if (lock.held())
            waitToBeStopped();
        return 0;
    }
    if (mode == "increment" && args.size() == 3)
        return increment(args[1], std::atoi(args[2].c_str()));
    return 2;
}
