#include <test_support/recording_opener.h>

#include <test_support/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vexo::test {

namespace fs = std::filesystem;

RecordingOpener::RecordingOpener()
{
    const std::string script = folder_.path() + "xdg-open";
    // Each call writes its argument count and arguments (one per line) to a
    // file of its own, renamed when complete; the sequence number in the
    // name keeps the order.
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir='" << folder_.path() << "'\n"
                             "n=$(ls \"$dir\" | grep -c '\\.call$')\n"
                             "tmp=$(mktemp \"$dir/part.XXXXXX\") || exit 1\n"
                             "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$tmp\"\n"
                             "mv \"$tmp\" \"$dir/$(printf '%06d' \"$n\").$$.call\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", (folder_.path() + ":" + oldPath_).c_str(), 1);
}

RecordingOpener::~RecordingOpener()
{
    setenv("PATH", oldPath_.c_str(), 1);
}

std::vector<std::vector<std::string>> RecordingOpener::calls() const
{
    std::vector<std::string> files;
    std::error_code ec;
    // Runs still being written are named part.XXXXXX, so the extension test leaves them out until
    // the script renames them.
    for (const auto& entry : fs::directory_iterator(folder_.path(), ec))
        if (entry.path().extension() == ".call")
            files.push_back(entry.path().string());
    // Directory order is unspecified. The zero-padded number makes text order follow the numbers,
    // 000002 before 000010.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> result;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> arguments;
        const long count = std::strtol(line.c_str(), nullptr, 10);
        for (long i = 0; i < count && std::getline(in, line); ++i)
            arguments.push_back(line);
        // A short file gets an extra marker entry, so a comparison with the expected arguments
        // fails visibly.
        if (static_cast<long>(arguments.size()) != count)
            arguments.push_back("<argument count " + std::to_string(count) + " but fewer lines>");
        result.push_back(std::move(arguments));
    }
    return result;
}

bool RecordingOpener::waitForCalls(std::size_t count, int deadlineMs) const
{
    return waitUntil([&] { return calls().size() >= count; }, std::chrono::milliseconds(deadlineMs));
}

} // namespace vexo::test
