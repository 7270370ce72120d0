// The remembered firmware folders file on any input: nothing may crash, every
// entry kept has a hardware type, a kind and a folder within the limits, and
// writing the map and reading it back gives the same map.
#include <manager_core/firmware_folders.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JOX::FirmwareFolders folders;
    folders.parse(text);
    if (folders.entries().size() > JOX::FirmwareFolders::maxEntries)
        std::abort();
    for (const auto& [key, folder] : folders.entries())
        if (key.first == 0 || key.second.empty() || folder.empty() ||
            folder.size() > JOX::FirmwareFolders::maxFolderLength)
            std::abort();
    // Kinds and folders without line ends survive a round trip unchanged.
    bool plain = true;
    for (const auto& [key, folder] : folders.entries())
        plain = plain && key.second.find_first_of("\r\n") == std::string::npos &&
                key.second.find(JOX::FirmwareFolders::separator) == std::string::npos &&
                folder.find_first_of("\r\n") == std::string::npos;
    if (plain) {
        JOX::FirmwareFolders again;
        again.parse(folders.serialize());
        if (again.entries() != folders.entries())
            std::abort();
    }
    return 0;
}
