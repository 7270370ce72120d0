// Mirror settings and window preferences of arbitrary bytes: a load never
// reads past the bytes, and what loads encodes to a file that loads the same.
#include <host/workspace_files.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    JOX::MirrorSettings settings;
    if (settings.loadBytes(bytes)) {
        // Entries come only from bytes that are there (24 or more each).
        if (settings.entries().size() * 24 > size)
            __builtin_trap();
        JOX::MirrorSettings again;
        if (!again.loadBytes(settings.encode()) || again.entries().size() != settings.entries().size())
            __builtin_trap();
    }
    JOX::WindowPreferences prefs;
    if (prefs.loadBytes(bytes) && prefs.encode() != bytes.substr(0, JOX::WindowPreferences::fileSize))
        __builtin_trap();
    return 0;
}
