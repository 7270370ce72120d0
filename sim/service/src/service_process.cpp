#include <sim_service/service_process.h>

#include <core/file/file_helpers.h>
#include <unit/inter_process_helper.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace JOX::sim {

ServiceProcess::~ServiceProcess()
{
    stop();
}

std::string ServiceProcess::defaultProgram()
{
    const char* dir = std::getenv("VEXO_TEST_BIN_DIR");
    return std::string(dir ? dir : ".") + "/vexo_service_sim";
}

bool ServiceProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds deadline)
{
    if (pid_ > 0)
        return false;
    // A port file left behind by an earlier run would make us think it is up.
    const std::string portFile = InterProcessHelper::getSupervisorFilePath();
    removeFile(portFile);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (fileExists(portFile))
            return true;
        if (!running()) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    return false;
}

bool ServiceProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ServiceProcess::stop()
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace JOX::sim
