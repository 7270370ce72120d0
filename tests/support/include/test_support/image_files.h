#pragma once
// Firmware image files for the tests of the firmware library and of the
// bootloader model, and for the benchmarks: pseudo-random images, binary and
// Intel HEX files, and the programs run on them. Written from the file format
// alone (not with the library under test), and free of GoogleTest so that the
// benchmarks can use it too.

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test {

/// How a child program ended.
struct ProgramExit {
    bool started = false;
    /// The exit status; -1 when the program did not start or did not exit normally.
    int exitCode = -1;
};

/// Runs `program` (looked up on PATH, no shell) with `arguments` and waits for
/// it. With an `outputFolder` (ending in '/'), its standard output and error
/// go to the files "stdout" and "stderr" there. Blocks until it ends.
ProgramExit runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& outputFolder = {});

/// Runs objcopy (no shell) on `arguments`; true when it exits with 0.
bool runObjcopy(const std::vector<std::string>& arguments);

/// Writes bytes to a file; throws on failure.
void writeBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

/// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed);

/// Intel HEX text of `bytes` placed at `address`: 16 bytes per line, type-4
/// records at 64 KiB boundaries, LF line ends, the end-of-file line.
std::string makeHex(const std::vector<std::uint8_t>& bytes, std::uint32_t address);

/// One Intel HEX line with a correct checksum for the given fields.
std::string hexLine(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data);

} // namespace vexo::test
