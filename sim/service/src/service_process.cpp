#include <sim_service/service_process.h>

#include <core/file/file_helpers.h>
#include <unit/inter_process_helper.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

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
    // A port file left behind by an earlier run would make us think it is up,
    // so one that cannot be removed fails the start.
    const std::string portFile = InterProcessHelper::getSupervisorFilePath();
    if (fileExists(portFile) && !removeFile(portFile))
        return false;
    // The service ends with this process, also when it dies without a stop.
    std::vector<std::string> withParent = arguments;
    withParent.insert(withParent.end(), {"--parent", std::to_string(::getpid())});
    child_ = vexo::os::ChildProcess::spawn({.program = program, .arguments = withParent});
    if (!child_.started())
        return false;
    pid_ = child_.pid();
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
    if (child_.running())
        return true;
    pid_ = -1;
    return false;
}

int ServiceProcess::stop()
{
    if (pid_ <= 0)
        return -1;
    pid_ = -1;
    // Generous: a sanitizer build checks for leaks on the way out.
    const auto status = child_.terminate(std::chrono::seconds(20));
    return status && status->exited ? status->code : -1;
}

} // namespace JOX::sim
