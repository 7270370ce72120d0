// One session file of arbitrary content: whatever loads must hold only
// states that were inside the file, and must save back to no more bytes
// than it read plus the chunk headers.
#include <fuzz_support/fuzz_file.h>

#include <host/session_manager.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "session.joxp");
    JOX::SessionManager session;
    if (!session.loadSession(path))
        return 0;
    std::size_t states = 0;
    for (const JOX::SessionElement& e : session.elements()) {
        JOX::PluginStream* stream = session.getChunkStream(static_cast<std::int32_t>(e.elementId), e.channel,
                                                           e.vendorId, e.slot, e.hardwareType, e.hardwareVersion,
                                                           nullptr, nullptr, nullptr, false);
        if (stream == nullptr)
            __builtin_trap();
        states += static_cast<std::size_t>(stream->getSize());
    }
    if (states + JOX::SessionManager::headerSize > size)
        __builtin_trap();
    return 0;
}
