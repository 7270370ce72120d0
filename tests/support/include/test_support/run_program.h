#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

/// What a program run to its end left.
struct ProgramRun {
    /// Its exit code; -1 when it could not start or a signal ended it.
    int exitCode = -1;
    /// Everything it wrote to standard output.
    std::string output;
    /// The deadline passed and the program was killed (exitCode is -1).
    bool timedOut = false;
};

/// This process's environment with `environment` entries ("NAME=value")
/// replacing those of the same name or added: what a started program sees.
std::vector<std::string> callerEnvironmentWith(const std::vector<std::string>& environment);

/// Runs `argv` (argv[0] searched on PATH when it has no '/') to its end,
/// with standard output into a file below $TMPDIR, which is read back.
/// `environment` entries ("NAME=value") replace or add to the caller's.
/// With a `deadline`, a program still running when it passes is killed
/// (SIGKILL) and reported as timed out; deadlines are generous upper bounds
/// for slow machines, never timing assertions.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                      std::optional<std::chrono::milliseconds> deadline = std::nullopt);

} // namespace vexo::test
