// Plays VexoManager for the tray tests: appends "start <pid> <arguments>" to
// "child_log.txt" in the data folder, waits for SIGTERM, appends
// "term <pid>" and exits 0. "--exit N" exits with N at once.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string logPath()
{
    const char* folder = std::getenv("VEXO_DATA_DIR");
    std::string path = folder != nullptr ? folder : ".";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "child_log.txt";
}

void append(const std::string& line)
{
    if (FILE* f = std::fopen(logPath().c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::string line = "start " + std::to_string(::getpid());
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    append(line);
    if (argc == 3 && std::string(argv[1]) == "--exit")
        return std::atoi(argv[2]);
    int signal = 0;
    sigwait(&set, &signal);
    append("term " + std::to_string(::getpid()));
    return 0;
}
