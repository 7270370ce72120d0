// The supervisor port file as another program (or a damaged disk) may leave
// it: whatever it holds, reading it gives a usable TCP port or a refusal.
#include <fuzz_support/fuzz_file.h>
#include <unit/inter_process_helper.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "vexo_supervisor_file.dat");
    int port = -7;
    const bool read = JOX::InterProcessHelper::readPortFromFile(path, port);
    if (read ? (port < 1 || port > 65535) : port != -7)
        std::abort();
    return 0;
}
