/*
 * Starts a program without waiting for it, while a background thread collects its exit status.
 */
#include <manager_core/child_process_spawn.h>

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace JOX {

pid_t spawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv_storage;
    argv_storage.reserve(arguments.size() + 1);
    argv_storage.push_back(program);
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    // These pointers refer into argv_storage, which must be complete and unmoved until the spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : argv_storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    // Unless something waits for it, an ended child stays a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return pid;
}

} // namespace JOX
