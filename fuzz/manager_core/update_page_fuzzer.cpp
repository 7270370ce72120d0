// The download page scan and the installer name reduction on any input:
// nothing may crash, and every name chosen must be a plain file name.
#include <manager_core/update_page.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    JOX::SoftwareUpdateInfo info;
    JOX::findInstallerLinks(page, "updates.lorvenix.example", info, JOX::VersionInfo{19, 0, 5973});
    if (!info.version.empty()) {
        const std::string& name = info.fileName;
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.rfind("Lorvenix_", 0) != 0 || name == "." || name == "..")
            std::abort();
    }
    const auto reduced = JOX::installerFileName(page);
    if (reduced && (reduced->find('/') != std::string::npos || reduced->size() > 200))
        std::abort();
    return 0;
}
