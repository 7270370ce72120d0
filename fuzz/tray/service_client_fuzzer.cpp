// The tray's service client against an arbitrary byte stream from the
// service: every frame goes through the shared frame reader into the
// client's own handling (status, alarms, discovered IDs, heartbeats).
#include <fuzz_support/inter_process_stream.h>
#include <tray/inter_process_client.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexo::fuzz::InterProcessStream<JOX::InterProcessClient> client(data, size);
    client.readAll();
    // The table holds only keys that arrived in whole alarm frames.
    if (client.alarms().size() > size / (JOX::InterProcessHeader::Size + 8))
        __builtin_trap();
    return 0;
}
