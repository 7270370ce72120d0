/*
 * Runs a program to its end and hands back its exit code and standard output. The child's
 * environment is the caller's with some entries replaced, and its output goes to a file in a
 * temporary folder that is read once the child has been reaped. With a file instead of a pipe, the
 * child can't block on output that nobody drains while the parent waits.
 */
#include <test_support/run_program.h>

#include <test_support/temp_data_folder.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexo::test {

std::vector<std::string> callerEnvironmentWith(const std::vector<std::string>& environment)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Entries match by the text before '=': an extra PATH=/b drops the inherited PATH=/a, so
        // the child sees one value.
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : environment)
            if (extra.substr(0, extra.find('=')) == name)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    return env;
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::optional<std::chrono::milliseconds> deadline)
{
    ProgramRun run;
    if (argv.empty())
        return run;
    const std::vector<std::string> env = callerEnvironmentWith(environment);
    // These pointers borrow the strings of argv and env, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    TempFolder folder;
    const std::string outFile = folder.path() + "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return run;
    int status = 0;
    if (deadline) {
        const auto end = std::chrono::steady_clock::now() + *deadline;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR))
                break;
            // Checked after waitpid, so a child that has already ended is collected normally even
            // with a deadline of zero.
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(pid, SIGKILL);
                // SIGKILL can't be caught, so this blocking wait ends soon and leaves no zombie.
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                run.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // An exit with 3 gives 3; death by a signal or a timeout gives -1.
    run.exitCode = WIFEXITED(status) && !run.timedOut ? WEXITSTATUS(status) : -1;
    run.output = readTextFile(outFile);
    return run;
}

} // namespace vexo::test
