#pragma once
// A program of the build run as a child process for the start-up tests:
// its own environment additions, output to files, stop by SIGTERM then
// SIGKILL.

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexo::test {

class ChildProgram {
public:
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& outputFolder);
    ~ChildProgram();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// Waits for the end; -1 when it did not end in time (still running).
    int waitExit(std::chrono::milliseconds deadline);
    /// SIGTERM, then SIGKILL after `grace`; the exit status (-1 when killed).
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    std::string standardOutput() const;
    std::string standardError() const;

    /// A program next to the test programs' build (VEXO_TEST_BIN_DIR).
    static std::string binary(const std::string& name);

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::string out_;
    std::string err_;
};

} // namespace vexo::test
