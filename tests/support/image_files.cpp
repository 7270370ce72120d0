/*
 * Runs child programs and builds the binary and Intel HEX inputs that tests feed to them.
 * runObjcopy goes through runProgram and reduces its result to a yes or no. makeHex cuts a byte
 * vector into records and leaves the layout and checksum of each one to hexLine. The functions
 * share no state, so the same arguments to the byte and text builders give the same result.
 */
#include <test_support/image_files.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vexo::test {

ProgramExit runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& outputFolder)
{
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of `all`, which must stay unchanged and alive until
    // the spawn call returns.
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFolder.empty()) {
        // Plain concatenation, hence the '/' the folder must end in.
        const std::string outPath = outputFolder + "stdout";
        const std::string errPath = outputFolder + "stderr";
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    ProgramExit run;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno; there is then no child to
    // wait for.
    if (spawned != 0)
        return run;
    run.started = true;
    int status = 0;
    // A child ended by a signal leaves exitCode at -1 while started stays true.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

bool runObjcopy(const std::vector<std::string>& arguments)
{
    // A program that did not start gives -1, so it counts as failure too.
    return runProgram("objcopy", arguments).exitCode == 0;
}

void writeBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    // The + 1 turns seed 0 into state 1; the shifts and xors below could never leave state 0.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

std::string hexLine(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    unsigned sum = static_cast<unsigned>(data.size()) + type + (address >> 8) + (address & 0xFF);
    char buffer[16];
    std::string line = ":";
    std::snprintf(buffer, sizeof buffer, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    line += buffer;
    for (std::uint8_t byte : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        line += buffer;
        sum += byte;
    }
    // Two's complement of the sum's low byte, so that all bytes of a record add up to 0 modulo
    // 256. The end record sums to 1 and gets FF; the outer mask turns 0x100 into 00.
    std::snprintf(buffer, sizeof buffer, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    line += buffer;
    return line;
}

std::string makeHex(const std::vector<std::uint8_t>& bytes, std::uint32_t address)
{
    std::string text;
    // Starting at 0 means data below 64 KiB gets no type-4 record.
    std::uint32_t segment = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint32_t here = address + static_cast<std::uint32_t>(at);
        if ((here & 0xFFFF0000u) != segment) {
            segment = here & 0xFFFF0000u;
            text += hexLine(4, 0, {static_cast<std::uint8_t>(segment >> 24), static_cast<std::uint8_t>(segment >> 16)}) +
                    "\n";
        }
        // A record never crosses a 64 KiB boundary, as its address field has 16 bits. For 20 bytes
        // at 0xFFF8, the first record takes 8, then a type-4 record with data 00 01 precedes the
        // other 12 at address 0000.
        std::size_t n = std::min<std::size_t>({std::size_t{16}, bytes.size() - at, std::size_t{0x10000 - (here & 0xFFFF)}});
        text += hexLine(0, static_cast<std::uint16_t>(here), {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                              bytes.begin() + static_cast<std::ptrdiff_t>(at + n)}) +
                "\n";
        at += n;
    }
    text += hexLine(1, 0, {}) + "\n";
    return text;
}

} // namespace vexo::test
