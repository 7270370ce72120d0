#pragma once

#include <string>
#include <vector>

namespace vexo::test {

/// What a program run to its end left.
struct ProgramRun {
    /// Its exit code; -1 when it could not start or a signal ended it.
    int exitCode = -1;
    /// Everything it wrote to standard output.
    std::string output;
};

/// Runs `argv` (argv[0] searched on PATH when it has no '/') to its end,
/// with standard output into a file below $TMPDIR, which is read back.
/// `environment` entries ("NAME=value") replace or add to the caller's.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

} // namespace vexo::test
