/*
 * Starts a program with posix_spawn, sends its two output streams to files, and ends and reaps it
 * again. The constructor launches the child at once and leaves pid_ at -1 when that fails.
 * waitExit polls for the end and records it in ended_ and status_; stop sends the signals and
 * relies on waitExit to reap, and the destructor calls stop for a child not yet reaped. After
 * ended_ is set the pid is not signalled again, because the system may reuse it.
 */
#include "child_program.h"

#include <test_support/temp_data_folder.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vexo::test {

// `outputFolder` is put straight before the file names, so it must bring its own trailing slash.
ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment, const std::string& outputFolder)
    : out_(outputFolder + "stdout.txt"), err_(outputFolder + "stderr.txt")
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string item = *e;
        const auto eq = item.find('=');
        if (eq != std::string::npos)
            env[item.substr(0, eq)] = item.substr(eq + 1);
    }
    // These come after the inherited entries, so a key present in both takes its value from
    // `environment`.
    for (const auto& [key, value] : environment)
        env[key] = value;
    std::vector<std::string> envItems;
    for (const auto& [key, value] : env)
        envItems.push_back(key + "=" + value);
    // The pointers lead into the strings of envItems, which must stay unchanged until posix_spawn
    // has run.
    std::vector<char*> envp;
    for (std::string& item : envItems)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child must receive the signals the test sends.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // posix_spawn does not search PATH, so `program` must be a path to the file.
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

ChildProgram::~ChildProgram()
{
    if (pid_ > 0 && !ended_)
        stop(std::chrono::seconds(5));
}

int ChildProgram::waitExit(std::chrono::milliseconds deadline)
{
    if (pid_ <= 0)
        return -1;
    if (ended_)
        return status_;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            // A child ended by a signal gives -1, the same as a timeout; ended_ tells the two
            // apart.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProgram::stop(std::chrono::milliseconds grace)
{
    if (pid_ <= 0)
        return -1;
    if (ended_)
        return status_;
    ::kill(pid_, SIGTERM);
    // A child that dies from SIGTERM itself yields -1 here, so ended_ is checked too before
    // SIGKILL is sent.
    if (waitExit(grace) >= 0 || ended_)
        return status_;
    ::kill(pid_, SIGKILL);
    waitExit(std::chrono::seconds(10));
    return -1;
}

std::string ChildProgram::standardOutput() const { return readTextFile(out_); }
std::string ChildProgram::standardError() const { return readTextFile(err_); }

std::string ChildProgram::binary(const std::string& name)
{
    const char* dir = std::getenv("VEXO_TEST_BIN_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

} // namespace vexo::test
